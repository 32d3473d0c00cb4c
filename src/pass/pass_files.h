#pragma once

#include <cstddef>
#include <string>

#include "output/file_names.h"
#include "output/output_buffer.h"
#include "output/output_options.h"
#include "platform/files.h"

// Why a pass's files did not come out, for the dialogue to word.
enum class FileFaultKind { None, Held, NotOpened, NotWritten };
struct FileFault {
  FileFaultKind kind = FileFaultKind::None;
  std::string path;  // The file it befell.
  int error = 0;     // Its errno value.
};

// The files of one pass, handled as one unit: its folder held against other passes, each file
// opened new beside the old one (or, where it cannot be replaced, to be written over in place),
// and put in place only when all are whole, so that a stop or a failure keeps the earlier maze.
struct PassFiles {
  Output* outputs[maxPassFiles] = {};  // In the order of their names; `file`s are set here.
  NewFile news[maxPassFiles];
  std::size_t count = 0;
  FolderHold hold;  // Held here, unless the run holds the folder for all its passes.
};

// Takes the files; closes all that were opened and removes the new ones, keeping the old files
// as they were, and lets the folder go.
void abandonPassFiles(PassFiles& files);

// Takes the folder, the files' names, whether the files may be replaced (else all are written in
// place), whether to hold the folder (else the caller holds it) and the files with their
// outputs (as many as the names); holds the folder, clears it of files that killed passes left,
// and opens every file, stopping at the first that cannot be opened. Returns whether all were,
// and else notes why in `fault` and lets go of what was opened.
bool openPassFiles(const std::string& folder, const PassFileNames& names, bool replace, bool holdIt,
                   PassFiles& files, FileFault& fault);

// Takes the files as openPassFiles opened them; empties those to be written in place, which
// only now lose their old text. Returns whether all could be, and else notes why in `fault` and
// lets them go.
bool readyPassFiles(PassFiles& files, FileFault& fault);

// Takes the files and whether every write went through; cuts those written in place back to
// what was written whole, closes them all and, when all are whole and closed, puts the new ones
// in place, else removes them. Returns whether the files came out whole, and else notes why in
// `fault` (unless a failed write was noted there already).
bool finishPassFiles(PassFiles& files, bool written, FileFault& fault);

// Takes the files after finishPassFiles; removes the old files the new ones replaced and lets
// the folder go.
void removeOldPassFiles(PassFiles& files);
