#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "maze/grid.h"
#include "output/deflate_stream.h"
#include "output/glyph_number.h"
#include "output/output_buffer.h"
#include "output/output_options.h"

// Maze.pdf and Ans.pdf, with --pdf: the pictures' pages (see maze_picture.h) as a PDF 1.4 file,
// one maze a page or (--per-page, --answers-per-page) several, written as the lines come; a page
// set its heads once, and each of its mazes within q and Q, in the box the layout gives its
// place, with its own caption. The file is
//   the header; object 1 the catalog, 3 the font (DejaVu Sans in WinAnsiEncoding, see
//   page_font.h), 5 its descriptor and 6 the font itself, a subset embedded whole;
//   for the k-th page, from 0: object 7 + 3k the page, 8 + 3k its content stream (FlateDecode),
//   9 + 3k that stream's length, known once it is written;
//   object 2 the page tree, 4 the document information (the program, and with
//   SOURCE_DATE_EPOCH the creation date), the cross-reference table and the trailer.
// The content draws in the maze's cells, y downwards, through one transformation: integers for
// every corner, so that the same maze gives the same bytes on every machine.

extern const char mazeDocumentName[];
extern const char answerDocumentName[];

// One PDF being written: its output, how far into the file it has got, where each object
// begins, and the page's content on its way through the compressor.
struct PdfDocument {
  Output output;
  bool route = false;                  // Ans.pdf: the route drawn.
  std::uint64_t position = 0;          // The bytes put into the output so far.
  std::vector<std::uint64_t> offsets;  // By object number; 0 for none yet.
  unsigned pages = 0;                  // The pages ended.
  unsigned onPage = 0;                 // The mazes on the page begun, none when none is.
  std::vector<char> content;           // The page's content, before it is compressed.
  std::size_t contentUsed = 0;
  std::uint64_t streamStart = 0;
  char thinWalls[32] = {};  // What sets the page's pen for thin walls: "0 G .1 w\n".
  DeflateStream stream;
  WriteOutcome written;
};

// Takes a document, whether it shows the route and the run's options; makes its buffers and its
// compressor, for the pages the options give it. Throws std::bad_alloc when there is no memory
// for them.
void makePdfDocument(PdfDocument& document, bool route, const OutputOptions& options);

// Takes a document whose output's file is open; writes its header. Returns false when a write
// failed.
bool startPdf(PdfDocument& document);

// Takes a document, the options of the maze and its size; starts the maze in the next place of
// the page begun, or on a new page with its heads. Returns false when a write failed.
bool startPdfMaze(PdfDocument& document, const OutputOptions& options, MazeSize size);

// Takes a line's glyph numbers, those of the line above (null for the first line), the width, its
// y, how walls are drawn and the documents (Maze.pdf and Ans.pdf, either null for none); draws
// the line in both, and in Ans.pdf the route's way up from it.
void drawPdfLines(const GlyphNumber* cells, const GlyphNumber* above, std::size_t width,
                  std::size_t y, Walls walls, PdfDocument* maze, PdfDocument* answer);

// Takes a document, the options of its page, the maze's size and the line under it, in UTF-8,
// which the pages can show; ends the maze with that line, and the page when it is full. Returns
// false when a write failed, on this page or before.
bool endPdfMaze(PdfDocument& document, const OutputOptions& options, MazeSize maze,
                const std::string& caption);

// Takes a document; ends the page begun, if any, and the file, and writes out what it holds.
// Returns false when a write failed.
bool endPdf(PdfDocument& document);

// Takes a size, whether the route is drawn, how walls are drawn, the mazes, the pages they are
// on and the bytes of the title; returns the most bytes the document takes, saturating at
// UINT64_MAX.
std::uint64_t pdfBytesAtMost(std::int32_t width, std::int32_t height, bool route, Walls walls,
                             unsigned mazes, unsigned pages, std::size_t titleBytes);

// Takes the most pages; returns the bytes a document's buffers and compressor take.
std::uint64_t pdfMemoryBytes(unsigned pages);
