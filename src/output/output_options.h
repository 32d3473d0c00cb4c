#pragma once

#include <cstdint>
#include <string>

// The paper the pictures are sized for, its sides in micrometres, so that a size given in
// millimetres or inches to a thousandth is held exactly; the maze is centred on it within the
// printer's margins.
struct Paper {
  std::uint32_t widthUm = 210000;
  std::uint32_t heightUm = 297000;
};

// The sides --paper takes, in micrometres.
constexpr std::uint32_t minPaperUm = 50000;
constexpr std::uint32_t maxPaperUm = 1200000;

// The papers --paper knows by name, and their sides.
struct NamedPaper {
  const char* name;
  Paper paper;
};
constexpr NamedPaper namedPapers[] = {
    {"a3", {297000, 420000}},     {"a4", {210000, 297000}},    {"a5", {148000, 210000}},
    {"letter", {215900, 279400}}, {"legal", {215900, 355600}},
};

// How a page stands: the way that gives the larger cells, or as asked.
enum class Orientation { Best, Portrait, Landscape };

// How the pictures draw walls: cells filled black, or lines through their centres that print
// light.
enum class Walls { Solid, Thin };

// The side of a cell of the images in pixels that --cell-pixels takes, and its default.
constexpr unsigned minCellPixels = 1;
constexpr unsigned maxCellPixels = 64;
constexpr unsigned defaultCellPixels = 8;

// The most mazes --per-page and --answers-per-page put on one page of the PDFs.
constexpr unsigned maxMazesOnPage = 16;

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
  Paper paper;            // --paper: A4 by default.
  Orientation orientation = Orientation::Best;  // --orientation.
  Walls walls = Walls::Solid;
  std::string title;      // --title: over the mazes of every page, in UTF-8; "" for none.
  bool nameLine = false;  // --name-line: a line for the pupil's name and the date on the maze's.
  unsigned perPage = 1;   // --per-page N: the mazes on each page of Maze.pdf.
  unsigned answersPerPage = 1;  // --answers-per-page N: the answers on each page of Ans.pdf.
  // --count N: the run's N mazes, each a sheet of its own in files numbered by it; 0 for one
  // maze, in files without numbers.
  unsigned count = 0;
};

// Takes the options; returns how many mazes the run makes: its sheets with --count, else one.
inline unsigned mazesOf(const OutputOptions& options) {
  return options.count > 0 ? options.count : 1;
}

// Takes the options and whether the pages show the route; returns how many mazes share each page
// of that PDF: as many as asked, but no more than the run makes.
inline unsigned mazesOnPage(const OutputOptions& options, bool route) {
  const unsigned asked = route ? options.answersPerPage : options.perPage;
  return asked < mazesOf(options) ? asked : mazesOf(options);
}

// Takes the options and whether the pages show the route; returns the pages of that PDF.
inline unsigned pagesOf(const OutputOptions& options, bool route) {
  const unsigned shared = mazesOnPage(options, route);
  return (mazesOf(options) + shared - 1) / shared;
}
