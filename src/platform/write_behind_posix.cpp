/*
 * Keeps the page cache of a regular file small on Linux by treating what is written as stretches
 * of 1 MiB. startWriteBehind notes where the writing begins; wroteBehind adds to the count and
 * handles the stretches that call completed. On other systems only the count moves.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/write_behind.h"

namespace {

constexpr std::uint64_t stretchBytes = writeBehindCacheBytes / 2;

}  // namespace

WriteBehind startWriteBehind(std::FILE* stream) {
  const int fd = fileno(stream);
  struct stat status {};
  if (fd == -1 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return {};
  }
  // A stream that appends, as `2>>file` opens one, writes at the end wherever it stands.
  const int flags = fcntl(fd, F_GETFL);
  const off_t at = flags != -1 && (flags & O_APPEND) != 0 ? status.st_size : lseek(fd, 0, SEEK_CUR);
  return {fd, at > 0 ? static_cast<std::uint64_t>(at) : 0, 0};
}

void wroteBehind(WriteBehind& behind, std::size_t bytes) {
  if (behind.fd == -1) {
    return;
  }
  const std::uint64_t filledBefore = behind.written / stretchBytes;
  behind.written += bytes;
  // With 0.5 MiB written before and 2 MiB now, stretches 0 and 1 are complete: 0 is sent on, then
  // 1 is sent on and 0 awaited and dropped.
  for (std::uint64_t stretch = filledBefore; stretch < behind.written / stretchBytes; ++stretch) {
    const auto at = static_cast<off_t>(behind.start + stretch * stretchBytes);
    const auto length = static_cast<off_t>(stretchBytes);
#if defined(__linux__)
    sync_file_range(behind.fd, at, length, SYNC_FILE_RANGE_WRITE);
    if (stretch > 0) {
      sync_file_range(
          behind.fd, at - length, length,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      // Pages still waiting for the disk would not be dropped, hence the wait first.
      posix_fadvise(behind.fd, at - length, length, POSIX_FADV_DONTNEED);
    }
#else
    static_cast<void>(at);
    static_cast<void>(length);
#endif
  }
}
