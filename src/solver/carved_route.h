#pragma once

#include "maze/generator.h"

// Takes the rooms a carving kept (see generateMaze); sets routeRoom in the bytes of the rooms on
// the way from the entrance (1, 0) to the exit (width-2, height-1), and in no others. In the
// perfect maze the carving made that way is the only one, so with the links between its rooms these
// are the cells solveMaze marks; they are read off the records of how each room was entered, from
// both ends to where their ways to the start room meet, without searching the maze: the work is the
// length of those ways. Cannot fail.
void markCarvedRoute(CarvedRooms& rooms);
