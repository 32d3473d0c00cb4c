// The program's stack however small the limit it is started with: what its first thread and
// every thread it starts may take.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/process.h"
#include "platform/threads.h"

namespace {

// Takes a depth; uses about that many bytes of the stack, in frames of 64 KiB. Returns a value
// the compiler cannot know, so that the frames are made.
int useStack(std::size_t bytes) {
  volatile char frame[64 << 10];
  std::memset(const_cast<char*>(frame), static_cast<int>(bytes & 0x7FU), sizeof frame);
  return bytes <= sizeof frame ? frame[bytes & 0xFFFFU]
                               : useStack(bytes - sizeof frame) + frame[sizeof frame - 1];
}

// What the body takes: most of its stack, on its own thread and on those it starts, the
// runtime's and the program's own.
int takeMostOfTheStack(void* /*context*/) {
  constexpr std::size_t most = programStackBytes / 4 * 3;
  int seen = useStack(most);
  std::thread other([&seen] { seen += useStack(most); });
  other.join();
  Thread own([&seen] { seen += useStack(most); });
  own.join();
  return seen >= 0 ? 7 : 8;
}

TEST(RunWithStack, GivesTheProgramItsStackUnderAnyLimit) {
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "soft and hard limits" : "a soft limit");
    const pid_t child = fork();
    if (child == 0) {
      rlimit limit{};
      getrlimit(RLIMIT_STACK, &limit);
      limit.rlim_cur = 64 << 10;
      if (hard) {
        limit.rlim_max = limit.rlim_cur;
      }
      setrlimit(RLIMIT_STACK, &limit);
      _exit(runWithStack(takeMostOfTheStack, nullptr));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 7);
  }
}

}  // namespace
