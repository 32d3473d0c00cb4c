#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>

#include "platform/available_memory.h"
#include "test_support.h"

namespace {

constexpr std::uint64_t gib = std::uint64_t{1} << 30U;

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

}  // namespace
