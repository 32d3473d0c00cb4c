#pragma once

#include <cstdint>

#include "maze/grid.h"
#include "maze/progress.h"

// Takes a maze grid (only read; a cell is open when it is not 0) and an answer grid, both
// mazeWidth x mazeHeight; sets the answer grid to OnPath on every cell of the route found from
// the entrance (1, 0) to the exit (mazeWidth-2, mazeHeight-1) and to 0 everywhere else. Finds
// the route in every generated maze; elsewhere may leave it all 0. Throws std::bad_alloc when
// memory runs out, with nothing of its own left allocated. Reports its progress to the hook
// given (null for none).
void solveMaze(MazeGrid mazeGrid, MazeGrid answerGrid, ProgressHook progress = {});

// Takes the size; returns the walk stack entries, a byte each, that the route search reserves:
// one for a move into every room, which the walk from room to room never goes past, since it
// enters each room once. Only a walk cell by cell, on a grid with loops or closed rooms, can
// need more.
constexpr std::uint64_t walkStackEntries(std::int32_t width, std::int32_t height) {
  return static_cast<std::uint64_t>((width - 1) / 2) * static_cast<std::uint64_t>((height - 1) / 2);
}
