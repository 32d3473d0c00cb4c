#pragma once

#include "maze/grid.h"

// Takes a size, a maze grid (only read; a cell is open when it is not 0) and an answer grid, both
// of that size; sets the answer grid to OnPath on every cell of the route found from
// the entrance (1, 0) to the exit (width-2, height-1) by a depth-first walk over single
// cells, trying Up, Down, Right and Left, and to 0 everywhere else. Finds the route in every
// generated maze; elsewhere may leave it all 0. Throws std::bad_alloc when memory runs out, with
// nothing of its own left allocated.
void solveMaze(MazeSize size, MazeGrid mazeGrid, MazeGrid answerGrid);
