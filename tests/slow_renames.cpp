// Loaded into the program under test (LD_PRELOAD): every rename takes a long while, as on a
// network or FUSE file system, so that a signal sent at any moment of the renames finds the
// program in the middle of them. With MAZE_NO_EXCHANGE set, the file system cannot exchange two
// names, as FUSE's cannot, and each time it is asked to, a line goes to the file named there.
// The rename that MAZE_FAILING_RENAME counts (from 1) fails with an I/O error, as one refused for
// a reason nothing told before.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

unsigned long renames = 0;

// Waits as long as a slow file system's rename takes; returns whether this rename fails.
bool waitAWhile() {
  const timespec pause{0, 20L * 1000 * 1000};
  nanosleep(&pause, nullptr);
  static const char* const failing = std::getenv("MAZE_FAILING_RENAME");
  if (failing != nullptr && ++renames == std::strtoul(failing, nullptr, 10)) {
    errno = EIO;
    return true;
  }
  return false;
}

}  // namespace

// The C library names its parameters in its own reserved way.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  return waitAWhile() ? -1 : realRename(from, to);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) {
  using Rename = int (*)(int, const char*, int, const char*, unsigned int);
  static const auto realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
  static const char* const asked = std::getenv("MAZE_NO_EXCHANGE");
  if (waitAWhile()) {
    return -1;
  }
  if (asked != nullptr && (flags & RENAME_EXCHANGE) != 0) {
    if (std::FILE* log = std::fopen(asked, "a")) {
      std::fprintf(log, "%s\n", to);
      std::fclose(log);
    }
    errno = EINVAL;
    return -1;
  }
  return realRename(fromFolder, from, toFolder, to, flags);
}
