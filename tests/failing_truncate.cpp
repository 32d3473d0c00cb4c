// Loaded into the program under test (LD_PRELOAD): emptying a file fails, as it can on a network
// file system or with an I/O error, so that a pass cannot start its files from nothing.
#include <sys/types.h>

#include <cerrno>

extern "C" int ftruncate(int fd, off_t length) {
  static_cast<void>(fd);
  static_cast<void>(length);
  errno = EIO;
  return -1;
}

extern "C" int ftruncate64(int fd, off_t length) {
  return ftruncate(fd, length);
}
