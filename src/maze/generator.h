#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// What the carving knows of the maze when it is done, by room: a byte each, numbered column after
// column with a border of numbers all round, the room at (2c + 1, 2k + 1) numbered
// (c + 1) * stride + k + 1. Bits 4 to 6 of a room's byte hold the direction of the move that
// opened it, from the room it was carved from (0 for the start room), so that the way from any
// room to the start room can be read off them.
struct CarvedRooms {
  std::vector<std::uint8_t> bytes;
  std::size_t stride = 0;
  std::vector<std::uint8_t> way;  // The carving's stack, a byte a move, as reserved for it.
};

// Takes rooms to carve into; makes room in them for a carving at the current size, so that
// generateMaze with them allocates nothing. Throws std::bad_alloc when there is no memory.
void reserveCarving(CarvedRooms& rooms);

// Takes a room's byte; returns the direction of the move that opened it, 0 for the start room.
constexpr unsigned enteredDirection(std::uint8_t room) {
  return room >> 4U & 7U;
}

// Takes an odd start room inside the grid, a mazeWidth x mazeHeight grid and, optionally, where
// to keep the carving's rooms; fills the grid with a perfect maze carved from that room,
// entrance (1, 0) and exit (mazeWidth-2, mazeHeight-1) open, and hands the rooms over. Reports
// its progress only; throws std::bad_alloc when there is no memory for its stack and marks,
// leaving the grid as it was, which rooms that reserveCarving made room in never do.
void generateMaze(std::int32_t startX, std::int32_t startY, MazeGrid mazeGrid,
                  CarvedRooms* kept = nullptr);
