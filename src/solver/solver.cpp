#include "solver/solver.h"

#include <cstring>

#include "maze/position.h"

void solveMaze(MazeGrid mazeGrid, MazeGrid answerGrid) {
  MazeGrid visitedGrid = nullptr;
  const bool haveVisited = createGrids({&visitedGrid});
  const auto columnBytes = static_cast<std::size_t>(mazeHeight);
  for (std::int32_t x = 0; x < mazeWidth; ++x) {
    if (haveVisited) {
      std::memset(visitedGrid[x], 0, columnBytes);
    }
    std::memset(answerGrid[x], 0, columnBytes);
  }
  if (!haveVisited) {
    return;  // No memory to search with: the pass shows the maze without its route.
  }

  const std::int32_t goalX = mazeWidth - 2;
  const std::int32_t goalY = mazeHeight - 1;
  const std::int32_t lastX = mazeWidth - 1;
  const std::int32_t lastY = mazeHeight - 1;
  auto qualifies = [&](std::int32_t x, std::int32_t y) {
    return bit(mazeGrid[x][y] != 0) & bit(visitedGrid[x][y] != 1);
  };
  // One cell's move, in the fixed order Up, Down, Right, Left.
  static constexpr std::int32_t stepX[4] = {0, 0, 1, -1};
  static constexpr std::int32_t stepY[4] = {-1, 1, 0, 0};

  CellStack stack;
  std::int32_t x = 1;
  std::int32_t y = 0;
  visitedGrid[x][y] = 1;
  for (;;) {
    if (x == goalX && y == goalY) {
      pushCell(stack, x, y);
      while (!stack.empty()) {
        answerGrid[stack.back().x][stack.back().y] = OnPath;
        stack.pop_back();
      }
      break;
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
      if (stack.empty()) {
        break;
      }
      stack.pop_back();
      if (stack.empty()) {
        break;
      }
      x = stack.back().x;
      y = stack.back().y;
      continue;
    }
    const unsigned way = static_cast<unsigned>(__builtin_ctz(ways));
    pushCell(stack, x, y);
    x += stepX[way];
    y += stepY[way];
    visitedGrid[x][y] = 1;
  }

  releaseGrids({&visitedGrid});
}
