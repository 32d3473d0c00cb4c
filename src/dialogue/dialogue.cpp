#include "dialogue/dialogue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>

#include "dialogue/input.h"
#include "dialogue/maze_picture.h"
#include "dialogue/maze_text.h"
#include "dialogue/pass_memory.h"
#include "dialogue/saturating.h"
#include "dialogue/texts.h"
#include "maze/generator.h"
#include "maze/grid.h"
#include "maze/progress.h"
#include "platform/available_memory.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/write_behind.h"
#include "solver/solver.h"

namespace {

// The progress line of the pass in hand, on a live terminal: drawn once the pass has run for
// half a second, then at most four times a second, and erased before the pass shows anything.
struct ProgressLine {
  std::chrono::steady_clock::time_point passStart;
  std::chrono::steady_clock::time_point drawn;
  bool shown = false;
};

ProgressLine progressLine;

// Takes a stage and how far it is; shows it on the progress line when it is time to.
void showProgress(Stage stage, std::uint64_t done, std::uint64_t total) {
  using std::chrono::milliseconds;
  if (stage == Stage::Done) {
    if (progressLine.shown) {
      eraseProgressLine();
      progressLine.shown = false;
    }
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - progressLine.passStart < milliseconds(500) ||
      (progressLine.shown && now - progressLine.drawn < milliseconds(250)) || total == 0) {
    return;
  }
  constexpr const char* names[] = {"carving", "route", "files"};
  char text[32];
  std::snprintf(text, sizeof text, "%s %3u%%", names[static_cast<int>(stage)],
                static_cast<unsigned>(std::min<std::uint64_t>(done, total) * 100 / total));
  showProgressLine(text);
  progressLine.shown = true;
  progressLine.drawn = now;
}

// Takes the input stream; returns the answer to a yes-or-no question, where only 1 means yes.
// An unreadable answer or the end of input is a no; at the end of input the question's line is
// ended, as the user's Enter would have.
bool answeredYes(std::istream& input) {
  std::int32_t answer = 0;
  const ReadResult result = readNumber(input, answer);
  if (result == ReadResult::EndOfInput) {
    writeConsole("\n");
  }
  return result == ReadResult::Number && answer == 1;
}

// Writes the size as read, "width,height", whatever it is: the numbers, not the keys typed
// (+7 and 007 both echo as 7).
void writeEcho() {
  char echo[32];
  const int length = std::snprintf(echo, sizeof echo, "%d,%d\n", mazeWidth, mazeHeight);
  writeConsole(echo, static_cast<std::size_t>(length));
}

// Returns whether the size typed is an odd pair of at least 7.
bool sizeAcceptable() {
  return mazeHeight % 2 != 0 && mazeWidth % 2 != 0 && mazeWidth >= 7 && mazeHeight >= 7;
}

// Takes the memory cap; returns the memory check's plan for a pass at the size typed, in what
// this process can have now: its files included where they are kept in memory, and written
// behind where what it writes to a disk cannot wait in the page cache beside it.
PassPlan planThisPass(std::uint64_t memoryCap) {
  MemoryRoom room = availableMemory();
  room.mapped = std::min(room.mapped, memoryCap);
  room.resident = std::min(room.resident, memoryCap);
  struct PassFile {
    const char* name;
    std::uint64_t bytes;  // The most a pass writes into it.
  };
  const PassFile files[] = {
      {mazeFileName, textFileBytes(mazeWidth, mazeHeight)},
      {answerFileName, textFileBytes(mazeWidth, mazeHeight)},
      {mazePictureName, pictureBytesAtMost(mazeWidth, mazeHeight, false)},
      {answerPictureName, pictureBytesAtMost(mazeWidth, mazeHeight, true)},
  };
  std::uint64_t memoryBytes = 0;
  std::uint64_t diskBytes = 0;
  std::uint64_t behindBytes = 0;
  for (std::size_t i = 0; i < (picturesWritten() ? 4U : 2U); ++i) {
    const FileMemory file = fileMemory(files[i].name);
    if (file.inMemory) {
      memoryBytes = saturatingPlus(memoryBytes, fileMemoryBytes(file, files[i].bytes));
    } else {
      diskBytes = saturatingPlus(diskBytes, files[i].bytes);
      behindBytes += writeBehindCacheBytes;
    }
  }
  if (startWriteBehind(stderr).fd != -1) {  // The view goes to a file too.
    diskBytes = saturatingPlus(diskBytes, viewBytes(mazeWidth, mazeHeight));
    behindBytes += writeBehindCacheBytes;
  }
  return planPass(mazeWidth, mazeHeight, room, memoryBytes, diskBytes, behindBytes);
}

// Takes the input stream, the memory cap, the two grids and where to put whether the pass
// writes behind; asks for sizes until one is acceptable and its grids could be made. Returns
// EndOfInput, with no grids, when the input runs out first.
SizeResult acceptSizeWithGrids(std::istream& input, std::uint64_t memoryCap, MazeGrid& mazeGrid,
                               MazeGrid& answerGrid, bool& writeBehind) {
  for (;;) {
    if (readMazeSize(input) == SizeResult::EndOfInput) {
      return SizeResult::EndOfInput;
    }
    const PassPlan plan = planThisPass(memoryCap);
    if (plan.fits && createGrids({&mazeGrid, &answerGrid})) {
      writeBehind = plan.writeBehind;
      return SizeResult::Accepted;
    }
    writeDialogueText(DialogueText::OutOfMemory);
  }
}

// Takes the grids of the size and whether to write behind; makes, solves and shows one maze in
// them. Returns false when memory ran out on the way, before either file was touched.
bool runPass(MazeGrid mazeGrid, MazeGrid answerGrid, bool writeBehind) {
  progressLine.passStart = std::chrono::steady_clock::now();
  try {
    const std::int32_t y = pickOddIndex(false);
    const std::int32_t x = pickOddIndex(true);
    generateMaze(x, y, mazeGrid);
    solveMaze(mazeGrid, answerGrid);
    renderMaze(mazeGrid, answerGrid, consoleEncoding(), writeBehind);
    return true;
  } catch (const std::bad_alloc&) {
    reportProgress(Stage::Done);
    return false;
  }
}

enum class PassesEnd { Declined, OutOfMemory };

// Takes the input stream, the grids of the size and whether to write behind; runs passes for as
// long as the user asks for another. Returns why they ended.
PassesEnd runPasses(std::istream& input, MazeGrid mazeGrid, MazeGrid answerGrid, bool writeBehind) {
  for (;;) {
    if (!runPass(mazeGrid, answerGrid, writeBehind)) {
      return PassesEnd::OutOfMemory;
    }
    writeDialogueText(DialogueText::RepeatQuestion);
    if (!answeredYes(input)) {
      return PassesEnd::Declined;
    }
    clearConsole();
  }
}

}  // namespace

SizeResult readMazeSize(std::istream& input) {
  for (;;) {
    writeDialogueText(DialogueText::WidthPrompt);
    ReadResult result = readNumber(input, mazeWidth);
    if (result == ReadResult::Number) {
      writeDialogueText(DialogueText::HeightPrompt);
      result = readNumber(input, mazeHeight);
    }
    if (result == ReadResult::EndOfInput) {
      return SizeResult::EndOfInput;
    }
    if (result == ReadResult::Number) {
      writeEcho();
      if (sizeAcceptable()) {
        return SizeResult::Accepted;
      }
    }
    writeDialogueText(DialogueText::SizeRule);
  }
}

int runDialogue(std::istream& input, std::uint64_t memoryCap) {
  keepFreedMemory();
  // Nothing of it ever reaches a pipe, a file or a dumb terminal.
  setProgressHook(consoleIsLiveTerminal() ? showProgress : nullptr);
  bool clear = true;
  for (;;) {
    if (clear) {
      clearConsole();
    }
    MazeGrid mazeGrid = nullptr;
    MazeGrid answerGrid = nullptr;
    bool writeBehind = false;
    if (acceptSizeWithGrids(input, memoryCap, mazeGrid, answerGrid, writeBehind) ==
        SizeResult::EndOfInput) {
      // Ends the prompt's line, so that the shell's prompt does not follow it.
      writeConsole("\n");
      return 1;
    }
    const PassesEnd end = runPasses(input, mazeGrid, answerGrid, writeBehind);
    releaseGrids({&mazeGrid, &answerGrid});
    // What the passes kept for one another goes back before the next question, which may wait
    // long and is followed by the memory check of a new size.
    returnFreedMemory();
    if (end == PassesEnd::OutOfMemory) {
      // As for a size refused up front: the message, then the size questions below it.
      writeDialogueText(DialogueText::OutOfMemory);
      clear = false;
      continue;
    }
    writeDialogueText(DialogueText::StartOverQuestion);
    if (!answeredYes(input)) {
      return 0;
    }
    clear = true;
  }
}
