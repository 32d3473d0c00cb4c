/*
 * Copies the arguments after the program's name; an argc of 0 gives none.
 */
#include "platform/command_line.h"

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}
