/*
 * Hands the program to runWithStack with main's arguments behind one pointer; the options then
 * choose between making mazes of a given size and the dialogue.
 */
#include <iostream>

#include "dialogue/arguments.h"
#include "dialogue/dialogue.h"
#include "platform/process.h"

namespace {

// main's arguments, for the program run with a stack of its own.
struct MainArguments {
  int argc;
  char** argv;
};

int runProgram(void* context) {
  const auto* arguments = static_cast<const MainArguments*>(context);
  const bool outputClosed = ensureStandardStreams();
  ignoreWriteSignals();
  Options options;
  // A status ends the run here, before any maze or question.
  if (const std::optional<int> status = answerArguments(
          commandLineArguments(arguments->argc, arguments->argv), outputClosed, options)) {
    return *status;
  }
  if (options.size) {
    return makeMazes(*options.size, options.output, noMemoryCap, options.seed);
  }
  return runDialogue(std::cin, options.output, noMemoryCap, options.seed);
}

}  // namespace

int main(int argc, char** argv) {
  // runProgram reads this through a pointer, so it must outlive that run.
  MainArguments arguments{argc, argv};
  return runWithStack(runProgram, &arguments);
}
