#include <iostream>

#include "dialogue/arguments.h"
#include "dialogue/dialogue.h"
#include "dialogue/maze_text.h"
#include "platform/seed.h"
#include "platform/signals.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  ensureStandardStreams();
  ignoreWriteSignals();
  Options options;
  if (const std::optional<int> status = answerArguments(argc, argv, options)) {
    return *status;
  }
  if (options.seed) {
    useSeedStream(*options.seed);
  }
  setPicturesWritten(options.pictures);
  return runDialogue(std::cin);
}
