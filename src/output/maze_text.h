#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "maze/generator.h"
#include "maze/grid.h"
#include "output/maze_pdf.h"
#include "output/output_buffer.h"
#include "output/output_options.h"
#include "platform/console.h"

// The most lines of text made at a time, from a table of a byte a cell: 64 lines read a whole
// cache line of each column of a grid, and half of one of the carving's rooms.
constexpr std::size_t textBandLines = 64;

// The most threads that spell the text of one pass.
constexpr unsigned maxSpellers = 8;

// Where a pass's text is read from: a maze grid and its answer grid, or, without them, the rooms
// a carving kept (see generateMaze) with the route marked in them (see markCarvedRoute).
struct TextSource {
  MazeGrid mazeGrid = nullptr;
  MazeGrid answerGrid = nullptr;
  const CarvedRooms* rooms = nullptr;
};

// Takes a size; returns the lines of text a band holds: textBandLines, or fewer where lines are
// so long that a band would take more than a few megabytes, at least one.
std::size_t bandLines(std::int32_t width, std::int32_t height);

// Takes a size, the options and the most threads to spell its text on; returns how many do:
// no more than there are bands, and with pages (--svg, --pdf) one, since they are drawn as the
// lines come, in order. At least 1.
unsigned spellersFor(std::int32_t width, std::int32_t height, const OutputOptions& options,
                     unsigned most);

// Takes a size and the options; returns the bytes of the blocks each thread spelling the text
// takes, saturating at UINT64_MAX: its band's glyph numbers, the band's text in each file, and
// a line's quads (0 when none are needed).
std::array<std::uint64_t, 4> spellerBlockBytes(std::int32_t width, std::int32_t height,
                                               const OutputOptions& options);

// Takes the options; returns the bytes of the buffers of the view and the pictures, which are
// the same at every size.
std::uint64_t fixedTextBytes(const OutputOptions& options);

// Takes a size; returns the bytes the view's quads take, a quarter of a byte a cell, saturating
// at UINT64_MAX.
std::uint64_t quadBytes(std::int32_t width, std::int32_t height);

// Takes the lines of a maze and of each band; returns the bands, the last one short.
constexpr std::size_t bandCount(std::size_t lines, std::size_t linesPerBand) {
  return (lines + linesPerBand - 1) / linesPerBand;
}

// Four cells' glyph numbers, two bits each, the first cell lowest.
using GlyphQuad = std::uint8_t;

// What the four cells of each quad spell in one text's glyphs.
struct QuadSpelling;

// One thread's part of the files: a band's glyph numbers (with --svg the line above it first),
// the band's text in each file, and a line's quads where the view keeps none.
struct Speller {
  std::vector<GlyphNumber> band;
  Output files[2];
  std::vector<GlyphQuad> lineQuads;
};

// The spellers, the view's quads by line, and the outputs, made before either file is opened,
// so that a shortage of memory touches no file.
struct TextBuffers {
  OutputOptions options;
  std::size_t bandLines = 0;
  std::vector<Speller> spellers;
  // With the view, every line's quads, one line after another: in ownQuads, or in bytes the
  // making of the maze gave over.
  std::vector<GlyphQuad> ownQuads;
  GlyphQuad* quads = nullptr;
  std::size_t quadsPerLine = 0;
  Output files[2];     // Maze.txt and Ans.txt, written from the spellers' buffers.
  Output pictures[2];  // Maze.svg and Ans.svg, with --svg.
  // Maze.pdf and Ans.pdf with --pdf: the pass's own, or the run's, which it adds a page to.
  PdfDocument ownDocuments[2];
  PdfDocument* documents[2] = {nullptr, nullptr};
  Output view;
  const QuadSpelling* viewSpelling = nullptr;
  // With --utf-8, the spellings of Maze.txt and Ans.txt, which are then spelled from the quads.
  const QuadSpelling* fileSpellings[2] = {nullptr, nullptr};
};

// Takes the options, the console's encoding, the most spellers, whether the view's quads are
// to be kept in bytes given later and the run's PDFs (null for the pass's own); returns buffers
// for the current size. Throws std::bad_alloc
// when there is no memory for them.
TextBuffers makeTextBuffers(const OutputOptions& options, ConsoleEncoding encoding,
                            unsigned spellers, bool quadsGiven, PdfDocument* runDocuments);

// Takes where the text is read from, the buffers, a speller and a band's number; reads the band
// and spells its lines into the speller's buffers of both files, keeps their quads where the
// view or the UTF-8 files want them and, with pages, draws the lines on them. Returns false when
// a write of the pictures failed. Needs no memory.
bool spellBand(const TextSource& source, TextBuffers& buffers, Speller& speller, std::size_t band);

// Takes the buffers; starts the pages of the pictures and the PDFs (the pass's own PDFs too).
// Returns false when a write of the pass's own pages failed.
bool startPages(TextBuffers& buffers);

// Takes the buffers after the last band; ends the pages, and writes out the pictures and the
// pass's own PDFs. Returns false when a write of the pass's own pages failed.
bool endPages(TextBuffers& buffers);

// Takes the buffers with the quads the files' bands kept; writes the view, stopping at a failed
// write, since nothing more of it can be shown. Returns whether all of it was written.
bool writeView(TextBuffers& buffers);
