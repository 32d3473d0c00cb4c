#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/output_file.h"

std::FILE* openKeepingContents(const char* name) {
  // Binary: the line ends are in the text already, and the runtime's translation would write
  // a byte at a time.
  const int fd = _open(name, _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd == -1) {
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) {
    _close(fd);
  }
  return file;
}

bool emptyFile(std::FILE* file) {
  const int fd = _fileno(file);
  struct _stat64 status {};
  if (_fstat64(fd, &status) != 0) {
    return false;
  }
  return (status.st_mode & _S_IFREG) == 0 || _chsize_s(fd, 0) == 0;
}

const char textLineEnd[] = "\r\n";
