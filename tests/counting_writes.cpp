// Loaded into the program under test (LD_PRELOAD): counts the writes to the error stream that
// fail, and at the end writes the count to the file that MAZE_FAILED_WRITES names.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

unsigned long failedWrites = 0;

__attribute__((destructor)) void reportFailedWrites() {
  if (const char* path = std::getenv("MAZE_FAILED_WRITES")) {
    if (std::FILE* report = std::fopen(path, "w")) {
      std::fprintf(report, "%lu\n", failedWrites);
      std::fclose(report);
    }
  }
}

}  // namespace

// The C library names its parameters in its own reserved way.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" std::size_t fwrite(const void* bytes, std::size_t size, std::size_t count,
                              std::FILE* stream) {
  using Write = std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*);
  static const auto realWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "fwrite"));
  const std::size_t written = realWrite(bytes, size, count, stream);
  if (stream == stderr && written < count) {
    ++failedWrites;
  }
  return written;
}
