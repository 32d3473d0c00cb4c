// The images' rows of pixels: the fast packing against the plain one, at every cell size.
#include "output/maze_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "util/saturating.h"

namespace {

TEST(PngRows, ArePackedAsThePlainReferencePacksThem) {
  std::mt19937 glyphs(2026);
  const std::size_t widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 65, 1001};
  const unsigned sizes[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64};
  for (const bool route : {false, true}) {
    for (const std::size_t width : widths) {
      std::vector<GlyphNumber> cells(width);
      std::generate(cells.begin(), cells.end(),
                    [&] { return static_cast<GlyphNumber>(glyphs() % 3); });
      for (const unsigned cellPixels : sizes) {
        SCOPED_TRACE(std::to_string(width) + " cells of " + std::to_string(cellPixels) +
                     (route ? " pixels, with the route" : " pixels"));
        const auto bytes = static_cast<std::size_t>(
            pngRowBytes(static_cast<std::int32_t>(width), route, cellPixels));
        // A guard beyond the row, which neither may touch.
        std::vector<std::uint8_t> fast(bytes + 8, 0xA5);
        std::vector<std::uint8_t> plain(bytes + 8, 0xA5);
        packPngRow(cells.data(), width, route, cellPixels, fast.data());
        packPngRowPlain(cells.data(), width, route, cellPixels, plain.data());
        ASSERT_EQ(fast, plain);
        EXPECT_EQ(fast[bytes], 0xA5);
      }
    }
  }
}

TEST(PngRows, HoldEachCellsIndexInItsPixelsTheFirstHighest) {
  // An open cell, a wall and a route's cell: white, black and red, the route white in Maze.png.
  const GlyphNumber cells[] = {1, 0, 2};
  struct Case {
    bool route;
    unsigned cellPixels;
    std::vector<std::uint8_t> row;
  };
  const Case cases[] = {
      {false, 1, {0xA0}},              // 1 0 1, then padding.
      {true, 1, {0x48}},               // 01 00 10, then padding.
      {false, 3, {0xE3, 0x80}},        // 111 000 111.
      {true, 2, {0x50, 0xA0}},         // 01 01 00 00 10 10.
      {false, 8, {0xFF, 0x00, 0xFF}},  // A byte a cell.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cellPixels) + (c.route ? " with the route" : ""));
    std::vector<std::uint8_t> row(c.row.size());
    packPngRow(cells, 3, c.route, c.cellPixels, row.data());
    EXPECT_EQ(row, c.row);
  }
}

TEST(PngBounds, RefuseSidesBeyondWhatPngHolds) {
  // 2^31 - 1 pixels at the most: 33554431 cells of 64 pixels are 2147483584 of them.
  EXPECT_LT(pngBytesAtMost(33554431, 7, true, 64), saturated);
  EXPECT_EQ(pngBytesAtMost(33554433, 7, true, 64), saturated);
  EXPECT_EQ(pngBytesAtMost(7, 2147483647, false, 2), saturated);
  EXPECT_LT(pngBytesAtMost(7, 2147483647, false, 1), saturated);
}

}  // namespace
