#pragma once

#include "output/maze_pdf.h"
#include "output/output_options.h"
#include "pass/pass_files.h"

// What a run of --count holds from its first maze to its last: its folder, and with --pdf the
// PDFs, open, a page added by each maze.
struct RunFiles {
  PdfDocument documents[2];
  PassFiles files;  // The PDFs, holding the folder; else only the hold.
};

// Takes the options (with the count of mazes), whether the PDFs may be replaced (else they are
// written in place), the run's files and where to say why they could not be had; holds the
// folder and with --pdf opens the PDFs new and starts them. Returns false, why in `fault`, when the
// folder is held or a PDF cannot be opened. Throws std::bad_alloc, before any file is touched,
// when there is no memory for the PDFs.
bool openRunFiles(const OutputOptions& options, bool replace, RunFiles& run, FileFault& fault);

// Takes the run's files; lets them go, the old PDFs kept as they were.
void abandonRunFiles(RunFiles& run);

// Takes the run's files after one of its mazes; returns whether every write to them went
// through, and else notes in `fault` which failed and lets them go, the old PDFs kept.
bool runFilesWritten(RunFiles& run, FileFault& fault);

// Takes the run's files after its last maze; ends the PDFs and puts them in place, and lets the
// folder go. Returns whether they came out whole, and else notes why in `fault`.
bool finishRunFiles(RunFiles& run, FileFault& fault);
