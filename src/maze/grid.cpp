#include "maze/grid.h"

#include <new>

std::int32_t mazeWidth = 0;
std::int32_t mazeHeight = 0;

bool createGrids(std::initializer_list<MazeGrid*> grids) {
  for (MazeGrid* grid : grids) {
    *grid = nullptr;
  }
  for (MazeGrid* grid : grids) {
    // Value-initialised, so that a failure half way leaves nulls that releaseGrids can skip.
    *grid = new (std::nothrow) std::uint8_t*[mazeWidth]();
    if (*grid == nullptr) {
      releaseGrids(grids);
      return false;
    }
  }
  for (std::int32_t x = 0; x < mazeWidth; ++x) {
    for (MazeGrid* grid : grids) {
      (*grid)[x] = new (std::nothrow) std::uint8_t[mazeHeight];
      if ((*grid)[x] == nullptr) {
        releaseGrids(grids);
        return false;
      }
    }
  }
  return true;
}

void releaseGrids(std::initializer_list<MazeGrid*> grids) {
  for (std::int32_t x = 0; x < mazeWidth; ++x) {
    for (MazeGrid* grid : grids) {
      const MazeGrid columns = *grid;
      if (columns != nullptr) {
        delete[] columns[x];
      }
    }
  }
  for (MazeGrid* grid : grids) {
    const MazeGrid columns = *grid;
    delete[] columns;
    *grid = nullptr;
  }
}
