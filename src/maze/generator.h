#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "maze/grid.h"
#include "maze/progress.h"
#include "platform/seed.h"

// The order in which the carving tries the four directions; permuted in place.
using DirectionList = std::array<std::int32_t, 4>;

// Takes a length N (odd, at least 3) and an engine seed; returns an odd index in [1, N-2],
// drawn from a Mersenne Twister seeded with it. 1 is half as likely as each other index.
std::int32_t oddIndexFromSeed(std::int32_t length, std::uint32_t seed);

// Takes a length N (a width or a height) and where seeds come from; returns an odd index in
// [1, N-2] for it, from an engine seeded afresh with the next seed. Never fails.
std::int32_t pickOddIndex(std::int32_t length, StartRoomSeeds& seeds);

// Takes a direction list; permutes it in place by a Fisher-Yates pass drawing from rand15.
void shuffleDirections(DirectionList& list);

// What the carving knows of the maze when it is done, by room: a byte each, numbered column after
// column with a border of numbers all round, the room at (2c + 1, 2k + 1) numbered
// (c + 1) * stride + k + 1. Bits 4 to 6 of a room's byte hold the direction of the move that
// opened it, from the room it was carved from (0 for the start room), so that the way from any
// room to the start room can be read off them; bit 7 is left clear for markCarvedRoute. The
// border's bytes hold no direction.
struct CarvedRooms {
  MazeSize size;  // The maze's, as reserveCarving made space for it.
  std::vector<std::uint8_t> bytes;
  std::size_t stride = 0;
  // The carving's stack, a byte a move, reserved for a move into every room or for as many
  // bytes as were asked for, whichever is more, so that whoever reuses it allocates nothing.
  std::vector<std::uint8_t> way;
};

// The blocks a carving makes, in bytes: its byte a room with a border of rooms all round, and
// its way, a byte for a move into every room and two more below them.
struct CarvingBytes {
  std::uint64_t rooms;
  std::uint64_t way;
};

// Takes a size; returns the bytes of its carving's blocks, saturating at UINT64_MAX.
CarvingBytes carvingBytes(std::int32_t width, std::int32_t height);

// Takes rooms to carve into, a size and the bytes the way is to be reserved for at least; makes
// space in them for a carving at that size, so that generateMaze with them allocates nothing.
// Throws std::bad_alloc when there is no memory.
void reserveCarving(CarvedRooms& rooms, MazeSize size, std::size_t wayBytes = 0);

// Takes a room's byte; returns the direction of the move that opened it, 0 for the start room.
constexpr unsigned enteredDirection(std::uint8_t room) {
  return room >> 4U & 7U;
}

// Set by markCarvedRoute in the bytes of the rooms on the route.
constexpr std::uint8_t routeRoom = 0x80;

// Takes a size, an odd start room inside it, a grid of that size (or null for none) and,
// optionally, where to keep the carving's rooms; fills the grid with a perfect maze carved from
// that room, entrance (1, 0) and exit (width-2, height-1) open, and hands the rooms over.
// Reports its progress to the hook given (one with no function for none), and nothing else; throws
// std::bad_alloc when there is no memory for its stack and marks, leaving the grid as it was, which
// rooms that reserveCarving made space in never do.
void generateMaze(MazeSize size, std::int32_t startX, std::int32_t startY, MazeGrid mazeGrid,
                  CarvedRooms* kept = nullptr, ProgressHook progress = {});
