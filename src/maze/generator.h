#pragma once

#include <array>
#include <cstdint>

#include "maze/grid.h"

// The order in which the carving tries the four directions; permuted in place.
using DirectionList = std::array<std::int32_t, 4>;

// Takes a length N (odd, at least 3) and an engine seed; returns an odd index in [1, N-2],
// drawn from a Mersenne Twister seeded with it. 1 is half as likely as each other index.
std::int32_t oddIndexFromSeed(std::int32_t length, std::uint32_t seed);

// Takes which length to use (mazeWidth when true, mazeHeight when false); returns an odd index
// in [1, N-2] for it, from an engine seeded afresh with startRoomSeed(). Never fails.
std::int32_t pickOddIndex(bool alongWidth);

// Takes a direction list; permutes it in place by a Fisher-Yates pass drawing from rand15.
void shuffleDirections(DirectionList& list);

// Takes an odd start room inside the grid and a mazeWidth x mazeHeight grid; fills the grid
// with a perfect maze carved from that room, entrance (1, 0) and exit (mazeWidth-2,
// mazeHeight-1) open. Reports nothing; throws std::bad_alloc when there is no memory for its
// stack and marks, leaving the grid as it was.
void generateMaze(std::int32_t startX, std::int32_t startY, MazeGrid mazeGrid);
