#include "pass/pass.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

#include "maze/generator.h"
#include "maze/progress.h"
#include "output/file_names.h"
#include "output/maze_text.h"
#include "output/output_buffer.h"
#include "output/outputs.h"
#include "pass/pass_files.h"
#include "pass/spelling_turns.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/rand15.h"
#include "platform/threads.h"
#include "solver/carved_route.h"

RenderResult renderMazeMadeMeanwhile(const TextSource& source, const MazeTicket& maze,
                                     const OutputOptions& options, ConsoleEncoding encoding,
                                     const PassPlan& plan, const PassRun& run,
                                     std::vector<std::uint8_t>* spare,
                                     const std::function<void()>& make, Thread* cleanup,
                                     FileFault& fault) {
  const bool quadsGiven =
      options.view && spare != nullptr && spare->capacity() >= plan.text.quadBytes;
  TextBuffers buffers = makeTextBuffers(source, options, encoding, plan.text, quadsGiven);
  PageWriters pages;
  makePageWriters(pages, options, source.size, maze, run.documents);
  const bool runHoldsPerRun = run.documents != nullptr;
  const PassFileNames names = passFileNames(options, maze.sheet, runHoldsPerRun);
  PassFiles files;
  std::size_t next = 0;
  for (const OutputForm& form : outputForms) {
    if (passWrites(form, options, runHoldsPerRun)) {
      for (const bool route : {false, true}) {
        files.outputs[next++] =
            form.output != nullptr ? form.output(pages, route) : &buffers.files[route ? 1 : 0];
      }
    }
  }
  const bool measuring = run.measured != nullptr;
  // A measured pass is made and spelled as always, into no file, each file's bytes counted.
  for (std::size_t i = 0; i < next && measuring; ++i) {
    files.outputs[i]->counted = true;
  }
  bool opened = measuring || openPassFiles(options.folder, names, plan.replaceFiles,
                                           !run.folderHeld, files, fault);
  // Made whether or not the files could be opened, so that the mazes after it are the same.
  try {
    make();
  } catch (...) {
    if (opened && !measuring) {
      abandonPassFiles(files);
    }
    throw;
  }
  // Only now does a file written in place lose its old text: a stop while the maze was made
  // keeps it.
  opened = opened && (measuring || readyPassFiles(files, fault));
  if (quadsGiven) {
    // Within its capacity: no allocation.
    spare->resize(static_cast<std::size_t>(plan.text.quadBytes));
    buffers.quads = spare->data();
  }
  if (!opened) {
    reportProgress(run.progress, Stage::Done);
    return RenderResult::NotOpened;
  }
  if (measuring) {
    writeFiles(source, buffers, pages, run.progress);
    for (std::size_t i = 0; i < next; ++i) {
      run.measured[i] = files.outputs[i]->written;
    }
    return RenderResult::Written;
  }
  if (plan.writeBehind) {
    for (std::size_t i = 0; i < files.count; ++i) {
      files.outputs[i]->behind = startWriteBehind(files.outputs[i]->file);
    }
    if (options.view) {
      buffers.view.behind = startWriteBehind(stderr);
    }
  }
  // The files are the output and the view only shows them: all are written whole and put in
  // place first, so that a view cut short (by a reader that goes away, by Ctrl-C in a slow
  // terminal) costs them nothing.
  const bool written =
      finishPassFiles(files, writeFiles(source, buffers, pages, run.progress), fault);
  reportProgress(run.progress, Stage::Done);
  // The old files go while the view is written, and the question after it waits: freeing a
  // large file's blocks takes long.
  Thread remover;
  try {
    remover = Thread([kept = files]() mutable { removeOldPassFiles(kept); });
  } catch (const std::exception&) {  // No thread to be had: this one removes them.
    removeOldPassFiles(files);
  }
  bool shown = true;
  if (options.view) {
    shown = writeView(buffers);
  }
  if (cleanup != nullptr) {
    *cleanup = std::move(remover);
  } else if (remover.joinable()) {
    remover.join();
  }
  if (!written) {
    return RenderResult::NotWritten;  // A file cut short must not pass for a whole maze.
  }
  return shown ? RenderResult::Written : RenderResult::NotShown;
}

std::optional<RenderResult> runPass(MazeSize size, const MazeTicket& maze,
                                    const OutputOptions& options, const PassPlan& plan,
                                    const PassRun& run, StartRoomSeeds& systemSeeds,
                                    Thread* cleanup, FileFault& fault) {
  try {
    StartRoomSeeds seeded(maze.seed);
    StartRoomSeeds& seeds = maze.seed ? seeded : systemSeeds;
    if (maze.seed) {
      rand15State = rand15StartFor(*maze.seed);
    }
    const std::int32_t y = pickOddIndex(size.height, seeds);
    const std::int32_t x = pickOddIndex(size.width, seeds);
    // Made before the files are opened, so that no shortage of memory touches them; the carving
    // then runs while they are emptied, and its way keeps the view's quads after it.
    CarvedRooms rooms;
    reserveCarving(rooms, size, static_cast<std::size_t>(plan.wayBytes));
    return renderMazeMadeMeanwhile(
        carvedSource(rooms), maze, options, consoleEncoding(), plan, run, &rooms.way,
        [&] {
          generateMaze(size, x, y, nullptr, &rooms, run.progress);
          // The route is read off the carving's records of how it entered each room: in
          // the perfect maze carved, the one way that solveMaze's search would walk.
          markCarvedRoute(rooms);
        },
        cleanup, fault);
  } catch (const std::bad_alloc&) {
    reportProgress(run.progress, Stage::Done);
    return std::nullopt;
  } catch (const std::length_error&) {  // A block larger than the machine can address.
    reportProgress(run.progress, Stage::Done);
    return std::nullopt;
  }
}

RenderResult renderMaze(MazeSize size, MazeGrid mazeGrid, MazeGrid answerGrid) {
  return renderMaze(size, mazeGrid, answerGrid, OutputOptions{}, consoleEncoding());
}

RenderResult renderMaze(MazeSize size, MazeGrid mazeGrid, MazeGrid answerGrid,
                        const OutputOptions& options, ConsoleEncoding encoding, bool writeBehind,
                        FileFault* fault) {
  const TextSource source = gridSource(size, mazeGrid, answerGrid);
  PassPlan plan = measurePass(size.width, size.height, options, 1);
  plan.writeBehind = writeBehind;
  FileFault unsaid;
  return renderMazeMadeMeanwhile(
      source, MazeTicket{}, options, encoding, plan, PassRun{}, nullptr, [] {}, nullptr,
      fault != nullptr ? *fault : unsaid);
}
