// The pass's own threads: each runs its body on a stack mapped for it, gone once it is joined.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/resources.h"
#include "platform/threads.h"

namespace {

// Returns the bytes this process has mapped, as /proc/self/statm's first field tells; read
// with no allocation, which on a thread of its own could map the C library a heap for it.
std::uint64_t mappedBytes() {
  char text[64] = {};
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd == -1 ? -1 : read(fd, text, sizeof text - 1);
  if (fd != -1) {
    close(fd);
  }
  return got <= 0
             ? 0
             : std::strtoull(text, nullptr, 10) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

#if defined(MAZE_UNDER_EMULATOR)
constexpr bool underEmulator = true;
#else
constexpr bool underEmulator = false;
#endif

// Returns whether /proc/self/statm tells this process's own mappings alone: under qemu-user it
// tells the emulator's, which maps for each thread it starts, or fails to.
bool mappingsTold() {
  if (underEmulator) {
    return false;
  }
  constexpr std::size_t probe = std::size_t{64} << 20U;
  const std::uint64_t before = mappedBytes();
  void* const mapped = mmap(nullptr, probe, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    return false;
  }
  const bool told = mappedBytes() >= before + probe;
  munmap(mapped, probe);
  return told;
}

TEST(Thread, RunsOnTheStackTheMemoryCheckCountsAndUnmapsItOnceJoined) {
  const bool told = mappingsTold();
  for (int i = 0; i < 3; ++i) {
    std::uint64_t during = 0;
    std::size_t stack = 0;
    Thread thread([&during, &stack] {
      pthread_attr_t attributes;
      if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
      }
      // Last, after whatever the C library maps for a thread that allocates.
      during = mappedBytes();
    });
    thread.join();
    EXPECT_FALSE(thread.joinable());
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(stack + page, threadStackBytes());
    // The C library keeps its own threads' stacks mapped for the next ones. (A sanitizer maps
    // more for each thread, and unmaps it too.)
    if (told) {
      EXPECT_LE(mappedBytes() + threadStackBytes(), during);
    }
  }
}

TEST(Thread, IsJoinedWhenMovedOverOrLeft) {
  std::atomic<int> ran{0};
  const auto slowly = [&ran] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++ran;
  };
  {
    Thread first(slowly);
    Thread second(std::move(first));
    EXPECT_FALSE(first.joinable());  // NOLINT(bugprone-use-after-move): what a move leaves.
    EXPECT_TRUE(second.joinable());
  }
  EXPECT_EQ(ran, 1);
  std::atomic<bool> go{false};
  Thread thread(slowly);
  thread = Thread([&ran, &go] {
    while (!go) {
      std::this_thread::yield();
    }
    ++ran;
  });
  EXPECT_EQ(ran, 2);  // The one moved over, joined.
  go = true;
  thread.join();
  EXPECT_EQ(ran, 3);
  thread.join();  // Nothing left to join.
}

TEST(Thread, SaysSoWhenNoStackCanBeHad) {
  const pid_t child = fork();
  if (child == 0) {
    // Room for a few pages, not for a stack.
    rlimit limit{};
    limit.rlim_cur = mappedBytes() + (std::uint64_t{1} << 16U);
    limit.rlim_max = RLIM_INFINITY;
    rlimit seen{};
    if (!mappingsTold() || setrlimit(RLIMIT_AS, &limit) != 0 || getrlimit(RLIMIT_AS, &seen) != 0 ||
        seen.rlim_cur != limit.rlim_cur) {
      _exit(6);  // An emulator keeps the limit to itself.
    }
    try {
      Thread thread([] {});
      _exit(3);
    } catch (const std::system_error&) {
      _exit(5);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 6) {
    GTEST_SKIP() << "an emulator keeps address-space limits to itself";
  }
  EXPECT_EQ(WEXITSTATUS(status), 5);
}

TEST(Thread, LeavesNoStackMappedWhenNoThreadCanBeHad) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "it takes root, to run as a user of its own at that user's process limit";
  }
  const pid_t child = fork();
  if (child == 0) {
    // As nobody, at a process limit of 1 that this process takes already: the stack can be had,
    // the thread cannot.
    const rlimit one{1, 1};
    if (!mappingsTold() || setgid(65534) != 0 || setuid(65534) != 0 ||
        setrlimit(RLIMIT_NPROC, &one) != 0) {
      _exit(6);
    }
    // A first try, for what the heap (and a sanitizer's) maps once for it.
    std::uint64_t before = 0;
    for (int tries = 0; tries < 2; ++tries) {
      before = mappedBytes();
      try {
        Thread thread([] {});
        _exit(3);
      } catch (const std::system_error&) {
      }
    }
    _exit(mappedBytes() == before ? 5 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 6) {
    GTEST_SKIP() << "no user of its own, or an emulator's mappings";
  }
  EXPECT_NE(WEXITSTATUS(status), 3) << "a thread was had";
  EXPECT_EQ(WEXITSTATUS(status), 5) << "its stack is still mapped";
}

}  // namespace
