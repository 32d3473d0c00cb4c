#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "dialogue/output_options.h"
#include "maze/grid.h"
#include "platform/console_encoding.h"

// The files every pass writes, in the folder the options name: Maze.txt and Ans.txt, and with
// --svg Maze.svg and Ans.svg.
extern const char mazeFileName[];
extern const char answerFileName[];
extern const char* const passFileNames[4];

// The lines of text made at a time, from a table of a byte a cell: 64 lines read a whole cache
// line of each column.
constexpr std::size_t textBandLines = 64;

// Takes the options; returns how many of passFileNames a pass writes.
std::size_t passFileCount(const OutputOptions& options);

// Takes the maze grid and the answer grid of a finished pass; writes the maze to "Maze.txt",
// the maze with its route to "Ans.txt" (both code page 932, with the platform's line end) and
// the latter to the console in its own encoding. Both files keep what they held until both are
// open; when either cannot be opened it writes "Can not Open \n" instead and shows no maze,
// and when a write or close fails it adds "Can not Write \n". Throws std::bad_alloc, before
// either file is touched, when there is no memory for its buffers.
void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid);

// How a pass's files came out.
enum class RenderResult { Written, NotOpened, NotWritten };

// The same, with what to write and show as the options ask, the console's encoding given
// rather than asked of the system, and whether what goes to files is to be written behind (see
// platform/write_behind.h). Returns how the files came out.
RenderResult renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid, const OutputOptions& options,
                        ConsoleEncoding encoding, bool writeBehind = false);

// The same, with the maze made meanwhile: takes the grids to be, the options, the encoding,
// whether to write behind, how many bytes the making of the maze gives over once it is done,
// and what makes the maze in the grids and returns those bytes (null for none). Makes the
// buffers, opens the files and, while they are emptied, has the maze made; then writes it, the
// view's quads kept in the bytes given over where they hold them. A shortage of memory before
// the maze is made touches no file; `make` must need none.
RenderResult renderMazeMadeMeanwhile(MazeGrid mazeGrid, MazeGrid answerGrid,
                                     const OutputOptions& options, ConsoleEncoding encoding,
                                     bool writeBehind, std::size_t spareBytes,
                                     const std::function<std::vector<std::uint8_t>*()>& make);
