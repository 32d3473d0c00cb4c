#include "grid_pair.h"

#include <new>

GridPair::GridPair(std::int32_t width, std::int32_t height) {
  mazeWidth = width;
  mazeHeight = height;
  if (!createGrids({&maze, &answer})) {
    throw std::bad_alloc();
  }
}

GridPair::~GridPair() {
  releaseGrids({&maze, &answer});
}
