/*
 * Sends buffered bytes to a file or the console, or merely counts them; the buffer is emptied
 * either way, and a failure stays recorded in the output, so that later calls drop their bytes.
 */
#include "output/output_buffer.h"

#include <algorithm>
#include <cerrno>

#include "platform/console.h"

bool writeOut(Output& output) {
  return writeOutTo(output, output);
}

bool writeOutTo(Output& buffer, Output& sink) {
  if (sink.failed) {
    buffer.used = 0;
    return false;
  }
  // Cleared so that no earlier call's errno passes for this failure's cause; EIO stands in when
  // none is set.
  errno = 0;
  const bool written =
      sink.counted || (sink.file != nullptr ? std::fwrite(buffer.bytes.data(), 1, buffer.used,
                                                          sink.file) == buffer.used
                                            : writeConsole(buffer.bytes.data(), buffer.used));
  if (written) {
    sink.written += buffer.used;
    wroteBehind(sink.behind, buffer.used);
  } else {
    sink.failed = true;
    sink.error = errno != 0 ? errno : EIO;
  }
  buffer.used = 0;
  return written;
}

bool putAll(Output& output, const char* text, std::size_t length) {
  WriteOutcome written;
  for (std::size_t at = 0; at < length;) {
    const std::size_t piece = std::min(length - at, output.bytes.size());
    written.note(put(output, text + at, piece));
    at += piece;
  }
  return written.allWritten();
}
