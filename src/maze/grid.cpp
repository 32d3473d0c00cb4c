/*
 * Makes and frees grids as arrays of column pointers into blocks of one or more columns. Both
 * functions step by columnsPerBlock of the height, so releasing needs the size used at creation.
 */
#include "maze/grid.h"

#include <algorithm>
#include <new>

void createGrids(MazeSize size, std::initializer_list<MazeGrid*> grids) {
  // Nulled before any allocation, since a failure releases the whole list, grids not reached yet
  // included.
  for (MazeGrid* grid : grids) {
    *grid = nullptr;
  }
  for (MazeGrid* grid : grids) {
    // Value-initialised, so that a failure half way leaves nulls that releaseGrids can skip.
    *grid = new (std::nothrow) std::uint8_t*[size.width]();
    if (*grid == nullptr) {
      releaseGrids(size, grids);
      throw std::bad_alloc();
    }
  }
  const auto width = static_cast<std::size_t>(size.width);
  const auto height = static_cast<std::size_t>(size.height);
  const std::size_t shared = columnsPerBlock(size.height);
  for (std::size_t x = 0; x < width; x += shared) {
    // The last block may be narrower: at height 101 a block holds 648 columns, so width 1001 makes
    // 648, then 353.
    const std::size_t columns = std::min(shared, width - x);
    for (MazeGrid* grid : grids) {
      std::uint8_t* const block = new (std::nothrow) std::uint8_t[columns * height];
      if (block == nullptr) {
        releaseGrids(size, grids);
        throw std::bad_alloc();
      }
      for (std::size_t c = 0; c < columns; ++c) {
        (*grid)[x + c] = block + c * height;
      }
    }
  }
}

void releaseGrids(MazeSize size, std::initializer_list<MazeGrid*> grids) {
  const auto width = static_cast<std::size_t>(size.width);
  // A block's first column points at the block itself.
  const std::size_t shared = columnsPerBlock(size.height);
  for (std::size_t x = 0; x < width; x += shared) {
    for (MazeGrid* grid : grids) {
      const MazeGrid columns = *grid;
      if (columns != nullptr) {
        delete[] columns[x];
      }
    }
  }
  // The pointer arrays go last, as the blocks are found through them.
  for (MazeGrid* grid : grids) {
    const MazeGrid columns = *grid;
    delete[] columns;
    *grid = nullptr;
  }
}
