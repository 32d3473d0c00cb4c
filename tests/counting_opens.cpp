// Loaded into the program under test (LD_PRELOAD): counts how often each file of /proc and /sys
// is opened, and at the end writes "count path" lines to the file that MAZE_OPENED_FILES names.
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct Opened {
  char path[256];
  unsigned count;
};

std::mutex guard;
Opened opened[128];
std::size_t openedCount = 0;

// Takes a path being opened; counts it when it is one of the system's files.
void note(const char* path) {
  if (path == nullptr ||
      (std::strncmp(path, "/proc/", 6) != 0 && std::strncmp(path, "/sys/", 5) != 0)) {
    return;
  }
  const std::lock_guard<std::mutex> lock(guard);
  for (std::size_t i = 0; i < openedCount; ++i) {
    if (std::strncmp(opened[i].path, path, sizeof opened[i].path - 1) == 0) {
      ++opened[i].count;
      return;
    }
  }
  if (openedCount < sizeof opened / sizeof opened[0]) {
    std::snprintf(opened[openedCount].path, sizeof opened[0].path, "%s", path);
    opened[openedCount++].count = 1;
  }
}

__attribute__((destructor)) void reportOpenedFiles() {
  if (const char* path = std::getenv("MAZE_OPENED_FILES")) {
    if (std::FILE* report = std::fopen(path, "w")) {
      for (std::size_t i = 0; i < openedCount; ++i) {
        std::fprintf(report, "%u %s\n", opened[i].count, opened[i].path);
      }
      std::fclose(report);
    }
  }
}

// Takes the name of the C library's open function, a path, its flags and the arguments after
// them; opens it as that function would.
int realOpen(const char* name, const char* path, int flags, va_list arguments) {
  using Open = int (*)(const char*, int, ...);
  const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, name));
  note(path);
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    return next(path, flags, va_arg(arguments, unsigned));
  }
  return next(path, flags);
}

}  // namespace

// The C library names its parameters in its own reserved way.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = realOpen("open", path, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int fd = realOpen("open64", path, flags, arguments);
  va_end(arguments);
  return fd;
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
