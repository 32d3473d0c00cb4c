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
    return mazeGrid[x][y] != 0 && visitedGrid[x][y] != 1;
  };

  CellStack stack;
  std::int32_t x = 1;
  std::int32_t y = 0;
  visitedGrid[x][y] = 1;
  for (;;) {
    if (x == goalX && y == goalY) {
      stack.push({x, y});
      while (!stack.empty()) {
        answerGrid[stack.top().x][stack.top().y] = OnPath;
        stack.pop();
      }
      break;
    }
    std::int32_t nextX = x;
    std::int32_t nextY = y;
    if (y - 1 >= 0 && qualifies(x, y - 1)) {
      nextY = y - 1;
    } else if (y + 1 <= lastY && qualifies(x, y + 1)) {
      nextY = y + 1;
    } else if (x + 1 <= lastX && qualifies(x + 1, y)) {
      nextX = x + 1;
    } else if (x - 1 >= 0 && qualifies(x - 1, y)) {
      nextX = x - 1;
    } else {
      // Stuck: go back. The first step back after a forward move drops the cell the walk came
      // from; in a generated maze that cell is a link with no other way on, so nothing is lost.
      if (stack.empty()) {
        break;
      }
      stack.pop();
      if (stack.empty()) {
        break;
      }
      x = stack.top().x;
      y = stack.top().y;
      continue;
    }
    stack.push({x, y});
    x = nextX;
    y = nextY;
    visitedGrid[x][y] = 1;
  }

  releaseGrids({&visitedGrid});
}
