#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/resources.h"
#include "test_support.h"

namespace {

constexpr std::size_t mib = std::size_t{1} << 20U;

// Takes a file's path, where a part of it starts and its bytes; returns how many of the part's
// bytes are in the page cache, whole pages counted.
std::uint64_t cachedBytes(const char* path, std::size_t start, std::size_t bytes) {
  const int fd = open(path, O_RDONLY);
  const long page = sysconf(_SC_PAGE_SIZE);
  void* const mapped = mmap(nullptr, start + bytes, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED || page <= 0) {
    return UINT64_MAX;
  }
  const auto pageBytes = static_cast<std::size_t>(page);
  std::vector<unsigned char> resident((start + bytes + pageBytes - 1) / pageBytes);
  std::uint64_t cached = 0;
  if (mincore(mapped, start + bytes, resident.data()) == 0) {
    for (std::size_t p = start / pageBytes; p < resident.size(); ++p) {
      cached += (resident[p] & 1U) != 0 ? pageBytes : 0;
    }
  }
  munmap(mapped, start + bytes);
  return cached;
}

TEST(WriteBehind, KeepsAtMostItsBoundOfAFileInThePageCacheFromWhereItBegan) {
  TempDir dir;
  if (fileMemory("Maze.txt").inMemory) {
    GTEST_SKIP() << "a file kept in memory has no page cache to leave";
  }
  // A new file, and an existing one appended to, as `2>>file` opens the error stream: it begins
  // at the end, though a stream that appends stands at 0 until its first write.
  struct Case {
    const char* what;
    std::size_t before;
    int flags;
    const char* mode;
  };
  const Case cases[] = {{"a new file", 0, O_TRUNC, "w"},
                        {"a file appended to", 8 * mib, O_APPEND, "a"}};
  const std::vector<char> chunk(mib, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("out", std::string(c.before, 'o'));
    const int fd = open("out", O_WRONLY | c.flags);
    std::FILE* file = fdopen(fd, c.mode);
    ASSERT_NE(file, nullptr);
    std::setvbuf(file, nullptr, _IONBF, 0);
    WriteBehind behind = startWriteBehind(file);
    ASSERT_NE(behind.fd, -1);
    constexpr std::size_t chunks = 48;
    for (std::size_t i = 0; i < chunks; ++i) {
      ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), file), chunk.size());
      wroteBehind(behind, chunk.size());
    }
    std::fclose(file);
    // The stretch being filled, the one before it on its way to the disk, and a chunk's worth
    // not yet sent when the last was written.
    EXPECT_LE(cachedBytes("out", c.before, chunks * mib), writeBehindCacheBytes + mib);
  }
}

}  // namespace
