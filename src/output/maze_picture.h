#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "maze/grid.h"
#include "output/glyph_number.h"
#include "output/maze_ticket.h"
#include "output/output_buffer.h"
#include "output/output_options.h"

// The pictures that `maze --svg` writes beside the text files, Maze.svg and Ans.svg, made to be
// printed: a page of the paper asked for, its printable part filled, with the title (--title)
// and on the maze's the line for a name (--name-line) at its top, the maze centred under them
// with a margin of two cells (more where cells are small, for the arrows), arrows of at least
// 3 mm at the entrance and the exit, and a line under it that names its size, its seed and its
// sheet, "Answer" first on the answer's. The maze's cells are squares of one unit, walls black
// on white, filled or (--walls thin) lines a tenth of a cell wide through their middles; in
// Ans.svg the route is a red line along the middle of its cells, narrower than a cell, so that a
// black-and-white print still tells it from the walls. Each line's walls, and its route, are one
// path each, written line after line as the text is. The PDFs (maze_pdf.h) draw the same page,
// or several mazes to a page in a grid of such boxes.

extern const char mazePictureName[];
extern const char answerPictureName[];

// What a page sets above its mazes: the title, by its width in units of its letters' size (0
// for none), and the line for a name and a date.
struct PageHeads {
  double titleEms = 0;
  bool nameLine = false;
};

// The line for a name and a date, in ASCII.
extern const char nameLineText[];

// Where a page puts its mazes, in cells of a maze from the first maze's top left corner, y
// downwards: a grid of them, rows of columns, each maze in a box of the same size, with its own
// margins, arrows and caption, under the page's heads.
struct PageLayout {
  double widthMm = 0;  // The printable part of the paper, within its margins.
  double heightMm = 0;
  double marginMm = 0;  // Those margins, on every side.
  double cellMm = 0;    // A cell's side.
  // The printable part, in cells: its left and top edges, and its width and height.
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  // The grid of mazes, and how far one maze's box stands from the one before it, in cells.
  unsigned columns = 1;
  unsigned rows = 1;
  double boxWidth = 0;
  double boxHeight = 0;
  double arrow = 0;  // An arrow's width and length, in cells; it stands half of that off the maze.
  // A thin wall's width, in cells: a tenth, but 0.25 mm where that is at most a third.
  double thinWall = 0;
  // The line under the maze: its letters' size at the most, and where it stands.
  double captionSize = 0;
  double captionY = 0;
  // The heads, centred over the printable part: their letters' size (0 for none) and baselines.
  double titleSize = 0;
  double titleY = 0;
  double nameSize = 0;
  double nameY = 0;
};

// Takes a size, the paper, how the page is to stand, its heads and how many mazes share it;
// returns where the page puts them, in the grid that gives the largest cells, with the paper
// upright (portrait) or on its side (landscape) as asked, or else whichever gives the larger
// cells, upright where both give the same. Its cells are not positive where the paper has no
// room for them.
PageLayout pageLayout(std::int32_t width, std::int32_t height, const Paper& paper,
                      Orientation orientation, const PageHeads& heads = {}, unsigned mazes = 1);

// Takes a page's layout and a line under a maze, in UTF-8, which the pages can show; returns its
// letters' size in cells: the layout's, or smaller where the line is wider than the maze's box.
double captionSizeOf(const PageLayout& page, const std::string& caption);

// Takes the options and whether the page shows the route; returns the heads its pages set.
PageHeads pageHeadsOf(const OutputOptions& options, bool route);

// Takes a size, the maze's ticket, the run's sheets (0 without --count) and whether the page
// shows the route; returns the line under the maze, in UTF-8: "21 x 15", with " · seed 1234"
// when there is a seed and " · 3/30" with --count's sheets, after "Answer · " on the answer's.
std::string captionOf(std::int32_t width, std::int32_t height, const MazeTicket& maze,
                      unsigned sheets, bool route = false);

// Takes whether the picture shows the route, the options, the maze's size, the line under it
// and its output; starts the picture. Returns false when a write failed.
bool startPicture(bool route, const OutputOptions& options, MazeSize size,
                  const std::string& caption, Output& output);

// Takes a line's glyph numbers, those of the line above (null for the first line), the width,
// its y, how walls are drawn and both pictures' outputs; draws the line in both, and in Ans.svg
// the route's way up from it. Returns false when a write failed.
bool drawPictureLines(const GlyphNumber* cells, const GlyphNumber* above, std::size_t width,
                      std::size_t y, Walls walls, Output& maze, Output& answer);

// Takes a picture's output; ends the picture. Returns false when a write failed.
bool endPicture(Output& output);

// Takes a size, whether the picture shows the route, how walls are drawn and the bytes of the
// title; returns the most bytes its picture can take, saturating at UINT64_MAX.
std::uint64_t pictureBytesAtMost(std::int32_t width, std::int32_t height, bool route, Walls walls,
                                 std::size_t titleBytes);
