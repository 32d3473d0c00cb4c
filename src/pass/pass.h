#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "maze/grid.h"
#include "maze/progress.h"
#include "memory/pass_memory.h"
#include "output/maze_pdf.h"
#include "output/maze_text.h"
#include "output/maze_ticket.h"
#include "output/output_options.h"
#include "pass/pass_files.h"
#include "platform/console.h"
#include "platform/seed.h"
#include "platform/threads.h"

// A pass: the maze carved, its route marked, its text spelled on several threads and written to
// its files, which are put in place only when all are whole, and then the maze shown.

// How a pass's files came out: with NotShown, whole, but the view could not be written whole.
enum class RenderResult { Written, NotOpened, NotWritten, NotShown };

// What a run lends each of its passes: with --count, its Maze.pdf and Ans.pdf (two), open, which
// the pass adds its page to (null for the pass's own with --pdf), and whether it holds the folder
// for all its passes; who is told how far a pass has got; and, for a pass that is only measured,
// where the bytes of its files go, in their names' order (null for a pass that writes them).
struct PassRun {
  PdfDocument* documents = nullptr;
  bool folderHeld = false;
  ProgressHook progress;
  std::uint64_t* measured = nullptr;
};

// Takes the size, the maze's ticket, the options, the memory check's plan, what the run lends
// it, where the start rooms' seeds come from when the ticket gives the maze no seed, and where to
// hand the thread that removes the old files (null to wait for it here); makes, solves and shows
// one maze of the size, with a seed as `--seed` makes it alone. Makes every buffer first,
// opens the files (the old ones stay as they are), carves the maze meanwhile, spells it and puts
// the files in place once all are whole; a stop or a failure before then keeps the old files, but
// for those that can only be written in place, each of which is then a beginning of its new
// text. Returns how the files came out, with why in `fault` when they did not, or nothing when
// memory ran out on the way, before any file was touched. Says nothing: the caller words it.
std::optional<RenderResult> runPass(MazeSize size, const MazeTicket& maze,
                                    const OutputOptions& options, const PassPlan& plan,
                                    const PassRun& run, StartRoomSeeds& systemSeeds,
                                    Thread* cleanup, FileFault& fault);

// Takes the size, the maze grid and the answer grid of a finished pass; writes the maze to
// "Maze.txt",
// the maze with its route to "Ans.txt" (both code page 932, with the platform's line end) and
// the latter to the console in its own encoding. Both files keep what they held until both are
// written whole; when either cannot be opened it shows no maze. Returns how the files came out.
// Throws std::bad_alloc, before either file is touched, when there is no memory for its buffers.
RenderResult renderMaze(MazeSize size, MazeGrid mazeGrid, MazeGrid answerGrid);

// The same, with what to write and show as the options ask, the console's encoding given
// rather than asked of the system, whether what goes to files is to be written behind (see
// platform/files.h) and where to say why the files did not come out (null for nowhere). Spells
// on this thread alone: the plain reference of a pass.
RenderResult renderMaze(MazeSize size, MazeGrid mazeGrid, MazeGrid answerGrid,
                        const OutputOptions& options, ConsoleEncoding encoding,
                        bool writeBehind = false, FileFault* fault = nullptr);

// The same, with the maze made meanwhile: takes where the text is to be read from once it is
// made, the maze's ticket, the options, the encoding, the plan, what the run lends it, bytes whose
// capacity may keep the view's quads once the maze is made (or null), and what makes the maze.
// Makes the buffers, opens the files (the old ones stay as they are) and has the maze made; then
// spells it in bands on as many threads as it asks for and can start (this one at least), each band
// written to the files in its turn, and puts the files in place once all are whole. A shortage of
// memory before the maze is made touches no file; `make` must need none. The old files are removed
// on a thread of their own, which is handed to `cleanup` for the caller to join before the next
// pass, or, with `cleanup` null, joined before this returns. Why the files did not come out goes in
// `fault`.
RenderResult renderMazeMadeMeanwhile(const TextSource& source, const MazeTicket& maze,
                                     const OutputOptions& options, ConsoleEncoding encoding,
                                     const PassPlan& plan, const PassRun& run,
                                     std::vector<std::uint8_t>* spare,
                                     const std::function<void()>& make, Thread* cleanup,
                                     FileFault& fault);
