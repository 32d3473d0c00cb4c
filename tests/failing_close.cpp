// Loaded into the program under test (LD_PRELOAD): a stream on a regular file open for writing
// is closed as ever, but the close reports an error, as on NFS or past a quota, where what was
// written only fails to reach the server or the disk when the file is closed.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

extern "C" int fclose(std::FILE* stream) {
  using Close = int (*)(std::FILE*);
  static const auto realClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "fclose"));
  const int fd = fileno(stream);
  struct stat status {};
  const bool failing = fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                       (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
  const int closed = realClose(stream);
  if (failing) {
    errno = EIO;
    return EOF;
  }
  return closed;
}
