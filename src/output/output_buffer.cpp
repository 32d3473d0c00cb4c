#include "output/output_buffer.h"

#include "platform/console.h"

bool writeOut(Output& output) {
  return writeOutTo(output, output);
}

bool writeOutTo(Output& buffer, Output& sink) {
  const bool written = sink.file != nullptr ? std::fwrite(buffer.bytes.data(), 1, buffer.used,
                                                          sink.file) == buffer.used
                                            : writeConsole(buffer.bytes.data(), buffer.used);
  wroteBehind(sink.behind, buffer.used);
  buffer.used = 0;
  return written;
}

bool closeFile(std::FILE* file) {
  const bool flushed = std::fflush(file) == 0;
  return std::fclose(file) == 0 && flushed;
}
