#pragma once

#include "maze/grid.h"
#include "platform/console_encoding.h"

// The two files every pass writes, in the current folder.
extern const char mazeFileName[];
extern const char answerFileName[];

// Takes the maze grid and the answer grid of a finished pass; writes the maze to "Maze.txt",
// the maze with its route to "Ans.txt" (both code page 932, with the platform's line end) and
// the latter to the console in its own encoding. Both files keep what they held until both are
// open; when either cannot be opened it writes "Can not Open \n" instead and shows no maze,
// and when a write or close fails it adds "Can not Write \n". Throws std::bad_alloc, before
// either file is touched, when there is no memory for its buffers.
void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid);

// The same, with the console's encoding given rather than asked of the system, and whether what
// goes to files is to be written behind (see platform/write_behind.h).
void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid, ConsoleEncoding encoding,
                bool writeBehind = false);

// Takes whether every pass is to write the pictures, Maze.svg and Ans.svg, beside the text files
// (see dialogue/maze_picture.h); so it does from now on. It does not at first.
void setPicturesWritten(bool written);

// Returns whether every pass writes the pictures.
bool picturesWritten();
