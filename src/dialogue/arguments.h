#pragma once

#include <cstdint>
#include <optional>

// What the command line asks of the dialogue.
struct Options {
  std::optional<std::uint64_t> seed;  // --seed N: the start rooms made from N.
  bool pictures = false;              // --svg: Maze.svg and Ans.svg beside the text files.
};

// Takes main's arguments and the options to fill; answers --help (-h, and /? on Windows) and
// --version on standard output, and an unknown argument or a faulty seed with a one-line error on
// the error stream. Returns the exit status when it has answered (0; 1 when standard output could
// not take the answer, which is then said on the error stream; 2 for a faulty argument), nothing
// when the dialogue is to run with the options.
std::optional<int> answerArguments(int argc, const char* const* argv, Options& options);
