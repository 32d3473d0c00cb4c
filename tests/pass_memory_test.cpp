#include "dialogue/pass_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "fuzz/fuzz_memory.h"

namespace {

constexpr std::uint64_t gib = std::uint64_t{1} << 30U;

TEST(PassMemory, RefusesWhatDoesNotFit) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    std::uint64_t available;
    bool fits;
  };
  const Case cases[] = {
      {7, 7, 8U << 20U, true},
      {7, 7, 1U << 20U, false},
      // Three grids and the route search's stack: 74509 square fits in 23 GiB, while 90691
      // square, whose three grids alone are more, does not.
      {74509, 74509, 23 * gib, true},
      {90691, 90691, 23 * gib, false},
      {2147483647, 2147483647, 23 * gib, false},
      {7, 2147483647, 23 * gib, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(passFitsInMemory(c.width, c.height, c.available), c.fits)
        << c.width << " x " << c.height << " in " << c.available;
  }
  // No wrapping at the largest sizes.
  EXPECT_GT(passMemoryBytes(2147483647, 2147483647), passMemoryBytes(1073741823, 2147483647));
  EXPECT_GT(passMemoryBytes(7, 2147483647), passMemoryBytes(7, 1073741823));
}

TEST(FuzzCorpus, LargestSeedIsTheLargestSquareUnderTheFuzzersCap) {
  std::ifstream seed(MAZE_SOURCE_DIR "/tests/fuzz/corpus/largest");
  std::int32_t width = 0;
  std::int32_t height = 0;
  ASSERT_TRUE(seed >> width >> height);
  EXPECT_EQ(width, fuzzLargestSide);
  EXPECT_EQ(height, fuzzLargestSide);
  EXPECT_TRUE(passFitsInMemory(width, height, fuzzMemoryCap()));
  EXPECT_FALSE(passFitsInMemory(width + 2, height + 2, fuzzMemoryCap()));
}

}  // namespace
