#pragma once

#include "maze/generator.h"
#include "maze/grid.h"

// Takes the rooms a carving of the current size kept (see generateMaze) and an answer grid;
// sets the answer grid to OnPath on every cell of the way from the entrance (1, 0) to the exit
// (mazeWidth-2, mazeHeight-1) and to 0 everywhere else. In the perfect maze the carving made
// that way is the only one, so these are the cells solveMaze marks; they are read off the
// records of how each room was entered, from both ends to where their ways to the start room
// meet, without searching the maze. Leaves marks of its own in the rooms' bytes. Cannot fail.
void markCarvedRoute(CarvedRooms& rooms, MazeGrid answerGrid);
