// The route search as stated, on grids, in its plainest form: the reference of the route a pass
// reads off the carving's records (carved_route.cpp), which the tests compare with it.
#include "solver/solver.h"

#include <cstring>
#include <vector>

#include "maze/position.h"

namespace {

// The neighbours one cell away, in the search's fixed order: Up, Down, Right, Left.
constexpr CellPos steps[4] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}};

// Takes the size, the maze grid, the answer grid and the visited grid, both cleared, and the
// stack, empty;
// walks from the entrance, depth first over single cells, and marks the route found. The stack
// holds the cells the walk came from; after a step back the current cell is its top.
void walk(MazeSize size, MazeGrid mazeGrid, MazeGrid answerGrid, MazeGrid visitedGrid,
          std::vector<CellPos>& stack) {
  const std::int32_t goalX = size.width - 2;
  const std::int32_t goalY = size.height - 1;
  const auto qualifies = [&](CellPos cell) {
    return cell.x >= 0 && cell.y >= 0 && cell.x <= size.width - 1 && cell.y <= size.height - 1 &&
           mazeGrid[cell.x][cell.y] != 0 && visitedGrid[cell.x][cell.y] != 1;
  };
  CellPos current{1, 0};
  visitedGrid[current.x][current.y] = 1;
  for (;;) {
    if (current.x == goalX && current.y == goalY) {
      stack.push_back(current);
      for (; !stack.empty(); stack.pop_back()) {
        answerGrid[stack.back().x][stack.back().y] = OnPath;
      }
      return;
    }
    bool moved = false;
    for (const CellPos step : steps) {
      const CellPos next{current.x + step.x, current.y + step.y};
      if (qualifies(next)) {
        stack.push_back(current);
        current = next;
        visitedGrid[current.x][current.y] = 1;
        moved = true;
        break;
      }
    }
    if (moved) {
      continue;
    }
    if (stack.empty()) {
      return;  // No route.
    }
    stack.pop_back();
    if (stack.empty()) {
      return;  // No route.
    }
    current = stack.back();
  }
}

}  // namespace

void solveMaze(MazeSize size, MazeGrid mazeGrid, MazeGrid answerGrid) {
  MazeGrid visitedGrid = nullptr;
  createGrids(size, {&visitedGrid});
  try {
    for (std::int32_t x = 0; x < size.width; ++x) {
      std::memset(visitedGrid[x], 0, static_cast<std::size_t>(size.height));
      std::memset(answerGrid[x], 0, static_cast<std::size_t>(size.height));
    }
    std::vector<CellPos> stack;
    walk(size, mazeGrid, answerGrid, visitedGrid, stack);
  } catch (...) {
    releaseGrids(size, {&visitedGrid});
    throw;
  }
  releaseGrids(size, {&visitedGrid});
}
