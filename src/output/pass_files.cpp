#include "output/pass_files.h"

#include <string>
#include <system_error>
#include <thread>

#include "output/maze_picture.h"
#include "platform/files.h"

const char mazeFileName[] = "Maze.txt";
const char answerFileName[] = "Ans.txt";
const char* const passFileNames[4] = {mazeFileName, answerFileName, mazePictureName,
                                      answerPictureName};

std::size_t passFileCount(const OutputOptions& options) {
  return options.pictures ? 4 : 2;
}

bool openPassFiles(const OutputOptions& options, PassFiles& files) {
  // Named before any is opened, so that a shortage of memory for the names touches no file.
  std::string paths[4];
  for (std::size_t i = 0; i < files.count; ++i) {
    paths[i] = pathIn(options.folder, passFileNames[i]);
  }
  bool opened = true;
  for (std::size_t i = 0; i < files.count && opened; ++i) {
    files.outputs[i]->file = openKeepingContents(paths[i].c_str());
    opened = files.outputs[i]->file != nullptr;
  }
  return opened;
}

bool emptyPassFilesMeanwhile(const PassFiles& files, bool opened,
                             const std::function<void()>& meanwhile) {
  const auto emptyAll = [&] {
    bool emptied = opened;
    for (std::size_t i = 0; i < files.count && emptied; ++i) {
      emptied = emptyFile(files.outputs[i]->file);
    }
    return emptied;
  };
  bool emptied = false;
  std::thread emptier;
  try {
    emptier = std::thread([&] { emptied = emptyAll(); });
  } catch (const std::system_error&) {
    emptied = emptyAll();
  }
  try {
    meanwhile();
  } catch (...) {
    if (emptier.joinable()) {
      emptier.join();
    }
    closePassFiles(files);
    throw;
  }
  if (emptier.joinable()) {
    emptier.join();
  }
  return emptied;
}

bool closePassFiles(const PassFiles& files) {
  WriteOutcome closed;
  for (std::size_t i = 0; i < files.count; ++i) {
    if (files.outputs[i]->file != nullptr) {
      closed.note(closeFile(files.outputs[i]->file));
      files.outputs[i]->file = nullptr;
    }
  }
  return closed.allWritten();
}
