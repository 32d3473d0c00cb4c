#pragma once

#include <cstddef>
#include <string>

#include "output/output_options.h"
#include "output/outputs.h"

// The files every pass writes, in the folder the options name: those of every output asked for
// (outputs.h), in its order, with --count numbered as "Maze-03.txt", but for the run's own,
// which with --count it writes once for all its passes.

// The names of the files of a pass, or of a run, in that order.
struct PassFileNames {
  std::string names[maxPassFiles];
  std::size_t count = 0;
};

// Takes the options, the maze's sheet (0 without --count) and whether the run holds its own files
// for the pass; returns the pass's files' names. Throws std::bad_alloc when there is no memory
// for them.
PassFileNames passFileNames(const OutputOptions& options, unsigned sheet, bool runHoldsPerRun);

// Takes a sheet's number and how many sheets a run makes; returns the number in its files'
// names, with as many digits as the sheets' count has, so that the names sort: "-03" of 30.
std::string sheetNumber(unsigned sheet, unsigned sheets);

// Takes the options; returns the names of the run's own files that they ask for, with --pdf
// Maze.pdf and Ans.pdf.
PassFileNames runFileNames(const OutputOptions& options);
