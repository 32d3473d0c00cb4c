/*
 * Holds one process-wide hook, null until set, and drops reports while it is null.
 */
#include "maze/progress.h"

namespace {

ProgressHook progressHook = nullptr;

}  // namespace

void setProgressHook(ProgressHook hook) {
  progressHook = hook;
}

void reportProgress(Stage stage, std::uint64_t done, std::uint64_t total) {
  if (progressHook != nullptr) {
    progressHook(stage, done, total);
  }
}
