/*
 * Works out how many bytes a run's files will take by making each maze through runPass with
 * counting in place of writing. With --count and PDFs, the two documents of the run are started
 * before the first maze, gain their pages pass by pass and are ended after the last, so their
 * sizes close the list.
 */
#include "pass/measured_run.h"

#include <new>
#include <stdexcept>

#include "output/file_names.h"
#include "output/maze_pdf.h"
#include "output/outputs.h"
#include "pass/pass.h"
#include "platform/seed.h"

std::optional<std::vector<std::uint64_t>> measureRunFiles(MazeSize size,
                                                          const OutputOptions& options,
                                                          std::uint64_t firstSeed,
                                                          const PassPlan& plan) {
  try {
    OutputOptions measuring = options;
    measuring.view = false;
    const unsigned sheets = options.count;
    // The run's own files, a page added by each maze, counted as they grow.
    PdfDocument documents[2];
    const bool runPdfs = sheets > 0 && options.pdf;
    for (std::size_t i = 0; i < 2 && runPdfs; ++i) {
      makePdfDocument(documents[i], i == 1, options);
      documents[i].output.counted = true;
      startPdf(documents[i]);
    }
    std::vector<std::uint64_t> bytes;
    StartRoomSeeds unused;  // Never drawn from: every maze measured has its seed.
    std::uint64_t seed = firstSeed;
    // Without --count the loop runs once, with sheet 0; with a count of 3 it runs for sheets 1, 2
    // and 3, and a first seed of 5 gives them 5, 6 and 7.
    for (unsigned sheet = sheets > 0 ? 1 : 0; sheet <= sheets; ++sheet) {
      std::uint64_t files[maxPassFiles] = {};
      PassRun run;
      run.documents = runPdfs ? documents : nullptr;
      run.folderHeld = true;
      run.measured = files;
      FileFault fault;
      const MazeTicket maze{seed++, sheet};  // Past the largest, the seeds go on from 0.
      if (!runPass(size, maze, measuring, plan, run, unused, nullptr, fault)) {
        return std::nullopt;
      }
      const std::size_t count = passFileNames(options, sheet, sheets > 0).count;
      bytes.insert(bytes.end(), files, files + count);
    }
    for (std::size_t i = 0; i < 2 && runPdfs; ++i) {
      endPdf(documents[i]);
      // Read only after endPdf, so that what ending the document writes is in the size.
      bytes.push_back(documents[i].output.written);
    }
    return bytes;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}
