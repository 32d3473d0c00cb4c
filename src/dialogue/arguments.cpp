#include "dialogue/arguments.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

#include "output/maze_picture.h"
#include "output/page_text.h"
#include "platform/console.h"
#include "platform/seed.h"

namespace {

constexpr char usage[] =
    "Usage: maze [OPTION]... [WIDTH HEIGHT]\n"
    "\n"
    "Carves a random perfect maze, shows it with its route, and writes two files,\n"
    "replacing them for every maze:\n"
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
    "      --pdf            write the same pages as Maze.pdf and Ans.pdf\n"
    "      --png            write the maze as images too, Maze.png and Ans.png,\n"
    "                       each cell a square of pixels, the route red\n"
    "      --cell-pixels K  make the images' cells K pixels square, 1 to 64\n"
    "                       (8 by default)\n"
    "      --paper PAPER    size the pages for PAPER: a3, a4 (the default), a5,\n"
    "                       letter, legal, or WIDTHxHEIGHT in mm or in, as 6x9in\n"
    "                       or 148x210mm, 50 to 1200 mm a side\n"
    "      --orientation O  stand the pages portrait or landscape; by default\n"
    "                       each stands as it gives the maze the larger cells\n"
    "      --walls WALLS    draw the pages' walls solid (the default), or thin:\n"
    "                       lines that print light\n"
    "      --title TEXT     set TEXT over the maze on every page, smaller where\n"
    "                       it is long; Latin letters, digits and marks alone\n"
    "      --name-line      put 'Name ____  Date ____' over the maze on the\n"
    "                       maze's pages, not on the answers'\n"
    "      --per-page N     put N mazes on each page of Maze.pdf, 1 to 16 (1 by\n"
    "                       default), as large as the paper lets them be\n"
    "      --answers-per-page N  the same for the answers in Ans.pdf\n"
    "      --seed N         make the mazes from N, a whole number from 0 to\n"
    "                       18446744073709551615: the same N with the same sizes\n"
    "                       gives the same mazes, on any machine; the next maze\n"
    "                       is the one of N+1, and so on\n"
    "      --count N        with a size, make N mazes, 1 to 1000, into numbered\n"
    "                       files (Maze-01.txt, Ans-01.txt, ...) and, with --pdf,\n"
    "                       one page each (see --per-page) in Maze.pdf and\n"
    "                       Ans.pdf; each is the maze of a seed of its own,\n"
    "                       printed under it\n"
    "  -h, --help           show this text and exit (on Windows /? too)\n"
    "      --version        show the version and exit\n"
    "\n"
    "Long options may be shortened to any beginning that is theirs alone.\n"
    "\n"
    "Environment: TERM (dumb or unset: no escape sequences, no progress line);\n"
    "LC_ALL, LC_CTYPE, LANG (a Shift_JIS locale gets the dialogue and the maze in\n"
    "Shift_JIS, any other UTF-8); on Windows WT_SESSION (Windows Terminal: UTF-8);\n"
    "SOURCE_DATE_EPOCH (the PDFs' creation date; none without it).\n"
    "\n"
    "Exit status: 0 when the dialogue is ended or the mazes are written; 1 when\n"
    "the input runs out at a size question, a maze of the size given cannot be\n"
    "made or written, or this text cannot be written; 2 for a faulty argument.\n"
    "\n"
    "Examples: mkdir sheet && maze --svg -C sheet 21 15\n"
    "          mkdir sheets && maze --pdf --count 30 -C sheets 21 15\n"
    "          maze --pdf --count 30 --title 'Maze day' --name-line --per-page 4 \\\n"
    "            --answers-per-page 6 21 15\n";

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

// Takes a text; returns it with its ASCII letters in lower case.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

// Takes a text; returns the number it spells in thousandths, a whole number or one with up to
// three decimals ("8.5" is 8500), when it is one of at most a million.
std::optional<std::uint64_t> thousandthsIn(const std::string& text) {
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string decimals = dot == std::string::npos ? "" : text.substr(dot + 1);
  if (dot != std::string::npos && (decimals.empty() || decimals.size() > 3)) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> units = wholeNumberIn(whole, 1000000);
  const std::optional<std::uint64_t> parts =
      wholeNumberIn(decimals.empty() ? "0" : decimals + std::string(3 - decimals.size(), '0'), 999);
  if (!units || !parts) {
    return std::nullopt;
  }
  return *units * 1000 + *parts;
}

// Takes a text; returns the paper it names or measures ("a4", "6x9in", "148x210mm", in any
// case), its sides from 50 to 1200 mm, or nothing.
std::optional<Paper> paperIn(const std::string& text) {
  const std::string asked = lowerCase(text);
  const NamedPaper* const named =
      std::find_if(std::begin(namedPapers), std::end(namedPapers),
                   [&](const NamedPaper& paper) { return asked == paper.name; });
  if (named != std::end(namedPapers)) {
    return named->paper;
  }
  const std::size_t by = asked.find('x');
  if (asked.size() < 2 || by == std::string::npos) {
    return std::nullopt;
  }
  const std::string unit = asked.substr(asked.size() - 2);
  if (unit != "mm" && unit != "in") {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> sides[] = {
      thousandthsIn(asked.substr(0, by)),
      thousandthsIn(asked.substr(by + 1, asked.size() - by - 3))};
  std::uint64_t micrometres[2] = {};
  for (int i = 0; i < 2; ++i) {
    if (!sides[i]) {
      return std::nullopt;
    }
    // A thousandth of an inch is 25.4 micrometres: held to the nearest.
    micrometres[i] = unit == "mm" ? *sides[i] : (*sides[i] * 254 + 5) / 10;
    if (micrometres[i] < minPaperUm || micrometres[i] > maxPaperUm) {
      return std::nullopt;
    }
  }
  return Paper{static_cast<std::uint32_t>(micrometres[0]),
               static_cast<std::uint32_t>(micrometres[1])};
}

// Takes a text; returns the side of a maze it spells, an odd whole number of 7 or more, or
// nothing.
std::optional<std::int32_t> sideIn(const std::string& text) {
  // A plus sign, as the dialogue's reading of a number takes it.
  const std::optional<std::uint64_t> side =
      wholeNumberIn(text.size() > 1 && text[0] == '+' ? text.substr(1) : text,
                    std::numeric_limits<std::int32_t>::max());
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

// The options' codes beyond the short ones' letters.
enum LongOnly : int {
  VersionOption = 256,
  Utf8Option,
  SvgOption,
  PdfOption,
  PaperOption,
  SeedOption,
  CountOption,
  WallsOption,
  PngOption,
  CellPixelsOption,
  OrientationOption,
  TitleOption,
  NameLineOption,
  PerPageOption,
  AnswersPerPageOption,
};

constexpr option longOptions[] = {
    {"answers-per-page", required_argument, nullptr, AnswersPerPageOption},
    {"cell-pixels", required_argument, nullptr, CellPixelsOption},
    {"count", required_argument, nullptr, CountOption},
    {"directory", required_argument, nullptr, 'C'},
    {"help", no_argument, nullptr, 'h'},
    {"name-line", no_argument, nullptr, NameLineOption},
    {"orientation", required_argument, nullptr, OrientationOption},
    {"paper", required_argument, nullptr, PaperOption},
    {"pdf", no_argument, nullptr, PdfOption},
    {"per-page", required_argument, nullptr, PerPageOption},
    {"png", no_argument, nullptr, PngOption},
    {"quiet", no_argument, nullptr, 'q'},
    {"seed", required_argument, nullptr, SeedOption},
    {"svg", no_argument, nullptr, SvgOption},
    {"title", required_argument, nullptr, TitleOption},
    {"utf-8", no_argument, nullptr, Utf8Option},
    {"version", no_argument, nullptr, VersionOption},
    {"walls", required_argument, nullptr, WallsOption},
    {nullptr, 0, nullptr, 0},
};

// Takes an argument that getopt_long found no option in; returns its error: an abbreviation
// that begins several options names them.
int unknownOption(const std::string& argument) {
  if (argument.compare(0, 2, "--") == 0 && argument.size() > 2) {
    const std::string typed = argument.substr(2, argument.find('=') - 2);
    std::string matches;
    for (const option* known = longOptions; known->name != nullptr; ++known) {
      if (std::strncmp(known->name, typed.c_str(), typed.size()) == 0) {
        matches += std::string(matches.empty() ? "" : ", ") + "--" + known->name;
      }
    }
    if (matches.find(',') != std::string::npos) {
      return faultyArgument("'", "--" + typed, ("' may be any of " + matches).c_str());
    }
    if (!matches.empty() && argument.find('=') != std::string::npos) {
      return faultyArgument("'", matches, "' takes no value");
    }
  }
  return faultyArgument("unknown argument '", argument, "'");
}

// Takes the option's code and the argument it was typed in; returns its error when no value
// followed it.
int missingValue(int code, const std::string& argument) {
  const bool named = argument.compare(0, 2, "--") == 0;
  if (named && argument.find('=') != std::string::npos) {
    // mingw-w64's getopt_long says so of a value given to an option that takes none.
    return unknownOption(argument);
  }
  const std::string name = named ? argument : std::string("-") + static_cast<char>(code);
  const bool number = code == SeedOption || code == CountOption || code == CellPixelsOption ||
                      code == PerPageOption || code == AnswersPerPageOption;
  const char* what = code == 'C'                 ? "' needs a folder"
                     : number                    ? "' needs a number"
                     : code == PaperOption       ? "' needs a paper"
                     : code == OrientationOption ? "' needs portrait or landscape"
                     : code == TitleOption       ? "' needs a text"
                                                 : "' needs thin or solid";
  return faultyArgument("'", name, what);
}

// Takes a character; returns it as Unicode names it, "U+00E9".
std::string unicodeName(std::uint32_t character) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
  return name;
}

// Takes the text --title was given; returns the exit status of one the pages cannot show, with
// the first thing in it they cannot, or nothing.
std::optional<int> titleFault(const std::string& title) {
  const PageTextCheck check = checkPageText(title);
  switch (check.fault) {
    case PageTextFault::None:
      return std::nullopt;
    case PageTextFault::NotUtf8: {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(check.character));
      return faultyArgument(
          ("'--title' takes UTF-8, and its byte " + std::string(byte) + " is none").c_str());
    }
    case PageTextFault::Control:
      return faultyArgument(("'--title' holds the control character " +
                             unicodeName(check.character) + ", which no page shows")
                                .c_str());
    default:
      return faultyArgument("'--title' holds '", check.typed,
                            ("' (" + unicodeName(check.character) +
                             "), which the pages' font has not: Latin letters, digits and marks "
                             "alone")
                                .c_str());
  }
}

// Takes an option's code, its value, the argument it was typed in and the options to fill; sets
// what it asks. Returns the exit status of a faulty value, or nothing.
std::optional<int> takeValue(int code, const std::string& value, const std::string& argument,
                             Options& options) {
  switch (code) {
    case 'C':
      if (value.empty()) {
        return faultyArgument("'", argument.substr(0, argument.find('=') + 1), "' needs a folder");
      }
      options.output.folder = value;
      break;
    case SeedOption:
      options.seed = wholeNumberIn(value, std::numeric_limits<std::uint64_t>::max());
      if (!options.seed) {
        return faultyArgument("'--seed' takes a whole number from 0 to 18446744073709551615, not '",
                              value, "'");
      }
      break;
    case CountOption: {
      const std::optional<std::uint64_t> count = wholeNumberIn(value, maxMazeCount);
      if (!count || *count == 0) {
        return faultyArgument(
            ("'--count' takes a whole number from 1 to " + std::to_string(maxMazeCount) + ", not '")
                .c_str(),
            value, "'");
      }
      options.output.count = static_cast<unsigned>(*count);
      break;
    }
    case CellPixelsOption: {
      const std::optional<std::uint64_t> pixels = wholeNumberIn(value, maxCellPixels);
      if (!pixels || *pixels < minCellPixels) {
        return faultyArgument(
            ("'--cell-pixels' takes a whole number from " + std::to_string(minCellPixels) + " to " +
             std::to_string(maxCellPixels) + ", not '")
                .c_str(),
            value, "'");
      }
      options.output.cellPixels = static_cast<unsigned>(*pixels);
      break;
    }
    case PerPageOption:
    case AnswersPerPageOption: {
      const std::optional<std::uint64_t> mazes = wholeNumberIn(value, maxMazesOnPage);
      const char* name = code == PerPageOption ? "'--per-page'" : "'--answers-per-page'";
      if (!mazes || *mazes == 0) {
        return faultyArgument((std::string(name) + " takes a whole number from 1 to " +
                               std::to_string(maxMazesOnPage) + ", not '")
                                  .c_str(),
                              value, "'");
      }
      (code == PerPageOption ? options.output.perPage : options.output.answersPerPage) =
          static_cast<unsigned>(*mazes);
      break;
    }
    case TitleOption:
      if (const std::optional<int> fault = titleFault(value)) {
        return fault;
      }
      options.output.title = value;
      break;
    case PaperOption: {
      const std::optional<Paper> paper = paperIn(value);
      if (!paper) {
        return faultyArgument(
            "'--paper' takes a3, a4, a5, letter, legal, or WIDTHxHEIGHT in mm or in, 50 to 1200 "
            "mm a side, not '",
            value, "'");
      }
      options.output.paper = *paper;
      break;
    }
    case OrientationOption:
      if (lowerCase(value) == "portrait") {
        options.output.orientation = Orientation::Portrait;
      } else if (lowerCase(value) == "landscape") {
        options.output.orientation = Orientation::Landscape;
      } else {
        return faultyArgument("'--orientation' takes portrait or landscape, not '", value, "'");
      }
      break;
    default:  // WallsOption
      if (value == "solid" || value == "thin") {
        options.output.walls = value == "thin" ? Walls::Thin : Walls::Solid;
      } else {
        return faultyArgument("'--walls' takes thin or solid, not '", value, "'");
      }
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> answerArguments(const std::vector<std::string>& arguments, bool outputClosed,
                                   Options& options) {
  // getopt_long's own vector, its first entry the program's name, which it skips; it may reorder
  // the pointers, never the texts.
  std::vector<std::string> texts = {"maze"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> vector;
  for (std::string& text : texts) {
    if (*platformHelpSwitch != '\0' && text == platformHelpSwitch) {
      text = "--help";
    }
    vector.push_back(text.data());
  }
  vector.push_back(nullptr);
  const int count = static_cast<int>(texts.size());
  bool help = false;
  bool version = false;
  std::vector<std::string> sizes;  // The operands, in the order given.
  // Operands come back in order, as code 1, so that a negative number stands where a size may;
  // ':' first tells a missing value from an unknown option.
  opterr = 0;
  optind = 0;    // Starts afresh, as glibc and mingw-w64 both read it.
  int base = 0;  // Where the vector getopt_long reads begins: past a negative number it skipped.
  for (;;) {
    const int at = base + (optind == 0 ? 1 : optind);  // The argument getopt_long reads next.
    const int code =
        getopt_long(count - base, vector.data() + base, "-:C:hq", longOptions, nullptr);
    if (code == -1) {
      break;
    }
    const std::string argument = at < count ? texts[static_cast<std::size_t>(at)] : "";
    switch (code) {
      case 1:
        sizes.emplace_back(optarg);
        break;
      case 'h':
        help = true;
        break;
      case 'q':
        options.output.view = false;
        break;
      case VersionOption:
        version = true;
        break;
      case Utf8Option:
        options.output.utf8Files = true;
        break;
      case SvgOption:
        options.output.pictures = true;
        break;
      case PdfOption:
        options.output.pdf = true;
        break;
      case PngOption:
        options.output.png = true;
        break;
      case NameLineOption:
        options.output.nameLine = true;
        break;
      case ':':
        return missingValue(optopt, argument);
      case '?':
        if (argument.size() > 1 && argument[0] == '-' && argument[1] >= '0' && argument[1] <= '9') {
          // A negative size, refused below as a size. getopt_long reads it as options, so the
          // vector it reads begins again after it, the size standing for the program's name.
          sizes.push_back(argument);
          base = at;
          optind = 0;
          break;
        }
        return unknownOption(argument);
      default:
        if (const std::optional<int> fault = takeValue(code, optarg, argument, options)) {
          return fault;
        }
    }
  }
  // What follows "--" is operands alone.
  for (int i = base + optind; i < count; ++i) {
    sizes.push_back(texts[static_cast<std::size_t>(i)]);
  }
  std::int32_t sides[2] = {0, 0};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (i >= 2) {
      return faultyArgument("unknown argument '", sizes[i], "'");
    }
    // A digit first, or after a sign.
    const std::string& size = sizes[i];
    const std::size_t first = size.size() > 1 && (size[0] == '-' || size[0] == '+') ? 1 : 0;
    const bool number = !size.empty() && std::isdigit(static_cast<unsigned char>(size[first])) != 0;
    const std::optional<std::int32_t> side = sideIn(sizes[i]);
    if (!number) {
      return faultyArgument("unknown argument '", sizes[i], "'");
    }
    // Digits alone, after a plus sign perhaps, that spell more than a side can be.
    const std::string digits = size.substr(size[0] == '+' ? 1 : 0);
    const bool tooLarge = !side && digits.find_first_not_of("0123456789") == std::string::npos &&
                          !wholeNumberIn(digits, std::numeric_limits<std::int32_t>::max());
    if (tooLarge) {
      return faultyArgument(i == 0 ? "the width must be at most 2147483647, not '"
                                   : "the height must be at most 2147483647, not '",
                            sizes[i], "'");
    }
    if (!side) {
      return faultyArgument(i == 0 ? "the width must be an odd whole number of 7 or more, not '"
                                   : "the height must be an odd whole number of 7 or more, not '",
                            sizes[i], "'");
    }
    sides[i] = *side;
  }
  if (sizes.size() == 1) {
    return faultyArgument("the width '", sizes[0], "' needs a height after it");
  }
  if (help) {
    return answerOnStandardOutput(usage, outputClosed);
  }
  if (version) {
    return answerOnStandardOutput("maze " MAZE_VERSION "\n", outputClosed);
  }
  if (options.output.count != 0 && sizes.empty()) {
    return faultyArgument("'--count' needs a size after the options, as in 'maze --count ",
                          std::to_string(options.output.count), " 21 15'");
  }
  if (sizes.size() == 2) {
    options.size = MazeSize{sides[0], sides[1]};
    // Mazes sharing a page of a small paper may leave no room for a cell.
    for (const bool route : {false, true}) {
      const OutputOptions& output = options.output;
      const PageLayout page = pageLayout(sides[0], sides[1], output.paper, output.orientation,
                                         pageHeadsOf(output, route), mazesOnPage(output, route));
      if (output.pdf && !(page.cellMm > 0)) {
        return faultyArgument(("the paper has no room for " +
                               std::to_string(mazesOnPage(output, route)) +
                               (route ? " answers" : " mazes") + " of " + std::to_string(sides[0]) +
                               " x " + std::to_string(sides[1]) + " on a page")
                                  .c_str());
      }
    }
  }
  return std::nullopt;
}
