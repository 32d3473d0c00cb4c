#pragma once

#include <string>

#include "maze/progress.h"

// The paper the pictures are sized for: portrait, the maze centred within the printer's margins.
enum class Paper { A4, Letter };

// What every pass writes and shows, as the command line asks.
struct OutputOptions {
  std::string folder;      // -C DIR: where the files go; "" for the current folder.
  bool pictures = false;   // --svg: Maze.svg and Ans.svg beside the text files.
  bool view = true;        // Not with --quiet: the maze shown on the console.
  bool utf8Files = false;  // --utf-8: the text files in UTF-8, with the view's glyphs.
  Paper paper = Paper::A4;
  ProgressHook progress = nullptr;  // Told how far a long pass has got; null for no one.
  // The one maze of a size given on the command line: a file that cannot be opened or written
  // is named in one line, as GNU programs do, rather than in the dialogue's words.
  bool namedFaults = false;
};
