#pragma once

#include <cstdint>

#include "maze/progress.h"

// The progress line of the pass in hand, on a live terminal: drawn once the pass has run for
// half a second, then at most four times a second, and erased before the pass shows anything.

// Notes that a pass starts now, from when the line's delay counts.
void startProgressLine();

// Takes a stage and how far it is; shows it on the progress line when it is time to, and
// erases the line for Stage::Done. A ProgressHook.
void showProgress(Stage stage, std::uint64_t done, std::uint64_t total);
