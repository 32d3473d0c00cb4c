#include "dialogue/dialogue.h"

#include <cstdio>

#include "dialogue/input.h"
#include "dialogue/maze_text.h"
#include "dialogue/pass_memory.h"
#include "dialogue/texts.h"
#include "maze/generator.h"
#include "maze/grid.h"
#include "platform/console.h"
#include "solver/solver.h"

namespace {

// Takes the input stream; returns the answer to a yes-or-no question, where only 1 means yes.
// An unreadable answer or the end of input is a no.
bool answeredYes(std::istream& input) {
  std::int32_t answer = 0;
  return readNumber(input, answer) == ReadResult::Number && answer == 1;
}

// Writes the size as typed, "width,height", whatever it is.
void writeEcho() {
  char echo[32];
  const int length = std::snprintf(echo, sizeof echo, "%d,%d\n", mazeWidth, mazeHeight);
  writeConsole(echo, static_cast<std::size_t>(length));
}

// Returns whether the size typed is an odd pair of at least 7.
bool sizeAcceptable() {
  return mazeHeight % 2 != 0 && mazeWidth % 2 != 0 && mazeWidth >= 7 && mazeHeight >= 7;
}

// Takes the input stream and the two grids; asks for sizes until one is acceptable and its
// grids could be made. Returns EndOfInput, with no grids, when the input runs out first.
SizeResult acceptSizeWithGrids(std::istream& input, MazeGrid& mazeGrid, MazeGrid& answerGrid) {
  for (;;) {
    if (readMazeSize(input) == SizeResult::EndOfInput) {
      return SizeResult::EndOfInput;
    }
    if (passFitsInMemory(mazeWidth, mazeHeight) && createGrids({&mazeGrid, &answerGrid})) {
      return SizeResult::Accepted;
    }
    writeDialogueText(DialogueText::OutOfMemory);
  }
}

// Takes the grids of the size; makes, solves and shows one maze in them.
void runPass(MazeGrid mazeGrid, MazeGrid answerGrid) {
  const std::int32_t y = pickOddIndex(false);
  const std::int32_t x = pickOddIndex(true);
  generateMaze(x, y, mazeGrid);
  solveMaze(mazeGrid, answerGrid);
  renderMaze(mazeGrid, answerGrid);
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

int runDialogue(std::istream& input) {
  for (;;) {
    clearConsole();
    MazeGrid mazeGrid = nullptr;
    MazeGrid answerGrid = nullptr;
    if (acceptSizeWithGrids(input, mazeGrid, answerGrid) == SizeResult::EndOfInput) {
      // Ends the prompt's line, so that the shell's prompt does not follow it.
      writeConsole("\n");
      return 1;
    }
    for (;;) {
      runPass(mazeGrid, answerGrid);
      writeDialogueText(DialogueText::RepeatQuestion);
      if (!answeredYes(input)) {
        break;
      }
      clearConsole();
    }
    releaseGrids({&mazeGrid, &answerGrid});
    writeDialogueText(DialogueText::StartOverQuestion);
    if (!answeredYes(input)) {
      return 0;
    }
  }
}
