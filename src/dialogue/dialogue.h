#pragma once

#include <cstdint>
#include <istream>
#include <limits>
#include <optional>

#include "maze/grid.h"
#include "output/output_options.h"

enum class SizeResult { Accepted, EndOfInput };

// Takes the input stream and where the size goes; asks for the width and the height until an odd
// pair of at least 7 stands there, explaining every refusal. Returns EndOfInput when the input
// runs out first.
SizeResult readMazeSize(std::istream& input, MazeSize& size);

// No cap on the memory a pass may use but what the process can obtain.
constexpr std::uint64_t noMemoryCap = std::numeric_limits<std::uint64_t>::max();

// Takes the input stream, what to write and show, a cap on the memory a pass may use and the
// first maze's seed (each maze after it takes the next; none: the start rooms from the system's
// source); runs the whole dialogue: sizes, mazes, repeats and start-overs. A size whose pass
// would need more than the cap or than the process can obtain is refused as too large. Returns
// the exit status: 0 when the user ends it, 1 when the input runs out at a size question.
int runDialogue(std::istream& input, const OutputOptions& options = {},
                std::uint64_t memoryCap = noMemoryCap,
                std::optional<std::uint64_t> firstSeed = std::nullopt);

// Takes a size from the command line, odd and at least 7, what to write and show (with its
// count, the mazes to make; 0 for one, in files without numbers), a cap on the memory and the
// first maze's seed; makes the mazes, asking nothing, each with the seed or the next (with a
// count and no seed, one drawn from the system's source). A folder where no file can be made, or
// a size too large for memory or disk, is said in one line on the error stream before anything
// is written. Returns the exit status: 0 when the files are written and the mazes shown, 1
// otherwise.
int makeMazes(MazeSize maze, const OutputOptions& options, std::uint64_t memoryCap = noMemoryCap,
              std::optional<std::uint64_t> firstSeed = std::nullopt);
