#pragma once

// What a pass writes beside the view: one row for each output, a pair of files each, the maze's
// and the answer's, which the files' names, the pass, the memory check and the disk check all
// read; and the room of the pages, the outputs drawn band after band as the text is spelled.

#include <cstddef>
#include <cstdint>
#include <string>

#include "maze/grid.h"
#include "output/glyph_number.h"
#include "output/maze_pdf.h"
#include "output/maze_png.h"
#include "output/maze_ticket.h"
#include "output/output_buffer.h"
#include "output/output_options.h"

// The writers of the pages of one pass, each a pair, the maze's and the answer's.
struct PageWriters {
  Output pictures[2];  // Maze.svg and Ans.svg, with --svg.
  // Maze.pdf and Ans.pdf with --pdf: the pass's own, or the run's, which it adds a page to.
  PdfDocument ownDocuments[2];
  PdfDocument* documents[2] = {nullptr, nullptr};
  PngImage images[2];  // Maze.png and Ans.png, with --png.
  // The line under the maze in the pictures and the PDFs, in UTF-8: the maze's, the answer's.
  std::string captions[2];
};

// Which of an output's files a band is drawn on.
enum class PageFiles { Both, Maze, Answer };

// One output: its files, when it is asked for, what it takes, and for pages its writer.
struct OutputForm {
  const char* names[2];  // The maze's file and the answer's, before --count numbers them.
  // With --count, one pair for the whole run, each maze on a page or a share of one, rather
  // than a numbered pair a pass.
  bool perRun;
  // Takes the options; returns whether they ask for the output.
  bool (*asked)(const OutputOptions& options);
  // Takes a size, the options and whether the file shows the route; returns the most bytes the
  // file takes, the run's with perRun, saturating at UINT64_MAX.
  std::uint64_t (*bytesAtMost)(std::int32_t width, std::int32_t height,
                               const OutputOptions& options, bool route);
  // Takes a size and the options; returns the bytes the pair's writers take beyond the text's
  // spellers, which the memory check adds to the pass's fixed blocks.
  std::uint64_t (*writerBytes)(std::int32_t width, std::int32_t height,
                               const OutputOptions& options);
  // The writer of pages; all null for the text files, which the spellers write.
  // Takes the pages, the options, the size and the run's pair (null for the pass's own); makes
  // the pair's buffers. Throws std::bad_alloc when there is no memory for them.
  void (*make)(PageWriters& pages, const OutputOptions& options, std::int32_t width,
               PdfDocument* runPair);
  // Takes the pages and whether the file shows the route; returns the output it is written by.
  Output* (*output)(PageWriters& pages, bool route);
  // Takes the pages, their files open, the options and the size; starts the pair. Returns false
  // when a write of the pass's own failed.
  bool (*start)(PageWriters& pages, const OutputOptions& options, MazeSize size);
  // Whether each line is drawn with the one above it, which the text then reads first for each
  // band, spelling it on one thread, in order.
  bool linesAbove;
  // Whether the two files are drawn in turns of their own, so that two spellers draw a band on
  // them at once; else both in one turn.
  bool filesApart;
  // Takes the pages, the options, which of the files to draw on, a band's glyph numbers from its
  // first line (with linesAbove, the line above it before them where there is one), that line's
  // y, the band's lines and the width; draws them. Called for each band in turn, from any
  // thread. Returns false when a write failed. Needs no memory.
  bool (*drawBand)(PageWriters& pages, const OutputOptions& options, PageFiles files,
                   const GlyphNumber* band, std::size_t top, std::size_t lines, std::size_t width);
  // Takes the pages, the options and the size after the last band; ends the pair and writes out
  // what it holds. Returns false when a write of the pass's own failed.
  bool (*end)(PageWriters& pages, const OutputOptions& options, MazeSize size);
};

// Every output, in the order a pass opens its files: the text files first, the run's last.
constexpr std::size_t outputCount = 4;
extern const OutputForm outputForms[outputCount];

// The most files a pass writes.
constexpr std::size_t maxPassFiles = 2 * outputCount;

// Takes an output, the options and whether the run holds the perRun files for the pass; returns
// whether the pass itself writes the output's files.
bool passWrites(const OutputForm& form, const OutputOptions& options, bool runHoldsPerRun);

// Takes the options; returns whether they ask for pages: outputs of a writer of their own.
bool pagesAsked(const OutputOptions& options);

// Takes the options; returns whether a page asked for draws each line with the one above it.
bool drawsLinesAbove(const OutputOptions& options);

// Takes the options, the size, the maze's ticket and the run's pairs (null for the pass's own);
// makes the buffers of every page asked for and the lines under the maze. Throws std::bad_alloc
// when there is no memory for them.
void makePageWriters(PageWriters& pages, const OutputOptions& options, MazeSize size,
                     const MazeTicket& maze, PdfDocument* runPairs);

// Takes the pages, their files open, the options and the size; starts every page asked for.
// Returns false when a write of the pass's own failed.
bool startPages(PageWriters& pages, const OutputOptions& options, MazeSize size);

// Takes the pages, the options and the size after the last band; ends every page asked for and
// writes out what they hold. Returns false when a write of the pass's own failed.
bool endPages(PageWriters& pages, const OutputOptions& options, MazeSize size);
