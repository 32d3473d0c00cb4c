// Loaded into the program under test (LD_PRELOAD): a disk that another program fills and then
// frees. The write to a regular file that MAZE_FAILING_WRITE counts (from 1) finds it full;
// those before and after it go through. With MAZE_FAILING_FILE, only the writes to a file whose
// path ends so are counted. With MAZE_SHORT_WRITE set, the failing write says how much of it went
// through, as fwrite does when a write is cut short, rather than nothing.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

unsigned long fileWrites = 0;

// Takes a stream; returns whether its writes are counted.
bool counted(std::FILE* stream) {
  struct stat status {};
  if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  const char* const ending = std::getenv("MAZE_FAILING_FILE");
  if (ending == nullptr) {
    return true;
  }
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fileno(stream));
  const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
  const std::size_t tail = std::strlen(ending);
  return length >= 0 && static_cast<std::size_t>(length) >= tail &&
         std::memcmp(path + length - tail, ending, tail) == 0;
}

}  // namespace

// The C library names its parameters in its own reserved way.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" std::size_t fwrite(const void* bytes, std::size_t size, std::size_t count,
                              std::FILE* stream) {
  using Write = std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*);
  static const auto realWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "fwrite"));
  static const char* const failing = std::getenv("MAZE_FAILING_WRITE");
  if (failing != nullptr && counted(stream) && ++fileWrites == std::strtoul(failing, nullptr, 10)) {
    // Half of it goes through, as when the disk fills in the middle of a write.
    static const bool told = std::getenv("MAZE_SHORT_WRITE") != nullptr;
    const std::size_t through = realWrite(bytes, 1, size * count / 2, stream);
    errno = ENOSPC;
    return told && size != 0 ? through / size : 0;
  }
  return realWrite(bytes, size, count, stream);
}
