#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "maze/generator.h"
#include "maze/grid.h"
#include "output/glyph_number.h"
#include "output/output_buffer.h"
#include "output/output_options.h"
#include "platform/console.h"

extern const char mazeFileName[];
extern const char answerFileName[];

// Takes a size; returns the bytes of one of its text files, saturating at UINT64_MAX.
std::uint64_t textFileBytes(std::int32_t width, std::int32_t height);

// Takes a size; returns the most bytes its view takes, saturating at UINT64_MAX.
std::uint64_t viewBytes(std::int32_t width, std::int32_t height);

// The bytes a glyph of the text files takes: two in code page 932, three in UTF-8 (--utf-8).
constexpr std::size_t fileGlyphBytes(const OutputOptions& options) {
  return options.utf8Files ? 3 : 2;
}

// The bytes past the end of what it spells that a spelling may store: its last 16-byte store.
constexpr std::size_t spellingOverrun = 16;

// Cells spelled out into the view's and the pictures' buffers before they are written out: large
// writes from buffers that stay in the cache. A line end, at most 2 bytes, takes a cell's place,
// and each buffer has one place more, for the line end after a line that filled it.
constexpr std::size_t chunkCells = std::size_t{1} << 16U;

// The buffers of the view, for its longest glyphs, and of each picture, the same at every size.
constexpr std::uint64_t viewBufferBytes = 3 * (chunkCells + 1) + spellingOverrun;
constexpr std::uint64_t pictureBufferBytes = 2 * (chunkCells + 1) + spellingOverrun;

// How a pass's text is spelled, as the memory check planned it: in bands of lines, on threads
// that each make the same blocks, their sizes in bytes.
struct TextPlan {
  std::size_t bandLines = 1;
  // With SVG or PDF pages, each band's glyph numbers have the line above it first, for the lines'
  // ways up.
  std::size_t aboveLines = 0;
  unsigned spellers = 1;
  std::uint64_t bandBytes = 0;      // A band's glyph numbers, the line above too where asked.
  std::uint64_t fileBytes = 0;      // A band's text in one file, line ends and overrun included.
  std::uint64_t lineQuadBytes = 0;  // A line's quads, where UTF-8 files need them and no view
                                    // keeps them; else 0.
  std::uint64_t quadBytes = 0;      // The view's quads, a quarter of a byte a cell; 0 without it.
};

// Where a pass's text is read from: the maze's size, and a maze grid and its answer grid of that
// size, or, without them, the rooms a carving kept (see generateMaze) with the route marked in
// them (see markCarvedRoute).
struct TextSource {
  MazeSize size;
  MazeGrid mazeGrid = nullptr;
  MazeGrid answerGrid = nullptr;
  const CarvedRooms* rooms = nullptr;
};

// Takes a carving's rooms with the route marked; returns them as a text's source, of their size.
inline TextSource carvedSource(const CarvedRooms& rooms) {
  return {rooms.size, nullptr, nullptr, &rooms};
}

// Takes a size and grids of it; returns them as a text's source.
inline TextSource gridSource(MazeSize size, MazeGrid mazeGrid, MazeGrid answerGrid) {
  return {size, mazeGrid, answerGrid, nullptr};
}

// Takes the lines of a maze and of each band; returns the bands, the last one short.
constexpr std::size_t bandCount(std::size_t lines, std::size_t linesPerBand) {
  return (lines + linesPerBand - 1) / linesPerBand;
}

// Four cells' glyph numbers, two bits each, the first cell lowest.
using GlyphQuad = std::uint8_t;

// What the four cells of each quad spell in one text's glyphs.
struct QuadSpelling;

// One thread's part of the files: a band's glyph numbers (the line above it first where asked),
// the band's text in each file, and a line's quads where the view keeps none.
struct Speller {
  std::vector<GlyphNumber> band;
  Output files[2];
  std::vector<GlyphQuad> lineQuads;
};

// The spellers, the view's quads by line, and the outputs, made before either file is opened,
// so that a shortage of memory touches no file.
struct TextBuffers {
  MazeSize size;
  OutputOptions options;
  // Every cell spelled by itself, with no word or vector tricks: the grids' text, the reference
  // that the fast spelling of the carving's text is tested against.
  bool plain = false;
  std::size_t bandLines = 0;
  std::size_t aboveLines = 0;
  std::vector<Speller> spellers;
  // With the view, every line's quads, one line after another: in ownQuads, or in bytes the
  // making of the maze gave over.
  std::vector<GlyphQuad> ownQuads;
  GlyphQuad* quads = nullptr;
  std::size_t quadsPerLine = 0;
  Output files[2];  // Maze.txt and Ans.txt, written from the spellers' buffers.
  Output view;
  const QuadSpelling* viewSpelling = nullptr;
  // With --utf-8, the spellings of Maze.txt and Ans.txt, which are then spelled from the quads.
  const QuadSpelling* fileSpellings[2] = {nullptr, nullptr};
};

// Takes where the text is to be read from, the options, the console's encoding, the plan of the
// text and whether the view's quads are to be kept in bytes given later; returns buffers for the
// source's size, a speller's for each of the plan's threads, to be spelled plainly when the text
// is read from grids. Throws std::bad_alloc when there is no memory for them.
TextBuffers makeTextBuffers(const TextSource& source, const OutputOptions& options,
                            ConsoleEncoding encoding, const TextPlan& plan, bool quadsGiven);

// Takes where the text is read from, the buffers, a speller and a band's number; reads the band
// into the speller's glyph numbers (with the line above it first where the plan asks for it),
// spells its lines into the speller's buffers of both files and keeps their quads where the view
// or the UTF-8 files want them. Returns the band's first line and its lines. Needs no memory.
struct BandLines {
  std::size_t top;
  std::size_t lines;
};
BandLines spellBand(const TextSource& source, TextBuffers& buffers, Speller& speller,
                    std::size_t band);

// Takes the buffers with the quads the files' bands kept; writes the view, stopping at a failed
// write, since nothing more of it can be shown. Returns whether all of it was written.
bool writeView(TextBuffers& buffers);
