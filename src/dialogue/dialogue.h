#pragma once

#include <istream>

enum class SizeResult { Accepted, EndOfInput };

// Takes the input stream; asks for the width and the height until an odd pair of at least 7
// stands in mazeWidth and mazeHeight, explaining every refusal. Returns EndOfInput when the
// input runs out first.
SizeResult readMazeSize(std::istream& input);

// Takes the input stream; runs the whole dialogue: sizes, mazes, repeats and start-overs.
// Returns the exit status: 0 when the user ends it, 1 when the input runs out at a size question.
int runDialogue(std::istream& input);
