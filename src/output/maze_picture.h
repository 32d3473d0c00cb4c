#pragma once

#include <cstddef>
#include <cstdint>

#include "output/glyph_number.h"
#include "output/output_buffer.h"
#include "output/output_options.h"

// The pictures that `maze --svg` writes beside the text files, Maze.svg and Ans.svg, made to be
// printed: a page of the paper asked for, its printable part filled, the maze centred on it
// with a margin of two cells, and arrows at the entrance and the exit. The maze's cells are
// squares of one unit, walls black on white; in Ans.svg the route is a red line along the
// middle of its cells, narrower than a cell, so that a black-and-white print still tells it
// from the walls. Each line's walls, and its route, are one path each, written line after line
// as the text is.

extern const char mazePictureName[];
extern const char answerPictureName[];

// The colour of the route in Ans.svg.
extern const char routeColour[];

// Takes whether the picture shows the route, the paper and its output; starts the picture for
// the current size. Returns false when a write failed.
bool startPicture(bool route, Paper paper, Output& output);

// Takes a line's glyph numbers, those of the line above (null for the first line), its y and
// both pictures' outputs; draws the line in both, and in Ans.svg the route's way up from it.
// Returns false when a write failed.
bool drawPictureLines(const GlyphNumber* cells, const GlyphNumber* above, std::size_t y,
                      Output& maze, Output& answer);

// Takes a picture's output; ends the picture. Returns false when a write failed.
bool endPicture(Output& output);

// Takes a size and whether the picture shows the route; returns the most bytes its picture can
// take, saturating at UINT64_MAX.
std::uint64_t pictureBytesAtMost(std::int32_t width, std::int32_t height, bool route);
