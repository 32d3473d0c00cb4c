#include "maze/grid.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Takes a cell; returns a byte that tells it from its neighbours in any direction.
std::uint8_t mark(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint8_t>(x * 31 + y * 7 + 1);
}

TEST(Grids, EveryColumnHasItsOwnCellsWhetherItSharesABlockOrNot) {
  // Short columns many to a block, with a last block cut short; long ones a block each.
  for (const std::int32_t height : {7, 9, 4095, 4096, 4097}) {
    const auto shared = static_cast<std::int32_t>(columnsPerBlock(height));
    SCOPED_TRACE(std::to_string(height) + " high, " + std::to_string(shared) + " to a block");
    EXPECT_EQ(shared == 1, height >= 4096);
    const MazeSize size{2 * shared + 3, height};
    MazeGrid first = nullptr;
    MazeGrid second = nullptr;
    createGrids(size, {&first, &second});
    for (std::int32_t x = 0; x < size.width; ++x) {
      for (std::int32_t y = 0; y < size.height; ++y) {
        first[x][y] = mark(x, y);
        second[x][y] = static_cast<std::uint8_t>(~mark(x, y));
      }
    }
    int wrong = 0;
    for (std::int32_t x = 0; x < size.width; ++x) {
      for (std::int32_t y = 0; y < size.height; ++y) {
        if (first[x][y] != mark(x, y) || second[x][y] != static_cast<std::uint8_t>(~mark(x, y))) {
          ++wrong;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "columns overlap";
    releaseGrids(size, {&first, &second});
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
  }
}

}  // namespace
