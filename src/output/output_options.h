#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "maze/progress.h"

// The paper the pictures are sized for: portrait, the maze centred within the printer's margins.
enum class Paper { A4, Letter };

// How the pictures draw walls: cells filled black, or lines through their centres that print
// light.
enum class Walls { Solid, Thin };

// The side of a cell of the images in pixels that --cell-pixels takes, and its default.
constexpr unsigned minCellPixels = 1;
constexpr unsigned maxCellPixels = 64;
constexpr unsigned defaultCellPixels = 8;

// What every pass writes and shows, as the command line asks.
struct OutputOptions {
  std::string folder;      // -C DIR: where the files go; "" for the current folder.
  bool pictures = false;   // --svg: Maze.svg and Ans.svg beside the text files.
  bool view = true;        // Not with --quiet: the maze shown on the console.
  bool utf8Files = false;  // --utf-8: the text files in UTF-8, with the view's glyphs.
  bool pdf = false;        // --pdf: Maze.pdf and Ans.pdf too.
  bool png = false;        // --png: Maze.png and Ans.png too.
  unsigned cellPixels =
      defaultCellPixels;  // --cell-pixels K: a cell of the images, K pixels square.
  Paper paper = Paper::A4;
  Walls walls = Walls::Solid;
  ProgressHook progress;  // Told how far a long pass has got; no one by default.
  // The maze's seed, shown under each picture with its sheet's number among the sheets when
  // --count makes them (0 and 0 otherwise), and with --count the number in its files' names, as
  // "-03".
  std::optional<std::uint64_t> seed;
  unsigned sheet = 0;
  unsigned sheets = 0;
  std::string fileNumber;
};

// Takes the options; returns how many mazes the run makes: its sheets with --count, else one.
inline unsigned mazesOf(const OutputOptions& options) {
  return options.sheets > 0 ? options.sheets : 1;
}
