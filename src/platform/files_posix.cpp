#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/files.h"

std::string pathIn(const std::string& folder, const char* name) {
  if (folder.empty()) {
    return name;
  }
  return folder.back() == '/' ? folder + name : folder + '/' + name;
}

const char* folderProblem(const std::string& folder) {
  const char* const path = folder.empty() ? "." : folder.c_str();
  struct stat status {};
  if (stat(path, &status) != 0) {
    return std::strerror(errno);
  }
  if (!S_ISDIR(status.st_mode)) {
    return std::strerror(ENOTDIR);
  }
  return access(path, W_OK | X_OK) != 0 ? std::strerror(errno) : nullptr;
}

DiskRoom diskRoom(const std::string& folder) {
  struct statvfs system {};
  if (statvfs(folder.empty() ? "." : folder.c_str(), &system) != 0 || system.f_frsize == 0) {
    return {std::numeric_limits<std::uint64_t>::max(), 1};
  }
  // What an unprivileged writer may have: the blocks kept for root are not the user's to fill.
  return {static_cast<std::uint64_t>(system.f_bavail) * system.f_frsize, system.f_frsize};
}

std::uint64_t fileDiskBytes(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
    return 0;
  }
  return static_cast<std::uint64_t>(status.st_blocks) * 512U;
}

std::FILE* openKeepingContents(const char* name) {
  // Not waiting, so that a FIFO with no reader fails at once; writes wait as usual.
  const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd == -1) {
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  // Another program's pass holds it. Where a file system has no such locks, it is written as
  // it always was.
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  std::FILE* file = nullptr;
  if (flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1 && !held) {
    file = fdopen(fd, "w");
  }
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
  // Written in large pieces already, which go straight to the descriptor.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

bool emptyFile(std::FILE* file) {
  const int fd = fileno(file);
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    return false;
  }
  return !S_ISREG(status.st_mode) || ftruncate(fd, 0) == 0;
}

const char textLineEnd[] = "\n";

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
  for (std::uint64_t stretch = filledBefore; stretch < behind.written / stretchBytes; ++stretch) {
    const auto at = static_cast<off_t>(behind.start + stretch * stretchBytes);
    const auto length = static_cast<off_t>(stretchBytes);
#if defined(__linux__)
    sync_file_range(behind.fd, at, length, SYNC_FILE_RANGE_WRITE);
    if (stretch > 0) {
      sync_file_range(
          behind.fd, at - length, length,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      posix_fadvise(behind.fd, at - length, length, POSIX_FADV_DONTNEED);
    }
#else
    static_cast<void>(at);
    static_cast<void>(length);
#endif
  }
}
