/*
 * Draws a pass's progress as a throttled console line: start() sets the clock that show() measures
 * from, and hook() passes the object along as show()'s untyped first argument.
 */
#include "dialogue/progress_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "dialogue/texts.h"
#include "platform/console.h"

void ProgressLine::start() {
  passStart_ = std::chrono::steady_clock::now();
}

ProgressHook ProgressLine::hook() {
  return {show, this};
}

void ProgressLine::show(void* line, Stage stage, std::uint64_t done, std::uint64_t total) {
  using std::chrono::milliseconds;
  ProgressLine& self = *static_cast<ProgressLine*>(line);
  if (stage == Stage::Done) {
    if (self.shown_) {
      eraseProgressLine();
      self.shown_ = false;
    }
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // A zero total also returns here, before the division below.
  if (now - self.passStart_ < milliseconds(500) ||
      (self.shown_ && now - self.drawn_ < milliseconds(250)) || total == 0) {
    return;
  }
  char text[64];
  // Capping done at total keeps the figure within 100: 50 of 200 gives 25%.
  std::snprintf(text, sizeof text, "%s %3u%%", stageName(stage, consoleEncoding()),
                static_cast<unsigned>(std::min<std::uint64_t>(done, total) * 100 / total));
  showProgressLine(text);
  self.shown_ = true;
  self.drawn_ = now;
}
