#pragma once

#include <string>

// The paper the pictures are sized for: portrait, the maze centred within the printer's margins.
enum class Paper { A4, Letter };

// How the pictures draw walls: cells filled black, or lines through their centres that print
// light.
enum class Walls { Solid, Thin };

// The side of a cell of the images in pixels that --cell-pixels takes, and its default.
constexpr unsigned minCellPixels = 1;
constexpr unsigned maxCellPixels = 64;
constexpr unsigned defaultCellPixels = 8;

// What the user chose for every pass of a run, as the command line asks: one value for the run.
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
  // --count N: the run's N mazes, each a sheet of its own in files numbered by it; 0 for one
  // maze, in files without numbers.
  unsigned count = 0;
};

// Takes the options; returns how many mazes the run makes: its sheets with --count, else one.
inline unsigned mazesOf(const OutputOptions& options) {
  return options.count > 0 ? options.count : 1;
}
