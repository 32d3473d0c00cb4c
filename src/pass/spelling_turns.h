#pragma once

#include "maze/progress.h"
#include "output/maze_text.h"
#include "output/outputs.h"

// Takes where the text is read from, the buffers, the pages with the files open and who is told
// how far the files have got; writes both text files whole, and the pages asked for, keeping the
// view's quads, on this thread and on one more for each further speller that can be started.
// Each speller takes the next band and writes it to each file in its turn, after the band before
// it. Returns false when a write failed: they are written on regardless, so that the others come
// out whole.
bool writeFiles(const TextSource& source, TextBuffers& buffers, PageWriters& pages,
                const ProgressHook& progress);
