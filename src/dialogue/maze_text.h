#pragma once

#include "maze/grid.h"

// Takes the maze grid and the answer grid of a finished pass; writes the maze to "Maze.txt",
// the maze with its route to "Ans.txt" (both code page 932, created or emptied) and the latter
// to the console in its own encoding. When a file cannot be opened it writes "Can not Open \n"
// instead and shows no maze; when a write or close fails it adds "Can not Write \n".
void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid);
