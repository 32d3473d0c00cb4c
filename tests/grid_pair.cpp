/*
 * Creates two grids together and releases them with the same size.
 */
#include "grid_pair.h"

GridPair::GridPair(std::int32_t width, std::int32_t height) : size{width, height} {
  createGrids(size, {&maze, &answer});
}

GridPair::~GridPair() {
  releaseGrids(size, {&maze, &answer});
}
