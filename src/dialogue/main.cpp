#include <iostream>

#include "dialogue/arguments.h"
#include "dialogue/dialogue.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const bool outputClosed = ensureStandardStreams();
  ignoreWriteSignals();
  Options options;
  if (const std::optional<int> status =
          answerArguments(commandLineArguments(argc, argv), outputClosed, options)) {
    return *status;
  }
  if (options.size) {
    return makeMazes(options.size->width, options.size->height, options.count, options.output);
  }
  return runDialogue(std::cin, options.output);
}
