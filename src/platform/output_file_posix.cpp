/*
 * Opens files for writing without truncating them; emptyFile does that separately, so old contents
 * survive until it is called.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/output_file.h"

std::FILE* openKeepingContents(const char* name) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd == -1) {
    return nullptr;
  }
  // Unlike fopen, fdopen with "w" truncates nothing.
  std::FILE* file = fdopen(fd, "w");
  if (file == nullptr) {
    close(fd);
  }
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
