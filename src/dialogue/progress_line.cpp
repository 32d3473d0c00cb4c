#include "dialogue/progress_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "dialogue/texts.h"
#include "platform/console.h"

namespace {

// When the pass in hand began, when its line was drawn last, and whether it shows.
struct ProgressLine {
  std::chrono::steady_clock::time_point passStart;
  std::chrono::steady_clock::time_point drawn;
  bool shown = false;
};

ProgressLine progressLine;

}  // namespace

void showProgress(Stage stage, std::uint64_t done, std::uint64_t total) {
  using std::chrono::milliseconds;
  if (stage == Stage::Done) {
    if (progressLine.shown) {
      eraseProgressLine();
      progressLine.shown = false;
    }
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - progressLine.passStart < milliseconds(500) ||
      (progressLine.shown && now - progressLine.drawn < milliseconds(250)) || total == 0) {
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%s %3u%%", stageName(stage, consoleEncoding()),
                static_cast<unsigned>(std::min<std::uint64_t>(done, total) * 100 / total));
  showProgressLine(text);
  progressLine.shown = true;
  progressLine.drawn = now;
}

void startProgressLine() {
  progressLine.passStart = std::chrono::steady_clock::now();
}
