#include "dialogue/pass_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>

#include "fuzz/fuzz_memory.h"
#include "platform/available_memory.h"
#include "test_support.h"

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

// Takes a resource and a soft limit; lowers the limit for the test's life, then restores it.
class LoweredLimit {
 public:
  LoweredLimit(int resource, rlim_t soft) : resource_(resource) {
    getrlimit(resource_, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = soft;
    lowered_ = setrlimit(resource_, &limit) == 0;
  }
  ~LoweredLimit() { setrlimit(resource_, &saved_); }
  LoweredLimit(const LoweredLimit&) = delete;
  LoweredLimit& operator=(const LoweredLimit&) = delete;
  bool lowered() const { return lowered_; }

 private:
  int resource_;
  rlimit saved_{};
  bool lowered_ = false;
};

TEST(AvailableMemory, StaysUnderTheProcessLimits) {
  if (underAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's shadow memory is over any limit a test could set";
  }
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    const std::uint64_t limit = 3 * gib;
    LoweredLimit lowered(resource, limit);
    ASSERT_TRUE(lowered.lowered());
    const std::uint64_t available = availableMemoryBytes();
    EXPECT_LT(available, limit) << "what the process uses already is not available";
    EXPECT_GT(available, limit / 2) << "a test process uses far less than half of it";
  }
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
