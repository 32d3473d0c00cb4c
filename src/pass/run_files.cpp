/*
 * Holds a run's folder, and with `options.pdf` its two PDFs, from openRunFiles until
 * finishRunFiles or abandonRunFiles. `files.count` tells the two cases apart: it stays 0 when only
 * the folder is held. When runFilesWritten returns false, it has already abandoned the files.
 */
#include "pass/run_files.h"

#include <cerrno>
#include <cstddef>

#include "output/file_names.h"
#include "output/maze_text.h"
#include "output/output_buffer.h"
#include "platform/files.h"

bool openRunFiles(const OutputOptions& options, bool replace, RunFiles& run, FileFault& fault) {
  if (!options.pdf) {
    if (holdFolder(options.folder, run.files.hold)) {
      return true;
    }
    fault = {FileFaultKind::Held, pathIn(options.folder, mazeFileName), EBUSY};
    return false;
  }
  for (std::size_t i = 0; i < 2; ++i) {
    makePdfDocument(run.documents[i], i == 1, options);
    // Set before openPassFiles, which stores each opened file through these pointers.
    run.files.outputs[i] = &run.documents[i].output;
  }
  if (!openPassFiles(options.folder, runFileNames(options), replace, true, run.files, fault) ||
      !readyPassFiles(run.files, fault)) {
    return false;
  }
  for (PdfDocument& document : run.documents) {
    startPdf(document);
  }
  return true;
}

void abandonRunFiles(RunFiles& run) {
  if (run.files.count > 0) {
    abandonPassFiles(run.files);
  } else {
    releaseFolder(run.files.hold);
  }
}

bool runFilesWritten(RunFiles& run, FileFault& fault) {
  for (std::size_t i = 0; i < run.files.count; ++i) {
    const Output& output = *run.files.outputs[i];
    if (output.failed) {
      fault = {FileFaultKind::NotWritten, run.files.news[i].path, output.error};
      abandonRunFiles(run);
      return false;
    }
  }
  return true;
}

bool finishRunFiles(RunFiles& run, FileFault& fault) {
  if (run.files.count == 0) {
    releaseFolder(run.files.hold);
    return true;
  }
  WriteOutcome written;
  for (PdfDocument& document : run.documents) {
    // Must come before finishPassFiles, which clears the outputs' `file` pointers; both PDFs are
    // ended even when the first fails.
    written.note(endPdf(document));
  }
  const bool whole = finishPassFiles(run.files, written.allWritten(), fault);
  // Needed after a failure too, since finishPassFiles does not release the hold.
  removeOldPassFiles(run.files);
  return whole;
}
