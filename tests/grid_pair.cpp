#include "grid_pair.h"

GridPair::GridPair(std::int32_t width, std::int32_t height) {
  mazeWidth = width;
  mazeHeight = height;
  createGrids({&maze, &answer});
}

GridPair::~GridPair() {
  releaseGrids({&maze, &answer});
}
