#include "dialogue/arguments.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace {

constexpr char usage[] =
    "Usage: maze [--help | --version]\n"
    "\n"
    "Asks for a maze's width and height in cells (odd numbers of 7 or more), carves a\n"
    "random perfect maze, shows it with its route, and writes two files into the current\n"
    "directory, overwriting them for every maze:\n"
    "  Maze.txt  the maze alone\n"
    "  Ans.txt   the maze with its route marked\n"
    "Both are Shift_JIS (code page 932) text. The dialogue, which is in Japanese, and the\n"
    "maze go to the standard error stream. The program takes no other arguments.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the dialogue is ended, 1 when its input runs out at a size\n"
    "question or this text cannot be written, 2 for an unknown argument.\n";

// Takes a text; writes it to standard output. Returns the exit status: 0, or 1 when it could not
// all be written (a full disk, say), which is then said on the error stream.
int answerOnStandardOutput(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) {
    return 0;
  }
  const char* reason = std::strerror(errno);
  writeConsole("maze: write error: ");
  writeConsole(reason);
  writeConsole("\n");
  return 1;
}

}  // namespace

std::optional<int> answerArguments(int argc, const char* const* argv) {
  if (argc < 2) {
    return std::nullopt;
  }
  const char* argument = argv[1];
  if (argc == 2 && std::strcmp(argument, "--help") == 0) {
    return answerOnStandardOutput(usage);
  }
  if (argc == 2 && std::strcmp(argument, "--version") == 0) {
    return answerOnStandardOutput("maze " MAZE_VERSION "\n");
  }
  if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "--version") == 0) {
    argument = argv[2];  // The first argument was fine; the one after it is not.
  }
  writeConsole("maze: unknown argument '");
  writeConsole(argument);
  writeConsole("'; see 'maze --help'\n");
  return 2;
}
