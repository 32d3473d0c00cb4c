#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"

// One text being made: where it goes (null for the console), and its bytes waiting to be
// written, in a buffer that is written out whole.
struct Output {
  std::FILE* file = nullptr;
  WriteBehind behind;
  std::vector<char> bytes;
  std::size_t used = 0;
};

// Whether every one of a run of writes went through. Each is made before it is noted, whatever
// came before it, so that one failure leaves the other outputs whole.
class WriteOutcome {
 public:
  // Takes whether a write went through; notes it.
  void note(bool written) { written_ = written_ && written; }
  // Returns whether every write noted went through.
  bool allWritten() const { return written_; }

 private:
  bool written_ = true;
};

// Takes an output; writes out and empties its buffer. Returns whether all was written.
bool writeOut(Output& output);

// Takes an output whose buffer holds text for another and that other; writes out and empties the
// first's buffer to where the second goes, as the second's own. Returns whether all was written.
bool writeOutTo(Output& buffer, Output& sink);

// Takes an output and text no longer than its buffer; adds the text, writing the buffer out
// first when it has no room for it. Returns false when a write failed. Inline, for the
// pictures' runs of a few bytes each.
inline bool put(Output& output, const char* text, std::size_t length) {
  const bool written = output.used + length <= output.bytes.size() || writeOut(output);
  std::memcpy(output.bytes.data() + output.used, text, length);
  output.used += length;
  return written;
}

// Takes a file opened for writing; flushes and closes it. Returns false when either failed:
// both results count, since a close can report success although its last flush failed.
bool closeFile(std::FILE* file);
