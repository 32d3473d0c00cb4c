#include "dialogue/arguments.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/console.h"

namespace {

constexpr char usage[] =
    "Usage: maze [OPTION]... [WIDTH HEIGHT]\n"
    "\n"
    "Carves a random perfect maze, shows it with its route, and writes two files,\n"
    "overwriting them for every maze:\n"
    "  Maze.txt  the maze alone\n"
    "  Ans.txt   the maze with its route marked\n"
    "Without a size it asks, in Japanese, for the width and the height in cells\n"
    "(odd numbers of 7 or more), and after each maze whether to make another.\n"
    "With WIDTH and HEIGHT it makes one maze of that size and ends, asking\n"
    "nothing. The dialogue and the maze go to the standard error stream.\n"
    "\n"
    "  -C, --directory DIR  write the files into DIR, which must exist, instead\n"
    "                       of the current folder\n"
    "  -q, --quiet          do not show the maze; the files are written as always\n"
    "      --utf-8          write Maze.txt and Ans.txt in UTF-8, as the maze is\n"
    "                       shown in a UTF-8 terminal, not Shift_JIS (CP932)\n"
    "      --svg            write the maze as pictures too, Maze.svg and Ans.svg,\n"
    "                       each filling a portrait page, the route a red line\n"
    "      --paper PAPER    size the pictures for PAPER: a4 (the default) or letter\n"
    "      --seed N         make the mazes from N, a whole number from 0 to\n"
    "                       18446744073709551615: the same N with the same sizes\n"
    "                       gives the same mazes, on any machine\n"
    "  -h, --help           show this text and exit (on Windows /? too)\n"
    "      --version        show the version and exit\n"
    "\n"
    "Environment: TERM (dumb or unset: no escape sequences, no progress line);\n"
    "LC_ALL, LC_CTYPE, LANG (a Shift_JIS locale gets the dialogue and the maze in\n"
    "Shift_JIS, any other UTF-8); on Windows WT_SESSION (Windows Terminal: UTF-8).\n"
    "\n"
    "Exit status: 0 when the dialogue is ended or the maze is written; 1 when the\n"
    "input runs out at a size question, a maze of the size given cannot be made\n"
    "or written, or this text cannot be written; 2 for a faulty argument.\n"
    "\n"
    "Example: mkdir sheet && maze --svg -C sheet 21 15\n";

// Takes the pieces of a one-line error, the middle one from the command line; writes them to
// the error stream with the pointer to the usage. Returns the exit status of a faulty argument.
int faultyArgument(const char* what, const std::string& argument = "", const char* after = "") {
  writeConsole("maze: ");
  writeConsole(what);
  writeConsoleArgument(argument.c_str());
  writeConsole(after);
  writeConsole("; see 'maze --help'\n");
  return 2;
}

// Takes a text and the largest value allowed; returns the whole number up to it that the text
// spells in decimal digits alone, or nothing.
std::optional<std::uint64_t> wholeNumberIn(const std::string& text, std::uint64_t largest) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (largest - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

// Takes a text; returns the side of a maze it spells, an odd whole number of 7 or more, or
// nothing.
std::optional<std::int32_t> sideIn(const std::string& text) {
  const std::optional<std::uint64_t> side =
      wholeNumberIn(text, std::numeric_limits<std::int32_t>::max());
  if (!side || *side < 7 || *side % 2 == 0) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*side);
}

// Takes a text and whether standard output was closed; writes the text there. Returns the exit
// status: 0, or 1 when it could not all be written (a full disk, a closed output), which is
// then said on the error stream.
int answerOnStandardOutput(const char* text, bool outputClosed) {
  if (outputClosed) {
    errno = EBADF;  // What writing to a closed stream says; the null device holds its place now.
  } else if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) {
    return 0;
  }
  const char* reason = std::strerror(errno);
  writeConsole("maze: write error: ");
  writeConsole(reason);
  writeConsole("\n");
  return 1;
}

// Takes the arguments, where the next one to read stands, the one just read, and the names of
// an option that takes a value; returns whether the argument is that option, as "-C DIR",
// "--directory DIR" or "--directory=DIR". Its value is then in `value`, or nothing when none
// follows, and `next` is past it.
bool isOption(const std::vector<std::string>& arguments, std::size_t& next,
              const std::string& argument, const char* shortName, const char* longName,
              std::optional<std::string>& value) {
  const std::size_t length = std::strlen(longName);
  if (argument.compare(0, length, longName) == 0 && argument.size() > length &&
      argument[length] == '=') {
    value = argument.substr(length + 1);
    return true;
  }
  if (argument != longName && (shortName == nullptr || argument != shortName)) {
    return false;
  }
  value = next < arguments.size() ? std::optional<std::string>(arguments[next++]) : std::nullopt;
  return true;
}

// Takes an argument; returns whether it stands where a size may: a number, perhaps a negative
// one, rather than an option.
bool looksLikeSize(const std::string& argument) {
  const std::size_t first = argument.size() > 1 && argument[0] == '-' ? 1 : 0;
  return !argument.empty() && argument[first] >= '0' && argument[first] <= '9';
}

}  // namespace

std::optional<int> answerArguments(const std::vector<std::string>& arguments, bool outputClosed,
                                   Options& options) {
  bool help = false;
  bool version = false;
  std::vector<std::int32_t> sides;
  std::string widthText;  // The width as typed, for the error of a width alone.
  for (std::size_t next = 0; next < arguments.size();) {
    const std::string& argument = arguments[next++];
    std::optional<std::string> value;
    if (argument == "--help" || argument == "-h" ||
        (*platformHelpSwitch != '\0' && argument == platformHelpSwitch)) {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else if (argument == "--svg") {
      options.output.pictures = true;
    } else if (argument == "-q" || argument == "--quiet") {
      options.output.view = false;
    } else if (argument == "--utf-8") {
      options.output.utf8Files = true;
    } else if (isOption(arguments, next, argument, nullptr, "--seed", value)) {
      if (!value) {
        return faultyArgument("'--seed' needs a number");
      }
      options.seed = wholeNumberIn(*value, std::numeric_limits<std::uint64_t>::max());
      if (!options.seed) {
        return faultyArgument("'--seed' takes a whole number from 0 to 18446744073709551615, not '",
                              *value, "'");
      }
    } else if (isOption(arguments, next, argument, "-C", "--directory", value)) {
      if (!value || value->empty()) {
        return faultyArgument("'", argument, "' needs a folder");
      }
      options.output.folder = *value;
    } else if (isOption(arguments, next, argument, nullptr, "--paper", value)) {
      if (value && (*value == "a4" || *value == "A4")) {
        options.output.paper = Paper::A4;
      } else if (value && (*value == "letter" || *value == "Letter")) {
        options.output.paper = Paper::Letter;
      } else {
        return faultyArgument("'--paper' takes a4 or letter, not '", value.value_or(""), "'");
      }
    } else if (looksLikeSize(argument) && sides.size() < 2) {
      const std::optional<std::int32_t> side = sideIn(argument);
      if (!side) {
        return faultyArgument(sides.empty() ? "the width must be an odd whole number of 7 or more, "
                                              "not '"
                                            : "the height must be an odd whole number of 7 or "
                                              "more, not '",
                              argument, "'");
      }
      widthText = sides.empty() ? argument : widthText;
      sides.push_back(*side);
    } else {
      return faultyArgument("unknown argument '", argument, "'");
    }
  }
  if (sides.size() == 1) {
    return faultyArgument("the width '", widthText, "' needs a height after it");
  }
  if (help) {
    return answerOnStandardOutput(usage, outputClosed);
  }
  if (version) {
    return answerOnStandardOutput("maze " MAZE_VERSION "\n", outputClosed);
  }
  if (sides.size() == 2) {
    options.size = MazeSize{sides[0], sides[1]};
  }
  return std::nullopt;
}
