#pragma once

#include <optional>

// Takes main's arguments; answers --help and --version on standard output, and any other
// argument with a one-line error on the error stream. Returns the exit status when it has
// answered (0; 1 when standard output could not take the answer, which is then said on the
// error stream; 2 for an unknown argument), nothing when there were no arguments and the
// dialogue is to run.
std::optional<int> answerArguments(int argc, const char* const* argv);
