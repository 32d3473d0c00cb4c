#include <iostream>

#include "dialogue/arguments.h"
#include "dialogue/dialogue.h"
#include "platform/process.h"
#include "platform/seed.h"

int main(int argc, char** argv) {
  const bool outputClosed = ensureStandardStreams();
  ignoreWriteSignals();
  Options options;
  if (const std::optional<int> status =
          answerArguments(commandLineArguments(argc, argv), outputClosed, options)) {
    return *status;
  }
  const StartRoomSeeds seeds(options.seed);
  if (options.size) {
    return makeOneMaze(options.size->width, options.size->height, options.output, seeds);
  }
  return runDialogue(std::cin, options.output, seeds);
}
