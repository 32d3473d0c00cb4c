#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/process.h"

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

bool ensureStandardStreams() {
  bool outputClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      outputClosed = outputClosed || fd == 1;
      // open takes the lowest free descriptor, which is this one. Without a null device (an
      // empty /dev), the root folder read-only holds the place: it gives no input and takes
      // no output.
      if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) == -1) {
        open("/", O_RDONLY | O_DIRECTORY);
      }
    }
  }
  return outputClosed;
}

void ignoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}
