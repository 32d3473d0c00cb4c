#pragma once

#include <cstddef>
#include <functional>

#include "output/output_buffer.h"
#include "output/output_options.h"

// The files every pass writes, in the folder the options name: Maze.txt and Ans.txt, and with
// --svg Maze.svg and Ans.svg.
extern const char mazeFileName[];
extern const char answerFileName[];
extern const char* const passFileNames[4];

// Takes the options; returns how many of passFileNames a pass writes.
std::size_t passFileCount(const OutputOptions& options);

// The files of one pass, handled as one unit: opened and locked all before any is emptied, so
// that a failure keeps an earlier maze, and closed together.
struct PassFiles {
  Output* outputs[4] = {};  // In the order of passFileNames; their `file`s are set here.
  std::size_t count = 0;
};

// Takes the options and the outputs to open them for (as many as passFileCount); opens their
// files in turn, keeping what they hold, stopping at the first that cannot be opened. Returns
// whether all were. Throws std::bad_alloc, before any file is opened, when there is no memory
// for the names.
bool openPassFiles(const OutputOptions& options, PassFiles& files);

// Takes the files as openPassFiles left them, whether all were opened, and what to do
// meanwhile; empties them all, stopping at the first that cannot be emptied, on a thread of
// its own beside `meanwhile` (which may throw; the files are then closed and it is thrown on),
// or before it where no thread can be had: emptying waits for what an earlier pass wrote to
// reach the disk. Returns whether all were opened and emptied.
bool emptyPassFilesMeanwhile(const PassFiles& files, bool opened,
                             const std::function<void()>& meanwhile);

// Takes the files; closes those that are open. Returns whether every flush and close went
// through: a close can report what a write did not.
bool closePassFiles(const PassFiles& files);
