#include "platform/ending_steps.h"

#include <atomic>
#include <cstddef>

#include "platform/process.h"

namespace {

// The clean-up's steps, in the order given.
constexpr std::size_t stepRoom = 4;
EndingStep endingSteps[stepRoom] = {};
std::atomic<std::size_t> stepCount{0};

}  // namespace

void takeEndingSteps() {
  const std::size_t count = stepCount.load();
  for (std::size_t i = 0; i < count; ++i) {
    endingSteps[i]();
  }
}

void cleanUpOnEnding(EndingStep step) {
  const std::size_t count = stepCount.load();
  for (std::size_t i = 0; i < count; ++i) {
    if (endingSteps[i] == step) {
      return;
    }
  }
  if (count == stepRoom) {
    return;
  }
  // In place before a handler, in a signal or on a thread of its own, can see it.
  endingSteps[count] = step;
  stepCount.store(count + 1);
  if (count == 0) {
    handleEndings();
  }
}
