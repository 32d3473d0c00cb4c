#pragma once

#include <chrono>

#include "maze/progress.h"

// The progress line of the pass in hand, on a live terminal: drawn once the pass has run for
// half a second, then at most four times a second, and erased before the pass shows anything.
class ProgressLine {
 public:
  // Notes that a pass starts now, from when the line's delay counts.
  void start();

  // Returns the hook that shows the stages of a pass on this line, which must outlive it.
  ProgressHook hook();

 private:
  // Takes the line, a stage and how far it is; shows it on the line when it is time to, and
  // erases the line for Stage::Done.
  static void show(void* line, Stage stage, std::uint64_t done, std::uint64_t total);

  std::chrono::steady_clock::time_point passStart_;
  std::chrono::steady_clock::time_point drawn_;  // When the line was drawn last.
  bool shown_ = false;
};
