// Loaded into the program under test (LD_PRELOAD): the file system cannot make files with no
// name (O_TMPFILE), as NFS, FAT and older kernels cannot, so that new files take temporary
// names in the folder. With MAZE_TAKEN_NAME set, the first temporary name the program makes is
// taken the moment before, by a file of another program's that holds that variable's value.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using Open = int (*)(const char*, int, ...);

// Takes the real function's name and open's arguments; refuses O_TMPFILE, opens the rest.
int openWithout(const char* real, const char* path, int flags, mode_t mode) {
#if defined(O_TMPFILE)
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
#endif
  const auto realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, real));
  static const char* taken = std::getenv("MAZE_TAKEN_NAME");
  if (taken != nullptr && (flags & O_CREAT) != 0 && std::strstr(path, ".maze-") != nullptr) {
    const int other = realOpen(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (other != -1) {
      const ssize_t wrote = write(other, taken, std::strlen(taken));
      static_cast<void>(wrote);
      close(other);
    }
    taken = nullptr;
  }
  return realOpen(path, flags, mode);
}

}  // namespace

// The C library names its parameters in its own reserved way.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const auto mode = static_cast<mode_t>(va_arg(rest, int));
  va_end(rest);
  return openWithout("open", path, flags, mode);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const auto mode = static_cast<mode_t>(va_arg(rest, int));
  va_end(rest);
  return openWithout("open64", path, flags, mode);
}
