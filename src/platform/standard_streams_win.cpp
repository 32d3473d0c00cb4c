/*
 * Points closed descriptors among 0 to 2 at NUL, lowest first.
 */
#include <fcntl.h>
#include <io.h>

#include "platform/standard_streams.h"

bool ensureStandardStreams() {
  bool outputClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) == -1 || _get_osfhandle(fd) == -2) {
      outputClosed = outputClosed || fd == 1;
      const int null = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      // When _open returns fd itself, closing null would close the stream again.
      if (null != -1 && null != fd) {
        _dup2(null, fd);
        _close(null);
      }
    }
  }
  return outputClosed;
}
