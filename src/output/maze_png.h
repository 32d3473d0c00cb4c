#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "output/deflate_stream.h"
#include "output/glyph_number.h"
#include "output/output_buffer.h"
#include "output/output_options.h"

// Maze.png and Ans.png, with --png: the maze itself, each cell a square of --cell-pixels pixels,
// walls black and open cells white, and in Ans.png the route's cells the pictures' red. The file
// is
//   the signature;
//   IHDR: the maze's width and height times the cell's pixels, indexed colour of 1 bit a pixel
//   for Maze.png and 2 for Ans.png, no interlace;
//   PLTE: black, white, and in Ans.png the red, so that a pixel's index is its glyph number;
//   IDAT chunks, each what one output buffer holds, of one zlib stream of the pixel rows, each
//   row led by its filter: none for the first row of a line of cells, Up for the rows that
//   repeat it, which are then all zeros;
//   IEND.
// Nothing in it depends on the machine or the time: the same maze gives the same bytes anywhere.

extern const char mazeImageName[];
extern const char answerImageName[];

// One image being written: its output, a row of pixels and the row that repeats it, and the
// rows on their way through the compressor into the IDAT chunk that the output's buffer fills.
struct PngImage {
  Output output;
  bool route = false;  // Ans.png: 2 bits a pixel, the route red.
  unsigned cellPixels = defaultCellPixels;
  std::vector<std::uint8_t> row;     // Its filter byte, then its pixels.
  std::vector<std::uint8_t> repeat;  // Filter Up, then zeros.
  std::size_t chunkStart = 0;        // Where in the output's buffer the open IDAT chunk begins.
  DeflateStream stream;
  WriteOutcome written;
};

// Takes an image, whether it shows the route, the maze's width and the cell's pixels; makes its
// buffers and its compressor. Throws std::bad_alloc when there is no memory for them.
void makePngImage(PngImage& image, bool route, std::int32_t width, unsigned cellPixels);

// Takes an image whose output's file is open and the maze's size; writes the header chunks and
// opens the first IDAT chunk. Returns false when a write failed.
bool startPng(PngImage& image, std::int32_t width, std::int32_t height);

// Takes an image, a line's glyph numbers and the width; adds the line's rows of pixels. Returns
// false when a write failed, on this line or before. Needs no memory.
bool drawPngLine(PngImage& image, const GlyphNumber* cells, std::size_t width);

// Takes an image after its last line; ends the stream and the file and writes out what it holds.
// Returns false when a write failed, here or before.
bool endPng(PngImage& image);

// Takes a line's glyph numbers, the width, whether the route shows (2 bits a pixel, else 1) and
// the cell's pixels; writes its pixels, packed from the highest bit of each byte on, into
// `pixels`, which has room for them. A cell's run of equal pixels goes in at up to 32 bits at a
// time: the fast path.
void packPngRow(const GlyphNumber* cells, std::size_t width, bool route, unsigned cellPixels,
                std::uint8_t* pixels);

// The same, a pixel at a time: the plain reference.
void packPngRowPlain(const GlyphNumber* cells, std::size_t width, bool route, unsigned cellPixels,
                     std::uint8_t* pixels);

// Takes the maze's width, whether the route shows and the cell's pixels; returns the bytes of a
// row of pixels, its filter byte not counted, saturating at UINT64_MAX.
std::uint64_t pngRowBytes(std::int32_t width, bool route, unsigned cellPixels);

// Takes a size, whether the route shows and the cell's pixels; returns the most bytes the image
// takes: UINT64_MAX when a side in pixels is more than PNG allows, 2^31 - 1.
std::uint64_t pngBytesAtMost(std::int32_t width, std::int32_t height, bool route,
                             unsigned cellPixels);

// Takes the maze's width, whether the route shows and the cell's pixels; returns the bytes an
// image's buffers and compressor take.
std::uint64_t pngMemoryBytes(std::int32_t width, bool route, unsigned cellPixels);
