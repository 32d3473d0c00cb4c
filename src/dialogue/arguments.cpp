#include "dialogue/arguments.h"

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
    "question, 2 for an unknown argument.\n";

}  // namespace

std::optional<int> answerArguments(int argc, const char* const* argv) {
  if (argc < 2) {
    return std::nullopt;
  }
  const char* argument = argv[1];
  if (argc == 2 && std::strcmp(argument, "--help") == 0) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argument, "--version") == 0) {
    std::fputs("maze " MAZE_VERSION "\n", stdout);
    return 0;
  }
  if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "--version") == 0) {
    argument = argv[2];  // The first argument was fine; the one after it is not.
  }
  writeConsole("maze: unknown argument '");
  writeConsole(argument);
  writeConsole("'; see 'maze --help'\n");
  return 2;
}
