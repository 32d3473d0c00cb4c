#pragma once

#include <cstddef>
#include <string>

#include "output/output_options.h"

// The files every pass writes, in the folder the options name: Maze.txt and Ans.txt, and with
// --svg Maze.svg and Ans.svg, with --count numbered as "Maze-03.txt"; and with --pdf Maze.pdf
// and Ans.pdf, which with --count are the run's.
extern const char mazeFileName[];
extern const char answerFileName[];

// The most files a pass writes.
constexpr std::size_t maxPassFiles = 6;

// The names of the files of a pass, or of a run, in that order.
struct PassFileNames {
  std::string names[maxPassFiles];
  std::size_t count = 0;
};

// Takes the options and whether the pass writes the PDFs itself; returns its files' names.
// Throws std::bad_alloc when there is no memory for them.
PassFileNames passFileNames(const OutputOptions& options, bool documents);

// Takes a sheet's number and how many sheets a run makes; returns the number in its files'
// names, with as many digits as the sheets' count has, so that the names sort: "-03" of 30.
std::string sheetNumber(unsigned sheet, unsigned sheets);

// Returns the names of the PDFs, Maze.pdf and Ans.pdf.
PassFileNames documentNames();
