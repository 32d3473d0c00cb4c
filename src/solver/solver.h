#pragma once

#include <cstdint>

#include "maze/grid.h"

// Takes a maze grid (only read; a cell is open when it is not 0) and an answer grid, both
// mazeWidth x mazeHeight; sets the answer grid to OnPath on every cell of the route found from
// the entrance (1, 0) to the exit (mazeWidth-2, mazeHeight-1) and to 0 everywhere else. Finds
// the route in every generated maze; elsewhere may leave it all 0. Throws std::bad_alloc when
// memory runs out, with nothing of its own left allocated.
void solveMaze(MazeGrid mazeGrid, MazeGrid answerGrid);

// Takes a number of cells; returns the walk stack entries, a byte each, that the route search
// reserves for them.
constexpr std::uint64_t walkStackEntries(std::uint64_t cells) {
  return cells / 8 + 2;
}

// Takes the size; returns the bytes the route search takes besides its visited grid and its
// stack: a column-pointer array with two more, and a column that stands beyond either edge.
constexpr std::uint64_t walkFrameBytes(std::int32_t width, std::int32_t height) {
  return (static_cast<std::uint64_t>(width) + 2) * sizeof(std::uint8_t*) +
         static_cast<std::uint64_t>(height);
}
