/*
 * Carries the files of one pass from opening to their final place as a single unit, through the
 * state kept in PassFiles: the new files, the outputs that write to them and the hold on the
 * folder. A pass opens them, readies them, has its text written, finishes them and then removes
 * the old ones, in that order. A failure while opening or readying abandons the whole set at once,
 * so the caller has nothing left to close. The first fault met is the one kept for reportFileFault
 * to word.
 */
#include "output/pass_files.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "output/maze_picture.h"
#include "platform/console.h"
#include "platform/files.h"

const char mazeFileName[] = "Maze.txt";
const char answerFileName[] = "Ans.txt";
const char* const passFileNames[4] = {mazeFileName, answerFileName, mazePictureName,
                                      answerPictureName};

std::size_t passFileCount(const OutputOptions& options) {
  return options.pictures ? 4 : 2;
}

// The outputs lose their file pointers once finishNewFiles has dealt with the files, so none can
// write through a stale one, and the folder is released last.
void abandonPassFiles(PassFiles& files) {
  finishNewFiles(files.news, files.count, false);
  for (std::size_t i = 0; i < files.count; ++i) {
    files.outputs[i]->file = nullptr;
  }
  releaseFolder(files.hold);
}

bool openPassFiles(const OutputOptions& options, bool replace, PassFiles& files, FileFault& fault) {
  // Named before anything is opened, so that a shortage of memory for the names touches nothing.
  std::string paths[4];
  for (std::size_t i = 0; i < files.count; ++i) {
    paths[i] = pathIn(options.folder, passFileNames[i]);
  }
  if (!holdFolder(options.folder, files.hold)) {
    // The hold covers the whole folder, so the first file's path stands for it in the message.
    fault = {FileFaultKind::Held, paths[0], EBUSY};
    return false;
  }
  try {
    removeStaleFiles(options.folder, passFileNames, passFileCount(options));
    for (std::size_t i = 0; i < files.count; ++i) {
      if (!openNewFile(paths[i], replace, files.news[i])) {
        fault = {FileFaultKind::NotOpened, paths[i], files.news[i].error};
        abandonPassFiles(files);
        return false;
      }
      files.outputs[i]->file = files.news[i].file;
    }
  } catch (...) {
    abandonPassFiles(files);  // A shortage of memory: the old files stay as they are.
    throw;
  }
  return true;
}

bool readyPassFiles(PassFiles& files, FileFault& fault) {
  for (std::size_t i = 0; i < files.count; ++i) {
    if (!readyNewFile(files.news[i])) {
      fault = {FileFaultKind::NotOpened, files.news[i].path, files.news[i].error};
      abandonPassFiles(files);
      return false;
    }
  }
  return true;
}

bool finishPassFiles(PassFiles& files, bool written, FileFault& fault) {
  for (std::size_t i = 0; i < files.count; ++i) {
    const Output& output = *files.outputs[i];
    // A failed output has its file cut to the bytes that were written. Its error is recorded only
    // when no fault is set yet, so when two outputs fail the first in order is named.
    if (output.failed) {
      cutNewFile(files.news[i], output.written);
      if (fault.kind == FileFaultKind::None) {
        fault = {FileFaultKind::NotWritten, files.news[i].path, output.error};
      }
    }
    files.outputs[i]->file = nullptr;
  }
  // The result is the index of a file that failed, or the count when none did: of 4 files, 2 means
  // the third failed and 4 means all went through.
  const std::size_t failed = finishNewFiles(files.news, files.count, written);
  if (failed < files.count && fault.kind == FileFaultKind::None) {
    fault = {FileFaultKind::NotWritten, files.news[failed].path, files.news[failed].error};
  }
  return written && failed == files.count;
}

// finishPassFiles leaves the folder held, so this must follow it, and the hold ends only once the
// old files are dealt with.
void removeOldPassFiles(PassFiles& files) {
  removeOldFiles(files.news, files.count);
  releaseFolder(files.hold);
}

void reportFileFault(const FileFault& fault, const OutputOptions& options) {
  const bool opening = fault.kind != FileFaultKind::NotWritten;
  if (!options.namedFaults) {
    writeConsole(opening ? "Can not Open \n" : "Can not Write \n");
    return;
  }
  if (fault.kind == FileFaultKind::Held) {
    writeConsole("maze: '");
    writeConsoleArgument(fault.path.c_str());
    writeConsole("' is being written by another maze\n");
    return;
  }
  writeConsole(opening ? "maze: cannot open '" : "maze: cannot write '");
  writeConsoleArgument(fault.path.c_str());
  writeConsole("': ");
  writeConsole(std::strerror(fault.error));
  writeConsole("\n");
}
