#include "solver/solver.h"

#include <cstring>
#include <memory>
#include <new>

#include "maze/position.h"
#include "platform/cpu.h"

namespace {

// A walk stack entry is one byte: how its cell lies from the entry below it, one of the four
// moves in the fixed order Up, Down, Right, Left, or the same cell again. Positions are worked
// out from the top down, so the stack costs a byte a move rather than a CellPos.
constexpr std::uint8_t sameCell = 4;
constexpr std::int32_t stepX[5] = {0, 0, 1, -1, 0};
constexpr std::int32_t stepY[5] = {-1, 1, 0, 0, 0};

// Takes the maze grid, the answer grid and a visited grid; clears the last two and walks from
// the entrance to the exit, marking the route found. Throws std::bad_alloc when the stack
// cannot grow.
void walk(MazeGrid mazeGrid, MazeGrid answerGrid, MazeGrid visitedGrid) {
  // Locals rather than the process-wide values: a store into a grid may alias anything a byte
  // can, and would make the compiler load those again on every step.
  const std::int32_t lastX = mazeWidth - 1;
  const std::int32_t lastY = mazeHeight - 1;
  const auto columnBytes = static_cast<std::size_t>(mazeHeight);
  for (std::int32_t x = 0; x <= lastX; ++x) {
    std::memset(visitedGrid[x], 0, columnBytes);
    std::memset(answerGrid[x], 0, columnBytes);
  }
  const std::int32_t goalX = lastX - 1;
  const std::int32_t goalY = lastY;
  auto qualifies = [mazeGrid, visitedGrid](std::int32_t x, std::int32_t y) {
    return bit(mazeGrid[x][y] != 0) & bit(visitedGrid[x][y] != 1);
  };

  // A generated maze has at most one open cell in two, and the stack at most an entry for
  // each: a block of that size, untouched until used, serves every generated maze without a
  // copy. Any other grid can make it grow.
  std::size_t capacity = static_cast<std::size_t>(mazeWidth) * columnBytes / 2 + 2;
  std::unique_ptr<std::uint8_t[]> stack(new std::uint8_t[capacity]);
  std::size_t depth = 0;
  std::int32_t x = 1;
  std::int32_t y = 0;
  std::int32_t topX = x;  // Where the stack's top entry stands, while there is one.
  std::int32_t topY = y;
  std::uint8_t cameBy = sameCell;  // How the current cell lies from the top entry.
  visitedGrid[x][y] = 1;
  for (;;) {
    if (x == goalX && y == goalY) {
      stack[depth++] = cameBy;  // There is room: the goal was never pushed before.
      while (depth-- > 0) {
        answerGrid[x][y] = OnPath;
        x -= stepX[stack[depth]];
        y -= stepY[stack[depth]];
      }
      return;
    }
    // A neighbour outside the grid is looked up as the current cell instead, which is visited
    // and so never qualifies: the four tests need no branch and pick the same neighbour as
    // testing one by one.
    const unsigned ways =
        qualifies(x, y - 1 >= 0 ? y - 1 : y) | qualifies(x, y + 1 <= lastY ? y + 1 : y) << 1U |
        qualifies(x + 1 <= lastX ? x + 1 : x, y) << 2U | qualifies(x - 1 >= 0 ? x - 1 : x, y) << 3U;
    if (ways == 0) {
      // Stuck: go back. The first step back after a forward move drops the cell the walk came
      // from; in a generated maze that cell is a link with no other way on, so nothing is lost.
      if (depth == 0) {
        return;
      }
      --depth;
      topX -= stepX[stack[depth]];
      topY -= stepY[stack[depth]];
      if (depth == 0) {
        return;
      }
      x = topX;
      y = topY;
      cameBy = sameCell;
      continue;
    }
    if (depth + 1 == capacity) {  // One place is kept for the goal.
      std::unique_ptr<std::uint8_t[]> larger(new std::uint8_t[2 * capacity]);
      std::memcpy(larger.get(), stack.get(), depth);
      stack = std::move(larger);
      capacity *= 2;
    }
    const auto way = static_cast<std::uint8_t>(lowestSetBit(ways));
    stack[depth++] = cameBy;
    topX = x;
    topY = y;
    x += stepX[way];
    y += stepY[way];
    cameBy = way;
    visitedGrid[x][y] = 1;
  }
}

}  // namespace

void solveMaze(MazeGrid mazeGrid, MazeGrid answerGrid) {
  MazeGrid visitedGrid = nullptr;
  if (!createGrids({&visitedGrid})) {
    throw std::bad_alloc();
  }
  try {
    walk(mazeGrid, answerGrid, visitedGrid);
  } catch (...) {
    releaseGrids({&visitedGrid});
    throw;
  }
  releaseGrids({&visitedGrid});
}
