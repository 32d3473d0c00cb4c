#pragma once

#include <cstdint>

#include "maze/grid.h"

// A maze grid and an answer grid at a size, made the program's way and released at the end.
// Throws std::bad_alloc when the grids cannot be made. Shared by the tests and the benchmarks.
struct GridPair {
  GridPair(std::int32_t width, std::int32_t height);
  ~GridPair();
  GridPair(const GridPair&) = delete;
  GridPair& operator=(const GridPair&) = delete;

  MazeSize size;
  MazeGrid maze = nullptr;
  MazeGrid answer = nullptr;
};
