/*
 * Opens a pass's files together, then finishes or drops them as one set. The calls run
 * openPassFiles, readyPassFiles, the pass's own writes, finishPassFiles and removeOldPassFiles; a
 * file that cannot be opened or emptied abandons the whole set at once. `outputs[i]` and `news[i]`
 * stand for the same file throughout.
 */
#include "pass/pass_files.h"

#include <cerrno>
#include <string>

#include "platform/files.h"

void abandonPassFiles(PassFiles& files) {
  finishNewFiles(files.news, files.count, false);
  for (std::size_t i = 0; i < files.count; ++i) {
    files.outputs[i]->file = nullptr;
  }
  releaseFolder(files.hold);
}

bool openPassFiles(const std::string& folder, const PassFileNames& names, bool replace, bool holdIt,
                   PassFiles& files, FileFault& fault) {
  // Named before anything is opened, so that a shortage of memory for the names touches nothing.
  files.count = names.count;
  std::string paths[maxPassFiles];
  for (std::size_t i = 0; i < files.count; ++i) {
    paths[i] = pathIn(folder, names.names[i].c_str());
  }
  // With `holdIt` false, `hold` is left untouched. Nothing is open yet on this return, so there is
  // nothing to abandon.
  if (holdIt && !holdFolder(folder, files.hold)) {
    fault = {FileFaultKind::Held, paths[0], EBUSY};
    return false;
  }
  try {
    removeStaleFiles(folder);
    for (std::size_t i = 0; i < files.count; ++i) {
      if (!openNewFile(paths[i], replace, files.news[i])) {
        fault = {FileFaultKind::NotOpened, paths[i], files.news[i].error};
        // finishNewFiles gets the full count here: if the second of three files fails, `news[2]`
        // is still as constructed.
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
    if (output.failed) {
      cutNewFile(files.news[i], output.written);
      if (fault.kind == FileFaultKind::None) {
        fault = {FileFaultKind::NotWritten, files.news[i].path, output.error};
      }
    }
    files.outputs[i]->file = nullptr;
  }
  // Gives the index of a file that failed, or `count` when none did.
  const std::size_t failed = finishNewFiles(files.news, files.count, written);
  if (failed < files.count && fault.kind == FileFaultKind::None) {
    fault = {FileFaultKind::NotWritten, files.news[failed].path, files.news[failed].error};
  }
  return written && failed == files.count;
}

void removeOldPassFiles(PassFiles& files) {
  removeOldFiles(files.news, files.count);
  // Let go last, so that the folder is still held while the old files are removed.
  releaseFolder(files.hold);
}
