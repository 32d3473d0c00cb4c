#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maze/grid.h"
#include "output/output_options.h"

// The most mazes one run makes with --count.
constexpr unsigned maxMazeCount = 1000;

// What the command line asks of the program.
struct Options {
  OutputOptions output;               // With --count N, N mazes of the size given.
  std::optional<std::uint64_t> seed;  // --seed N: the first maze's seed.
  std::optional<MazeSize> size;       // WIDTH HEIGHT: one maze of that size, and no dialogue.
};

// Takes the arguments after the program's name, whether standard output was closed when the
// program started, and the options to fill; answers --help (-h, and /? on Windows) and --version
// on standard output, and a faulty argument with a one-line error on the error stream. Returns
// the exit status when it has answered (0; 1 when standard output could not take the answer, a
// closed one included, as GNU programs do, which is then said on the error stream; 2 for a
// faulty argument), nothing when the program is to go on with the options.
std::optional<int> answerArguments(const std::vector<std::string>& arguments, bool outputClosed,
                                   Options& options);
