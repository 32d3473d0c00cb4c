#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"

// One text being made: where it goes (null for the console), and its bytes waiting to be
// written, in a buffer that is written out whole. Once a write to it fails, nothing more is
// written there, so that what it holds is always a beginning of its text, with no hole.
struct Output {
  std::FILE* file = nullptr;
  WriteBehind behind;
  std::vector<char> bytes;
  std::size_t used = 0;
  std::uint64_t written = 0;  // The bytes written whole before any write failed.
  bool failed = false;
  int error = 0;  // Why the failed write failed: an errno value.
  // Whether what is written out is only counted, going nowhere: a pass measured before it is
  // made.
  bool counted = false;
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

// Takes an output; writes out and empties its buffer, unless a write to it failed before.
// Returns whether all was written.
bool writeOut(Output& output);

// Takes an output whose buffer holds text for another and that other; writes out and empties the
// first's buffer to where the second goes, as the second's own. Returns whether all was written.
bool writeOutTo(Output& buffer, Output& sink);

// Takes an output and text no longer than its buffer; adds the text, writing the buffer out
// first when it has no space for it. Returns false when a write failed. Inline, for the
// pictures' runs of a few bytes each.
inline bool put(Output& output, const char* text, std::size_t length) {
  const bool written = output.used + length <= output.bytes.size() || writeOut(output);
  std::memcpy(output.bytes.data() + output.used, text, length);
  output.used += length;
  return written;
}

// Takes an output and text of any length; adds the text a buffer at a time. Returns false when a
// write failed.
bool putAll(Output& output, const char* text, std::size_t length);
