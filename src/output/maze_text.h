#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "maze/generator.h"
#include "maze/grid.h"
#include "output/maze_pdf.h"
#include "output/output_options.h"
#include "output/pass_files.h"
#include "platform/console.h"

// The most lines of text made at a time, from a table of a byte a cell: 64 lines read a whole
// cache line of each column of a grid, and half of one of the carving's rooms.
constexpr std::size_t textBandLines = 64;

// The most threads that spell the text of one pass.
constexpr unsigned maxSpellers = 8;

// Where a pass's text is read from: a maze grid and its answer grid, or, without them, the rooms
// a carving kept (see generateMaze) with the route marked in them (see markCarvedRoute).
struct TextSource {
  MazeGrid mazeGrid = nullptr;
  MazeGrid answerGrid = nullptr;
  const CarvedRooms* rooms = nullptr;
};

// Takes a size; returns the lines of text a band holds: textBandLines, or fewer where lines are
// so long that a band would take more than a few megabytes, at least one.
std::size_t bandLines(std::int32_t width, std::int32_t height);

// Takes a size, the options and the most threads to spell its text on; returns how many do:
// no more than there are bands, and with pages (--svg, --pdf) one, since they are drawn as the
// lines come, in order. At least 1.
unsigned spellersFor(std::int32_t width, std::int32_t height, const OutputOptions& options,
                     unsigned most);

// Takes a size and the options; returns the bytes of the blocks each thread spelling the text
// takes, saturating at UINT64_MAX: its band's glyph numbers, the band's text in each file, and
// a line's quads (0 when none are needed).
std::array<std::uint64_t, 4> spellerBlockBytes(std::int32_t width, std::int32_t height,
                                               const OutputOptions& options);

// Takes the options; returns the bytes of the buffers of the view and the pictures, which are
// the same at every size.
std::uint64_t fixedTextBytes(const OutputOptions& options);

// Takes a size; returns the bytes the view's quads take, a quarter of a byte a cell, saturating
// at UINT64_MAX.
std::uint64_t quadBytes(std::int32_t width, std::int32_t height);

// Takes the maze grid and the answer grid of a finished pass; writes the maze to "Maze.txt",
// the maze with its route to "Ans.txt" (both code page 932, with the platform's line end) and
// the latter to the console in its own encoding. Both files keep what they held until both are
// written whole; when either cannot be opened it writes "Can not Open \n" instead and shows no
// maze, and when a write or close fails it adds "Can not Write \n". Throws std::bad_alloc, before
// either file is touched, when there is no memory for its buffers.
void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid);

// How a pass's files came out: with NotShown, whole, but the view could not be written whole.
enum class RenderResult { Written, NotOpened, NotWritten, NotShown };

// How a pass writes its files, as the memory check planned it.
struct PassWriting {
  bool writeBehind = false;  // What goes to files is written behind (see platform/files.h).
  // New files beside the old ones, put in their place when whole; else all written in place
  // once the maze is made, where the disk has no room for both.
  bool replace = true;
  unsigned spellers = 1;  // The most threads to spell the text on.
  // The run's Maze.pdf and Ans.pdf (two), open, which the pass adds its page to; null for the
  // pass's own with --pdf.
  PdfDocument* documents = nullptr;
  bool folderHeld = false;  // The run holds the folder for its passes.
};

// The same, with what to write and show as the options ask, the console's encoding given
// rather than asked of the system, and whether what goes to files is to be written behind (see
// platform/files.h). Returns how the files came out. Spells on this thread alone: the
// plain reference of a pass.
RenderResult renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid, const OutputOptions& options,
                        ConsoleEncoding encoding, bool writeBehind = false);

// The same, with the maze made meanwhile: takes where the text is to be read from once it is
// made, the options, the encoding, how to write the files, bytes whose capacity may keep the
// view's quads once the maze is made (or null), and what makes the maze. Makes the buffers,
// opens the files (the old ones stay as they are) and has the maze made; then spells it in bands
// on as many threads as it asks for and can start (this one at least), each band written to the
// files in its turn, and puts the files in place once all are whole. A stop or a failure before
// then keeps the old files, but for those that can only be written in place: each of those is
// then a beginning of its new text. A shortage of memory before the maze is made touches no
// file; `make` must need none. The failures are written to the error stream as the options say.
// The old files are removed on a thread of their own, which is handed to `cleanup` for the
// caller to join before the next pass, or, with `cleanup` null, joined before this returns.
RenderResult renderMazeMadeMeanwhile(const TextSource& source, const OutputOptions& options,
                                     ConsoleEncoding encoding, const PassWriting& writing,
                                     std::vector<std::uint8_t>* spare,
                                     const std::function<void()>& make, std::thread* cleanup);
