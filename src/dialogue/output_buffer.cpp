/*
 * Empties an output's buffer into its file, or the console when it has none, and closes files.
 */
#include "dialogue/output_buffer.h"

#include "platform/console.h"

bool writeOut(Output& output) {
  const bool written = output.file != nullptr ? std::fwrite(output.bytes.data(), 1, output.used,
                                                            output.file) == output.used
                                              : writeConsole(output.bytes.data(), output.used);
  wroteBehind(output.behind, output.used);
  output.used = 0;
  return written;
}

bool closeFile(std::FILE* file) {
  const bool flushed = std::fflush(file) == 0;
  // fclose stands first so that a failed flush cannot short-circuit past it.
  return std::fclose(file) == 0 && flushed;
}
