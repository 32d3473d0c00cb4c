#include <iostream>

#include "dialogue/arguments.h"
#include "dialogue/dialogue.h"
#include "platform/signals.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  ensureStandardStreams();
  ignoreWriteSignals();
  if (const std::optional<int> status = answerArguments(argc, argv)) {
    return *status;
  }
  return runDialogue(std::cin);
}
