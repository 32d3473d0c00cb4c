#include "maze/grid.h"

#include <algorithm>
#include <new>

std::int32_t mazeWidth = 0;
std::int32_t mazeHeight = 0;

void createGrids(std::initializer_list<MazeGrid*> grids) {
  for (MazeGrid* grid : grids) {
    *grid = nullptr;
  }
  for (MazeGrid* grid : grids) {
    // Value-initialised, so that a failure half way leaves nulls that releaseGrids can skip.
    *grid = new (std::nothrow) std::uint8_t*[mazeWidth]();
    if (*grid == nullptr) {
      releaseGrids(grids);
      throw std::bad_alloc();
    }
  }
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto height = static_cast<std::size_t>(mazeHeight);
  const std::size_t shared = columnsPerBlock(mazeHeight);
  for (std::size_t x = 0; x < width; x += shared) {
    const std::size_t columns = std::min(shared, width - x);
    for (MazeGrid* grid : grids) {
      std::uint8_t* const block = new (std::nothrow) std::uint8_t[columns * height];
      if (block == nullptr) {
        releaseGrids(grids);
        throw std::bad_alloc();
      }
      for (std::size_t c = 0; c < columns; ++c) {
        (*grid)[x + c] = block + c * height;
      }
    }
  }
}

void releaseGrids(std::initializer_list<MazeGrid*> grids) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  // A block's first column points at the block itself.
  const std::size_t shared = columnsPerBlock(mazeHeight);
  for (std::size_t x = 0; x < width; x += shared) {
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
