// Loaded into the program under test (LD_PRELOAD): every rename takes a long while, as on a
// network or FUSE file system, so that a signal sent at any moment of the renames finds the
// program in the middle of them. With MAZE_NO_EXCHANGE set, the file system cannot exchange two
// names, as FUSE's cannot, and each time it is asked to, a line goes to the file named there.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Waits as long as a slow file system's rename takes.
void waitAWhile() {
  const timespec pause{0, 20 * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

}  // namespace

// The C library names its parameters in its own reserved way.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  waitAWhile();
  return realRename(from, to);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) {
  using Rename = int (*)(int, const char*, int, const char*, unsigned int);
  static const auto realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat2"));
  static const char* const asked = std::getenv("MAZE_NO_EXCHANGE");
  waitAWhile();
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
