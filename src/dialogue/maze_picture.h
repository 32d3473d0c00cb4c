#pragma once

#include <cstddef>
#include <cstdint>

#include "dialogue/output_buffer.h"

// The pictures that `maze --svg` writes beside the text files, Maze.svg and Ans.svg: the maze's
// cells as squares of one unit in a viewBox of the maze's size, walls black on white, the
// route red in Ans.svg. Each line's walls, and its route, are one path of runs, written line
// after line as the text is.

// What a cell shows, its glyph number: 0 a wall, 1 an open cell, 2 an open cell on the route.
using GlyphNumber = std::uint8_t;

extern const char mazePictureName[];
extern const char answerPictureName[];

// The colour of the route in Ans.svg.
extern const char routeColour[];

// Takes whether the picture shows the route and its output; starts the picture for the current
// size. Returns false when a write failed.
bool startPicture(bool route, Output& output);

// Takes a line's glyph numbers, its y and both pictures' outputs; draws the line in both.
// Returns false when a write failed.
bool drawPictureLines(const GlyphNumber* cells, std::size_t y, Output& maze, Output& answer);

// Takes a picture's output; ends the picture. Returns false when a write failed.
bool endPicture(Output& output);

// Takes a size and whether the picture shows the route; returns the most bytes its picture can
// take, saturating at UINT64_MAX.
std::uint64_t pictureBytesAtMost(std::int32_t width, std::int32_t height, bool route);
