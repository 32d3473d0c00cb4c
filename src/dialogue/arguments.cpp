#include "dialogue/arguments.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace {

constexpr char usage[] =
    "Usage: maze [--svg] [--seed N] [--help | -h | --version]\n"
    "\n"
    "Asks for a maze's width and height in cells (odd numbers of 7 or more), carves a\n"
    "random perfect maze, shows it with its route, and writes two files into the current\n"
    "directory, overwriting them for every maze:\n"
    "  Maze.txt  the maze alone\n"
    "  Ans.txt   the maze with its route marked\n"
    "Both are Shift_JIS (code page 932) text. The dialogue, which is in Japanese, and the\n"
    "maze go to the standard error stream.\n"
    "\n"
    "  --svg      write the maze as pictures too, Maze.svg and Ans.svg, beside the text\n"
    "             files: walls black, the route red in Ans.svg\n"
    "  --seed N   make the mazes from N, a whole number from 0 to 18446744073709551615:\n"
    "             the same N with the same answers gives the same mazes, on any machine.\n"
    "             maze --seed 42, then 21 11, gives everyone the same maze.\n"
    "  --help, -h show this text and exit (on Windows /? too)\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the dialogue is ended, 1 when its input runs out at a size\n"
    "question or this text cannot be written, 2 for a faulty argument.\n";

constexpr char seedOption[] = "--seed";

// Takes a text; returns the whole number from 0 to 2^64 - 1 it spells in decimal digits alone,
// or nothing.
std::optional<std::uint64_t> seedIn(const char* text) {
  constexpr std::uint64_t largest = UINT64_MAX;
  std::uint64_t value = 0;
  if (*text == '\0') {
    return std::nullopt;
  }
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint64_t>(*c - '0');
    if (value > (largest - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

// Takes the pieces of a one-line error; writes them to the error stream with the pointer to
// the usage. Returns the exit status of a faulty argument.
int faultyArgument(const char* what, const char* argument, const char* after) {
  writeConsole("maze: ");
  writeConsole(what);
  writeConsole(argument);
  writeConsole(after);
  writeConsole("; see 'maze --help'\n");
  return 2;
}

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

std::optional<int> answerArguments(int argc, const char* const* argv, Options& options) {
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    const std::size_t optionLength = std::strlen(seedOption);
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
        (*platformHelpSwitch != '\0' && std::strcmp(argument, platformHelpSwitch) == 0)) {
      help = true;
    } else if (std::strcmp(argument, "--version") == 0) {
      version = true;
    } else if (std::strcmp(argument, "--svg") == 0) {
      options.pictures = true;
    } else if (std::strncmp(argument, seedOption, optionLength) == 0 &&
               (argument[optionLength] == '\0' || argument[optionLength] == '=')) {
      // --seed N or --seed=N.
      const char* value = argument[optionLength] == '=' ? argument + optionLength + 1
                          : i + 1 < argc                ? argv[++i]
                                                        : nullptr;
      if (value == nullptr) {
        return faultyArgument("'--seed' needs a number", "", "");
      }
      options.seed = seedIn(value);
      if (!options.seed) {
        return faultyArgument("'--seed' takes a whole number from 0 to 18446744073709551615, not '",
                              value, "'");
      }
    } else {
      return faultyArgument("unknown argument '", argument, "'");
    }
  }
  if (help) {
    return answerOnStandardOutput(usage);
  }
  if (version) {
    return answerOnStandardOutput("maze " MAZE_VERSION "\n");
  }
  return std::nullopt;
}
