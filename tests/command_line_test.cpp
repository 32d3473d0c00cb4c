// The size on the command line and the options that go with it, end to end on the built
// program: one maze, no questions, and what the files and the console get.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "expected_texts.h"
#include "memory/pass_headroom.h"
#include "memory/pass_memory.h"
#include "output/file_names.h"
#include "pass/measured_run.h"
#include "platform/resources.h"
#include "run_maze.h"
#include "test_support.h"
#include "util/saturating.h"

namespace {

// Takes a text file of code page 932 glyphs; returns whether it holds one maze of the size,
// whole.
bool holdsMaze(const std::string& bytes, std::size_t width, std::size_t height) {
  // The glyphs are counted in bytes, not in the view, since each takes two bytes in code page 932.
  // A 21 x 15 maze whose lines end in LF is thus 15 * (2 * 21 + 1) = 645 bytes.
  const std::string view = consoleViewOf(bytes);
  // The size is compared first, so the text "<missing>", which readFile gives for a file that is
  // not there, already fails on its 9 bytes. The view must then start with a wall, the corner of
  // the maze, which takes three bytes in UTF-8. The route and the other walls are not looked at
  // here.
  return bytes.size() == height * (2 * width + programLineEnd().size()) &&
         view.find('?') == std::string::npos && view.compare(0, 3, wallGlyph) == 0;
}

// Takes a faulty argument's error; returns it as the program writes it.
std::string faulty(const std::string& error) {
  // Goes with exit status 2, for arguments the program cannot take. Faults met with well-formed
  // arguments, such as a missing folder, end with status 1 and do not point to the help, so their
  // cases spell out the whole line with text() instead.
  return "maze: " + error + "; see 'maze --help'\n";
}

// One command line and what must come of it. The width and height count only where folder is set,
// so the cases that fail leave them at 0.
struct CommandLineCase {
  const char* name;  // cppcheck-suppress unusedStructMember ; names the instantiated test
  std::vector<std::string> arguments;
  int status;
  // The parts expected on the error stream, in order. Empty means that the stream must be empty
  // too, as in a quiet run.
  std::vector<Expect> err;
  const char* folder;  // Where the files are to be; null where none is to be written.
  int width = 0;
  int height = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandLineCase. Without it a failed case would be shown as the raw bytes of the struct.
void PrintTo(const CommandLineCase& c, std::ostream* out) {
  for (const std::string& argument : c.arguments) {
    *out << argument << ' ';
  }
}

// Its instantiated tests belong to the suite EndToEnd/CommandLine, so the plain tests further down
// may use the suite name CommandLine without clashing with this fixture.
class CommandLine : public testing::TestWithParam<CommandLineCase> {};

// Runs one case of the table in a fresh folder, then looks into each folder the run could have
// written to, not just the one named. A maze that lands in the wrong place fails the case, as does
// a file left behind by a refused command line.
TEST_P(CommandLine, MakesOneMazeOrNamesTheFault) {
  const CommandLineCase& c = GetParam();
  // Comes before everything else because the relative paths below, of the folders made and the
  // files read, are resolved in this new folder.
  TempDir dir;
  for (const char* folder : {"sheet", "迷路"}) {
    ASSERT_TRUE(std::filesystem::create_directory(folder));
  }
  // Lets a case name something that exists but is no folder, which has to be told apart from a
  // name that does not exist at all.
  writeFile("file", "a file, not a folder\n");
  Surroundings surroundings;
  surroundings.arguments = c.arguments;
  // No input at all: nothing may be asked.
  const MazeRun run = runMaze("", dir.path(), surroundings);
  EXPECT_EQ(run.status, c.status);
  // Nothing goes to standard output, neither the maze nor an error; both are expected on the error
  // stream.
  EXPECT_EQ(run.out, "");
  // Checks the error stream against the expected parts and gives back the mazes it showed, one for
  // each maze() part. A quiet or failing case has none, which the check of views.empty() below
  // relies on.
  const std::vector<std::string> views = expectDialogue(run.err, c.err);
  for (const char* folder : {".", "sheet", "迷路"}) {
    const std::string bare = readFile(std::string(folder) + "/Maze.txt");
    const std::string answer = readFile(std::string(folder) + "/Ans.txt");
    // The folder is made a std::string so that the characters are compared; two const char
    // pointers would be compared by address.
    if (c.folder == nullptr || std::string(folder) != c.folder) {
      EXPECT_EQ(bare, "<missing>") << folder;
      EXPECT_EQ(answer, "<missing>") << folder;
      continue;
    }
    EXPECT_TRUE(holdsMaze(answer, c.width, c.height)) << folder;
    EXPECT_TRUE(holdsMaze(bare, c.width, c.height)) << folder;
    if (!views.empty()) {
      // The shown maze is the one with the route, so it is held against Ans.txt and not Maze.txt.
      EXPECT_EQ(consoleViewOf(answer), views.front());
    }
  }
}

// Has to stay above the table: the objects of one file at namespace scope are initialized from top
// to bottom, and the case MissingFolder reads this one.
const std::string noFolder = "No such file or directory";

// Status 0 means the maze was made, 1 that the run failed with well-formed arguments, 2 that an
// argument was faulty. Some values sit just at or past a bound: 2147483647 is odd and the largest
// side, so it gets as far as the memory check, while 2147483649 is odd too and fails for its size
// alone. The height of 23 nines is past even 64 bits, so it must not wrap round into a valid
// number. Repeated options, as in CellPixelsAtTheBounds, have each value accepted.
const CommandLineCase commandLineCases[] = {
    {"Size", {"21", "15"}, 0, {maze(21, 15)}, ".", 21, 15},
    {"Quiet", {"-q", "21", "15"}, 0, {}, ".", 21, 15},
    {"QuietLong", {"7", "--quiet", "7"}, 0, {}, ".", 7, 7},
    {"Folder", {"-C", "sheet", "9", "7"}, 0, {maze(9, 7)}, "sheet", 9, 7},
    {"FolderLong", {"--directory=sheet", "-q", "9", "7"}, 0, {}, "sheet", 9, 7},
    {"FolderNotInAscii", {"--directory", "迷路", "-q", "7", "9"}, 0, {}, "迷路", 7, 9},
    {"Letter", {"--paper=letter", "--svg", "-q", "7", "7"}, 0, {}, ".", 7, 7},
    {"PaperAsNamed", {"--paper", "Letter", "--paper=A4", "-q", "7", "7"}, 0, {}, ".", 7, 7},
    {"HeightPastTheLargestSide",
     {"7", "+99999999999999999999999"},
     2,
     {text(faulty("the height must be at most 2147483647, not '+99999999999999999999999'"))},
     nullptr},
    {"TooLargeForMemory",
     {"2147483647", "2147483647"},
     1,
     {text("maze: a maze of 2147483647 x 2147483647 cells needs more memory than this process "
           "can have now\n")},
     nullptr},
    {"MissingFolder",
     {"-C", "missing", "7", "7"},
     1,
     {text("maze: cannot write files into 'missing': " + noFolder + "\n")},
     nullptr},
    {"FolderThatIsAFile",
     {"-C", "file", "7", "7"},
     1,
     {text("maze: cannot write files into 'file': Not a directory\n")},
     nullptr},
    {"NoFolder", {"7", "7", "-C"}, 2, {text(faulty("'-C' needs a folder"))}, nullptr},
    {"EmptyFolder",
     {"--directory=", "7", "7"},
     2,
     {text(faulty("'--directory=' needs a folder"))},
     nullptr},
    {"OneNumber", {"21"}, 2, {text(faulty("the width '21' needs a height after it"))}, nullptr},
    {"EvenWidth",
     {"8", "9"},
     2,
     {text(faulty("the width must be an odd whole number of 7 or more, not '8'"))},
     nullptr},
    {"SmallHeight",
     {"9", "5"},
     2,
     {text(faulty("the height must be an odd whole number of 7 or more, not '5'"))},
     nullptr},
    {"NegativeWidth",
     {"-7", "7"},
     2,
     {text(faulty("the width must be an odd whole number of 7 or more, not '-7'"))},
     nullptr},
    {"WidthBeyondTheNumbers",
     {"2147483649", "7"},
     2,
     {text(faulty("the width must be at most 2147483647, not '2147483649'"))},
     nullptr},
    {"FullWidthDigits", {"７", "７"}, 2, {text(faulty("unknown argument '７'"))}, nullptr},
    {"ThirdNumber", {"7", "7", "7"}, 2, {text(faulty("unknown argument '7'"))}, nullptr},
    {"FullWidthSeed",
     {"--seed", "５", "7", "7"},
     2,
     {text(faulty("'--seed' takes a whole number from 0 to 18446744073709551615, not '５'"))},
     nullptr},
    {"EmptySeed",
     {"--seed=", "7", "7"},
     2,
     {text(faulty("'--seed' takes a whole number from 0 to 18446744073709551615, not ''"))},
     nullptr},
    {"OtherPaper",
     {"--paper", "a6", "7", "7"},
     2,
     {text(faulty("'--paper' takes a3, a4, a5, letter, legal, or WIDTHxHEIGHT in mm or in, 50 "
                  "to 1200 mm a side, not 'a6'"))},
     nullptr},
    {"OtherOrientation",
     {"--orientation=upright", "7", "7"},
     2,
     {text(faulty("'--orientation' takes portrait or landscape, not 'upright'"))},
     nullptr},
    // As GNU programs read them: options together, values joined, names shortened, "--".
    {"ShortOptionsTogether", {"-qC", "sheet", "9", "7"}, 0, {}, "sheet", 9, 7},
    {"ValueJoined", {"-qCsheet", "9", "7"}, 0, {}, "sheet", 9, 7},
    {"LongOptionsShortened",
     {"--qu", "--dir", "sheet", "--wal=thin", "9", "7"},
     0,
     {},
     "sheet",
     9,
     7},
    {"EndOfOptions", {"-q", "--", "9", "7"}, 0, {}, ".", 9, 7},
    {"PlusSign", {"-q", "+9", "+7"}, 0, {}, ".", 9, 7},
    {"NegativeAfterTheEnd",
     {"--", "9", "-7"},
     2,
     {text(faulty("the height must be an odd whole number of 7 or more, not '-7'"))},
     nullptr},
    {"OptionAfterTheEnd",
     {"--", "-q", "9", "7"},
     2,
     {text(faulty("unknown argument '-q'"))},
     nullptr},
    {"AmbiguousOption",
     {"--s", "7", "7"},
     2,
     {text(faulty("'--s' may be any of --seed, --svg"))},
     nullptr},
    {"ValueForAFlag",
     {"--svg=yes", "7", "7"},
     2,
     {text(faulty("'--svg' takes no value"))},
     nullptr},
    {"CountZero",
     {"--count", "0", "7", "7"},
     2,
     {text(faulty("'--count' takes a whole number from 1 to 1000, not '0'"))},
     nullptr},
    {"CountNegative",
     {"--count", "-2", "7", "7"},
     2,
     {text(faulty("'--count' takes a whole number from 1 to 1000, not '-2'"))},
     nullptr},
    {"CountNoNumber",
     {"--count=x", "7", "7"},
     2,
     {text(faulty("'--count' takes a whole number from 1 to 1000, not 'x'"))},
     nullptr},
    {"CountBeyondTheBound",
     {"--count", "1001", "7", "7"},
     2,
     {text(faulty("'--count' takes a whole number from 1 to 1000, not '1001'"))},
     nullptr},
    {"CountWithNothingAfter", {"--count"}, 2, {text(faulty("'--count' needs a number"))}, nullptr},
    {"PaperWithNothingAfter", {"--paper"}, 2, {text(faulty("'--paper' needs a paper"))}, nullptr},
    {"CountOfOneWithoutASize",
     {"--count", "1"},
     2,
     {text(faulty("'--count' needs a size after the options, as in 'maze --count 1 21 15'"))},
     nullptr},
    {"CountWithoutASize",
     {"--count", "3"},
     2,
     {text(faulty("'--count' needs a size after the options, as in 'maze --count 3 21 15'"))},
     nullptr},
    {"DottedWalls",
     {"--walls", "dotted", "7", "7"},
     2,
     {text(faulty("'--walls' takes thin or solid, not 'dotted'"))},
     nullptr},
    {"CellPixelsZero",
     {"--png", "--cell-pixels", "0", "7", "7"},
     2,
     {text(faulty("'--cell-pixels' takes a whole number from 1 to 64, not '0'"))},
     nullptr},
    {"CellPixelsBeyondTheBound",
     {"--png", "--cell-pixels=65", "7", "7"},
     2,
     {text(faulty("'--cell-pixels' takes a whole number from 1 to 64, not '65'"))},
     nullptr},
    {"CellPixelsNoNumber",
     {"--cell-pixels", "8px", "7", "7"},
     2,
     {text(faulty("'--cell-pixels' takes a whole number from 1 to 64, not '8px'"))},
     nullptr},
    {"CellPixelsWithNothingAfter",
     {"7", "7", "--cell-pixels"},
     2,
     {text(faulty("'--cell-pixels' needs a number"))},
     nullptr},
    {"CellPixelsAtTheBounds",
     {"-q", "--png", "--cell-pixels", "1", "--cell-pixels=64", "9", "7"},
     0,
     {},
     ".",
     9,
     7},
    {"TitleOfACharacterThePagesFontHasNot",
     {"--pdf", "--title", "Maze \u5B57 day", "7", "7"},
     2,
     {text(faulty("'--title' holds '\u5B57' (U+5B57), which the pages' font has not: Latin "
                  "letters, digits and marks alone"))},
     nullptr},
    {"TitleWithAControlCharacter",
     {"--svg", "--title", "Maze\tday", "7", "7"},
     2,
     {text(faulty("'--title' holds the control character U+0009, which no page shows"))},
     nullptr},
    {"TitleWithNothingAfter",
     {"7", "7", "--title"},
     2,
     {text(faulty("'--title' needs a text"))},
     nullptr},
    {"PerPageZero",
     {"--pdf", "--count", "4", "--per-page", "0", "7", "7"},
     2,
     {text(faulty("'--per-page' takes a whole number from 1 to 16, not '0'"))},
     nullptr},
    {"AnswersPerPageBeyondTheBound",
     {"--pdf", "--answers-per-page=17", "7", "7"},
     2,
     {text(faulty("'--answers-per-page' takes a whole number from 1 to 16, not '17'"))},
     nullptr},
    {"PerPageWithNothingAfter",
     {"--per-page"},
     2,
     {text(faulty("'--per-page' needs a number"))},
     nullptr},
    {"MoreAnswersToAPageThanASmallPaperHolds",
     {"--pdf", "--paper", "50x50mm", "--count", "16", "--answers-per-page", "16", "7", "7"},
     2,
     {text(faulty("the paper has no room for 16 answers of 7 x 7 on a page"))},
     nullptr},
    {"ATitleInLatinLettersAndMarks",
     {"-q", "--svg", "--pdf", "--name-line", "--title",
      "Caf\u00E9 \u2014 N\u00BA 1 & <b> (\u20AC5)", "9", "7"},
     0,
     {},
     ".",
     9,
     7},
    {"AmbiguousWithTheImages",
     {"--c", "3", "7", "7"},
     2,
     {text(faulty("'--c' may be any of --cell-pixels, --count"))},
     nullptr},
};

// The table's cases become tests when GoogleTest registers them, so a new row needs nothing more
// than a name of its own.
INSTANTIATE_TEST_SUITE_P(EndToEnd, CommandLine, testing::ValuesIn(commandLineCases),
                         [](const testing::TestParamInfo<CommandLineCase>& info) {
                           // Gives names such as
                           // EndToEnd/CommandLine.MakesOneMazeOrNamesTheFault/Quiet. GoogleTest
                           // takes only letters, digits and underscores here and refuses a name
                           // used twice.
                           return std::string(info.param.name);
                         });

// In UTF-8 the byte 0xE9 opens a sequence of three bytes, but a space follows it, and 0xC3 opens
// one of two but ends the text. Both are stray, and the error must name the first.
TEST(CommandLine, ATitleNotInUtf8IsNamedByItsFirstStrayByteAndWritesNothing) {
  TempDir dir;
  Surroundings surroundings;
  surroundings.arguments = {"--svg", "--pdf", "--title=Caf\xE9 \xC3", "7", "7"};
  const MazeRun run = runMaze("", dir.path(), surroundings);
  EXPECT_EQ(run.status, 2);
  // Windows hands the program its command line in UTF-16, the byte already a replacement
  // character.
  EXPECT_EQ(run.err,
            programUnderTest().size() > 1
                ? faulty("'--title' holds '\uFFFD' (U+FFFD), which the pages' font has not: "
                         "Latin letters, digits and marks alone")
                : faulty("'--title' takes UTF-8, and its byte 0xE9 is none"));
  // The title is refused before any output is opened, so not even an empty file may be left.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Takes the right to write from a folder in the way that works for the user running the tests, by
// its modes or by a read-only mount, and expects the same error with a different reason.
TEST(CommandLineFolder, OneThatCannotBeWrittenIsAFaultAndKeepsWhatItHolds) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("locked"));
  // Written while the folder still takes files; neither the modes nor the mount set below would
  // let it in afterwards.
  writeFile("locked/Maze.txt", "an earlier maze\n");
  Surroundings surroundings;
  surroundings.arguments = {"-C", "locked", "7", "7"};
  std::string reason = "Permission denied";
  if (geteuid() == 0) {
    // Root writes in any folder its modes forbid, but in none of a read-only mount.
    surroundings.readOnlyFolder = dir.path() + "/locked";
    reason = "Read-only file system";
  } else {
    // Leaves reading and searching but no writing, so the file inside can still be read back at
    // the end.
    ASSERT_EQ(chmod("locked", 0555), 0);
  }
  const MazeRun run = runMaze("", dir.path(), surroundings);
  // Status 125 stands for surroundings that could not be set up, not for a result of the maze
  // program, so it must be looked at before any expectation on the run.
  if (run.status == 125) {
    GTEST_SKIP() << "no mount namespace can be made here";
  }
  if (programUnderTest().size() > 1) {
    // Windows says nothing of the folder before a file is opened, and wine's files are opened by
    // its server, outside the mount namespace.
    GTEST_SKIP() << "the folder's modes and mounts are the build machine's";
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "maze: cannot write files into 'locked': " + reason + "\n");
  EXPECT_EQ(readFile("locked/Maze.txt"), "an earlier maze\n");
  // Removing a file needs write permission on the folder that holds it, so the modes are given
  // back before dir is cleaned up.
  chmod("locked", 0755);
}

// Measures the files of a run without a disk, makes the same run for real and compares the sizes
// one by one. A total alone would hide two errors that cancel out, and a wrong size would make the
// check for free space refuse runs that fit or let through some that do not.
TEST(FullDisk, WhatARunIsMeasuredToTakeIsWhatItWritesFileByFile) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "the measuring is the Linux build's, whose text files end lines in LF";
  }
  // Every output, and the pages' heads and grids, which each PDF lays out its own way.
  OutputOptions options;
  options.view = false;
  options.pictures = true;
  options.pdf = true;
  options.png = true;
  // Seven mazes leave the last pages partly filled: 4 + 3 at four mazes to a page, 6 + 1 at six
  // answers to a page. So both full and short pages are measured.
  options.count = 7;
  options.title = "Maze day \u2014 (4b)";
  options.nameLine = true;
  options.perPage = 4;
  options.answersPerPage = 6;
  PassPlan plan;
  // Called for the plan it fills in, which the measuring below takes; the largest number stands in
  // for the memory so that no limit gets in the way.
  ASSERT_EQ(headroomForPass(21, 15, std::numeric_limits<std::uint64_t>::max(), options, plan),
            PassHeadroom::Enough);
  // The size, the options and the seed 40 must stay in step with the arguments given to the
  // program below. The seed matters because the sizes of pictures, and of compressed data above
  // all, depend on the maze drawn.
  const std::optional<std::vector<std::uint64_t>> measured =
      measureRunFiles(MazeSize{21, 15}, options, 40, plan);
  ASSERT_TRUE(measured);
  TempDir dir;
  Surroundings surroundings;
  surroundings.arguments = {
      "-q", "--svg",   "--pdf",       "--png",       "--count",    "7", "--seed",
      "40", "--title", options.title, "--name-line", "--per-page", "4", "--answers-per-page",
      "6",  "21",      "15"};
  ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  std::vector<std::string> names;
  // Builds the names in the order of the measured sizes: the files of sheet 1, of sheet 2 and so
  // on, then those the whole run shares. The comparison below goes by position, so a change of
  // order on either side breaks it.
  for (unsigned sheet = 1; sheet <= options.count; ++sheet) {
    const PassFileNames pass = passFileNames(options, sheet, true);
    names.insert(names.end(), pass.names, pass.names + pass.count);
  }
  const PassFileNames run = runFileNames(options);
  names.insert(names.end(), run.names, run.names + run.count);
  // Has to stop the test when the lengths differ, as the loop below uses one index for both lists.
  ASSERT_EQ(measured->size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ((*measured)[i], std::filesystem::file_size(names[i])) << names[i];
  }
}

// Goes through the check for free space in the dialogue, on the command line, with pictures and
// with --count, on a file system of 1048576 bytes. A text file takes height * (2 * width + 1)
// bytes, and each maze has two of them.
TEST(FullDisk, ASizeWhoseFilesDoNotFitIsRefusedUpFront) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "wine's files are written by its server, outside the mount namespace";
  }
  // A megabyte: the files of 101 x 101 take 41 KB, those of 1001 x 1001 4 MB.
  Surroundings small;
  // The limit holds for the file system the program writes to, so real free space on the machine
  // does not change the outcome.
  small.fileSystemBytes = 1 << 20;
  TempDir dir;
  MazeRun run = runMaze("1001 1001\n101 101\n0\n0\n", dir.path(), small);
  if (run.status == 125) {
    GTEST_SKIP() << "no mount namespace can be made here (it takes root)";
  }
  EXPECT_EQ(run.status, 0);
  // In the dialogue a size that does not fit is no failure: the program says so and asks again.
  // The 101 x 101 typed next is made, and the two zeros decline a repeat and a start over.
  expectDialogue(run.err, {text(widthPrompt + heightPrompt + "1001,1001\n" + diskShort +
                                widthPrompt + heightPrompt + "101,101\n"),
                           maze(101, 101), text(repeatQuestion), text(startOverQuestion)});
  // The files a pass overwrites give their space back: 401 x 401 fits again after a start over,
  // where its files twice over, 644 KB, would not.
  run = runMaze("401 401\n0\n1\n401 401\n0\n0\n", dir.path(), small);
  // Here the answers were 0 for no repeat, 1 for a start over, the size once more and two zeros to
  // end. Both passes write the same two files.
  EXPECT_EQ(run.status, 0);
  // The status does not tell enough, since the first run above ended with 0 too after a refusal;
  // the message must be absent.
  EXPECT_EQ(run.err.find(diskShort), std::string::npos);
  // With the size on the command line there is no one to ask for another, so the same shortage
  // ends the run with status 1.
  small.arguments = {"-q", "1001", "1001"};
  run = runMaze("", dir.path(), small);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "maze: the files of a maze of 1001 x 1001 cells need more disk space than "
            "is free\n");
  // 644 KB of text fit; the pictures beside them, 1.1 MB more, do not.
  small.arguments = {"-q", "401", "401"};
  EXPECT_EQ(runMaze("", dir.path(), small).status, 0);
  small.arguments = {"--svg", "-q", "401", "401"};
  EXPECT_EQ(runMaze("", dir.path(), small).status, 1);
  // The images of 301 x 301 at 8 pixels a cell would take 2 MB had they not compressed; they
  // take 55 KB, and are made.
  small.arguments = {"--png", "-q", "301", "301"};
  EXPECT_EQ(runMaze("", dir.path(), small).status, 0);
  // A run of --count is checked whole, before its first maze: ten of 101 x 101 fit, thirty not.
  small.arguments = {"-q", "--count", "30", "101", "101"};
  // Thirty mazes take 30 * 2 * 101 * 203 = 1230180 bytes, past the 1048576 there are, though any
  // one of them would fit.
  run = runMaze("", dir.path(), small);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "maze: the files of 30 mazes of 101 x 101 cells need more disk space than is free\n");
  // Ten take 410060 bytes, so it is the total that decides and not the use of --count.
  small.arguments = {"-q", "--count", "10", "101", "101"};
  EXPECT_EQ(runMaze("", dir.path(), small).status, 0);
}

// Takes what a file holds after a stopped pass, what it held before and the whole of what the
// pass writes; returns whether it is one of what a stopped pass may leave: the old file whole,
// nothing, or a beginning of the new one, up to all of it.
bool leftWhole(const std::string& file, const std::string& old, const std::string& whole) {
  // An empty file passes, as a beginning of length 0. A file longer than the new one fails,
  // because compare clips whole to its own length and then finds the lengths unequal. A file that
  // has vanished reads as "<missing>", which is neither the old text nor a beginning of the new,
  // so it fails too.
  return file == old || whole.compare(0, file.size(), file) == 0;
}

// Stops passes in two ways, by SIGKILL after growing delays and by a limit on file size, and
// checks both files each time. The seed is fixed so that every pass writes the same bytes, else
// there would be no whole text to hold a partial file against.
TEST(StoppedPass, LeavesEachFileOldWholeEmptyOrABeginningOfTheNew) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "the signals and limits are the build machine's";
  }
  // What the passes write, whole: 2001 x 2001 is 8 MB a file, a tenth of a second or so.
  const std::vector<std::string> arguments = {"-q", "--seed", "2", "2001", "2001"};
  std::string whole[2];
  {
    TempDir dir;
    Surroundings surroundings;
    surroundings.arguments = arguments;
    ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
    whole[0] = readFile("Maze.txt");
    whole[1] = readFile("Ans.txt");
  }
  const char* const names[2] = {"Maze.txt", "Ans.txt"};
  const std::string old[2] = {"an earlier Maze.txt\n", "an earlier Ans.txt\n"};
  // Reads the files by their bare names, so it must be called while the folder of the stopped pass
  // is still the current one.
  const auto expectLeftWhole = [&](const std::string& how) {
    for (int i = 0; i < 2; ++i) {
      const std::string file = readFile(names[i]);
      EXPECT_TRUE(leftWhole(file, old[i], whole[i]))
          << names[i] << ", " << how << ": " << file.size() << " bytes, not what a pass leaves";
    }
  };
  // Killed at points all through the pass: before the files, while they are written, after.
  for (int delay = 0; delay <= 150; delay += 5) {
    // A new folder for each delay puts the old files back; otherwise what one killed pass left
    // would be taken for the result of the next.
    TempDir dir;
    writeFile(names[0], old[0]);
    writeFile(names[1], old[1]);
    // Forks by hand because runMaze returns only when the program has ended, too late to kill it.
    const pid_t child = fork();
    if (child == 0) {
      // The child gets no input and its errors are dropped: a pass cut off at a random point has
      // no message worth checking.
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 2);
      std::vector<std::string> command = programUnderTest();
      command.insert(command.end(), arguments.begin(), arguments.end());
      // Must not return in the child, or a second copy of this test would go on from here.
      execute(command);
    }
    // The delay counts from the fork, so at the shortest ones the program may not even have
    // started, and the old files should be found as they were.
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // SIGKILL cannot be caught, so the program gets no chance to tidy up. If the pass has already
    // ended, its process id is still reserved until it is waited for, so the signal cannot hit
    // another process.
    kill(child, SIGKILL);
    // Waits for the child to be gone before the files are read, so that nothing is still writing
    // to them.
    exitStatusOf(child);
    expectLeftWhole("killed after " + std::to_string(delay) + " ms");
  }
  // A file size limit met at points all through the files.
  for (std::uint64_t limit = 4096; limit < whole[0].size(); limit = limit * 3 + 4096) {
    // The limits run 4096, 16384, 53248, 163840, 495616, 1490944 and 4476928 bytes; the next,
    // 13434880, is past the 8010003 bytes of the file and ends the loop.
    TempDir dir;
    writeFile(names[0], old[0]);
    writeFile(names[1], old[1]);
    Surroundings limited;
    limited.arguments = arguments;
    limited.fileSizeLimit = limit;
    const MazeRun run = runMaze("", dir.path(), limited);
    // Passing the limit raises SIGXFSZ, which by default kills the process. Status 1 and the
    // message show that the program meets it as a failed write instead. Each limit is below the
    // size of Maze.txt, so that is the file named.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "maze: cannot write 'Maze.txt': File too large\n");
    expectLeftWhole("a file size limit of " + std::to_string(limit));
  }
}

// Takes the arguments and the input; runs the program in a folder of its own and returns its
// error stream, line ends as "\n", and the bytes of Maze.txt, Ans.txt and Ans.svg.
std::vector<std::string> runLeaving(const std::vector<std::string>& arguments,
                                    const std::string& input) {
  TempDir dir;
  Surroundings surroundings;
  surroundings.arguments = arguments;
  const MazeRun run = runMaze(input, dir.path(), surroundings);
  // An EXPECT and not an ASSERT, which could not be used in a function that returns a value. The
  // stream may hold a whole maze, so the message is cut to 200 bytes.
  EXPECT_EQ(run.status, 0) << run.err.substr(0, 200);
  // The files are read before dir goes out of scope and takes them along. The order is fixed, as
  // callers go by index: 0 the stream, 1 Maze.txt, 2 Ans.txt, 3 Ans.svg, which reads "<missing>"
  // in a run without --svg.
  return {run.err, readFile("Maze.txt"), readFile("Ans.txt"), readFile("Ans.svg")};
}

// Makes one maze from arguments and one from typed input with the same seed, and expects the same
// view and files. The two zeros typed decline a repeat and a start over.
TEST(CommandLine, MakesTheMazeTheDialogueMakesForTheSameSeed) {
  const std::vector<std::string> given = runLeaving({"--seed", "11", "--svg", "21", "15"}, "");
  const std::vector<std::string> typed = runLeaving({"--seed", "11", "--svg"}, "21 15\n0\n0\n");
  const std::vector<std::string> views =
      expectDialogue(typed[0], {text(widthPrompt + heightPrompt + "21,15\n"), maze(21, 15),
                                text(repeatQuestion), text(startOverQuestion)});
  // Stops the test if no maze was shown, since views[0] is read next.
  ASSERT_EQ(views.size(), 1U);
  EXPECT_EQ(given[0], views[0]);
  // Starts at 1 because the streams differ by the prompts; their mazes were compared just above.
  for (std::size_t i = 1; i < given.size(); ++i) {
    EXPECT_EQ(given[i], typed[i]) << "file " << i;
  }
  // If neither run had made a picture, both would read "<missing>" and compare equal, so the
  // picture is also checked for its end.
  EXPECT_NE(given[3].find("</svg>"), std::string::npos);
}

// Takes the names of what a folder holds; returns them sorted.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::transform(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator(),
                 std::back_inserter(names),
                 [](const auto& entry) { return entry.path().filename().string(); });
  // A directory iterator gives its entries in no set order, so they are sorted to be compared with
  // a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// The numbers are padded to the digits of the count, so sorting by name is sorting by sheet: 01 to
// 10 for ten mazes, plain 1 to 3 for three. Even a run of one is numbered, while a PDF is shared
// by the run and has no number.
TEST(Count, NumbersTheFilesSoThatTheySort) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> names;
  };
  // The names are listed in byte order, as namesIn sorts them: "-" comes before ".", so Ans-10.txt
  // stands before Ans.pdf.
  const Case cases[] = {
      {{"--count", "1"}, {"Ans-1.txt", "Maze-1.txt"}},
      {{"--count", "3", "--svg"},
       {"Ans-1.svg", "Ans-1.txt", "Ans-2.svg", "Ans-2.txt", "Ans-3.svg", "Ans-3.txt", "Maze-1.svg",
        "Maze-1.txt", "Maze-2.svg", "Maze-2.txt", "Maze-3.svg", "Maze-3.txt"}},
      {{"--count", "10", "--pdf"},
       {"Ans-01.txt",  "Ans-02.txt",  "Ans-03.txt",  "Ans-04.txt",  "Ans-05.txt",  "Ans-06.txt",
        "Ans-07.txt",  "Ans-08.txt",  "Ans-09.txt",  "Ans-10.txt",  "Ans.pdf",     "Maze-01.txt",
        "Maze-02.txt", "Maze-03.txt", "Maze-04.txt", "Maze-05.txt", "Maze-06.txt", "Maze-07.txt",
        "Maze-08.txt", "Maze-09.txt", "Maze-10.txt", "Maze.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    TempDir dir;
    std::filesystem::create_directory("sheets");
    Surroundings surroundings;
    surroundings.arguments = c.arguments;
    surroundings.arguments.insert(surroundings.arguments.end(), {"-q", "-C", "sheets", "9", "7"});
    const MazeRun run = runMaze("", dir.path(), surroundings);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(namesIn("sheets"), c.names);
  }
}

// The seed starts 100 below the largest 64-bit number, so the run of 200 passes the end of the
// range about halfway and shows that the seeds go on from 0.
TEST(Count, EachMazeIsTheMazeOfItsSeedAloneAndAllDiffer) {
  TempDir dir;
  Surroundings surroundings;
  surroundings.arguments = {"-q",      "--svg", "--seed", "18446744073709551515",
                            "--count", "200",   "21",     "15"};
  ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  std::vector<std::string> answers;
  for (int k = 1; k <= 200; ++k) {
    // Pads to the three digits of 200: 7 becomes 007 and 42 becomes 042.
    const std::string number = (k < 10 ? "00" : k < 100 ? "0" : "") + std::to_string(k);
    answers.push_back(readFile("Ans-" + number + ".txt"));
    ASSERT_TRUE(holdsMaze(answers.back(), 21, 15)) << number;
  }
  std::vector<std::string> different = answers;
  std::sort(different.begin(), different.end());
  // Sorting has put equal mazes side by side, so unique leaves one of each and the distance to its
  // end is the number of different ones.
  EXPECT_EQ(std::unique(different.begin(), different.end()) - different.begin(), 200)
      << "200 seeds, 200 mazes";
  // The k-th is the maze of the seed S + k - 1 made alone, the seeds going on past the largest
  // from 0; its picture names that seed and its sheet.
  struct Sheet {
    const char* number;
    const char* seed;
  };
  // Sheet 101 has the seed 18446744073709551515 + 100, the largest there is; sheet 102 wraps to 0,
  // and sheet 200 is 98 further on. The first and last sheets and both sides of the wrap are thus
  // covered.
  for (const Sheet sheet :
       {Sheet{"001", "18446744073709551515"}, Sheet{"101", "18446744073709551615"},
        Sheet{"102", "0"}, Sheet{"200", "98"}}) {
    SCOPED_TRACE(sheet.number);
    // From here on bare names mean this folder, so the files of the long run are read by their
    // full path.
    const TempDir alone;
    surroundings.arguments = {"-q", "--svg", "--seed", sheet.seed, "21", "15"};
    ASSERT_EQ(runMaze("", alone.path(), surroundings).status, 0);
    const std::string kth = dir.path() + "/Ans-" + sheet.number;
    EXPECT_EQ(readFile(kth + ".txt"), readFile("Ans.txt"));
    EXPECT_EQ(readFile(dir.path() + "/Maze-" + sheet.number + ".txt"), readFile("Maze.txt"));
    const std::string caption = "Answer \u00B7 21 x 15 \u00B7 seed " + std::string(sheet.seed);
    // The closing tag right after the seed shows that a maze made alone carries no sheet number.
    EXPECT_NE(readFile("Ans.svg").find(">" + caption + "</text>"), std::string::npos);
    // On the sheet of a run the number follows unpadded: stoi turns "001" into 1, so the caption
    // ends in 1/200.
    EXPECT_NE(readFile(kth + ".svg")
                  .find(">" + caption + " \u00B7 " + std::to_string(std::stoi(sheet.number)) +
                        "/200</text>"),
              std::string::npos);
  }
}

// Makes the same five mazes twice, plain and as a worksheet with heads and shared pages, to show
// that the layout options do not reach the carving.
TEST(Count, AWorksheetsHeadsAndSharedPagesChangeNoMazeNorItsTextFiles) {
  const TempDir plain;
  Surroundings surroundings;
  surroundings.arguments = {"-q", "--svg", "--count", "5", "--seed", "3", "21", "15"};
  ASSERT_EQ(runMaze("", plain.path(), surroundings).status, 0);
  const TempDir sheets;
  surroundings.arguments = {"-q",
                            "--svg",
                            "--pdf",
                            "--count",
                            "5",
                            "--seed",
                            "3",
                            "--title",
                            "Maze day",
                            "--name-line",
                            "--per-page",
                            "4",
                            "--answers-per-page",
                            "2",
                            "21",
                            "15"};
  ASSERT_EQ(runMaze("", sheets.path(), surroundings).status, 0);
  // The pictures' walls and routes, their paths, line for line.
  const auto paths = [](const std::string& picture) {
    std::string kept;
    // Each search starts one past the last match, so the loop moves on and gathers the paths in
    // the order they are drawn.
    for (std::size_t at = picture.find("<path stroke"); at != std::string::npos;
         at = picture.find("<path stroke", at + 1)) {
      kept += picture.substr(at, picture.find('\n', at) - at + 1);
    }
    return kept;
  };
  // The first and the last maze. With four mazes or two answers to a page, the fifth is alone on
  // its page, where a mistake in laying out a short page would show.
  for (const char* file : {"Maze-1", "Ans-1", "Maze-5", "Ans-5"}) {
    SCOPED_TRACE(file);
    const std::string name = file;
    EXPECT_EQ(readFile(sheets.path() + "/" + name + ".txt"),
              readFile(plain.path() + "/" + name + ".txt"));
    const std::string picture = readFile(sheets.path() + "/" + name + ".svg");
    // Only the paths are compared, because the title makes the rest of the two pictures differ.
    EXPECT_EQ(paths(picture), paths(readFile(plain.path() + "/" + name + ".svg")));
    EXPECT_NE(picture.find(">Maze day</text>"), std::string::npos);
  }
}

// No seed is given, so the one the program chose has to be read out of the picture, then used to
// make the maze again.
TEST(Count, WithoutASeedEachSheetShowsTheSeedThatMakesItAgainAndItsNumber) {
  // The last sheet of a run of one, and of two.
  for (const int count : {1, 2}) {
    SCOPED_TRACE(count);
    TempDir dir;
    Surroundings surroundings;
    surroundings.arguments = {"-q", "--svg", "--count", std::to_string(count), "21", "15"};
    ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
    const std::string last = std::to_string(count);
    const std::string picture = readFile("Ans-" + last + ".svg");
    const std::string caption = ">Answer \u00B7 21 x 15 \u00B7 seed ";
    const std::size_t at = picture.find(caption);
    ASSERT_NE(at, std::string::npos) << "the sheet shows the seed that makes it again";
    const std::size_t from = at + caption.size();
    // The seed runs from the end of the caption's fixed part to the next space, which comes before
    // the dot and the sheet number.
    const std::string seed = picture.substr(from, picture.find(' ', from) - from);
    const std::size_t end = picture.find("</text>", at);
    const std::string sheet = joined({" \u00B7 ", last, "/", last});
    ASSERT_NE(end, std::string::npos);
    // Looks at the end of the text, just before its closing tag: with two mazes the last sheet
    // must end in 2/2.
    EXPECT_EQ(picture.compare(end - sheet.size(), sheet.size(), sheet), 0)
        << picture.substr(at, end - at);
    const TempDir alone;
    surroundings.arguments = {"-q", "--seed", seed, "21", "15"};
    ASSERT_EQ(runMaze("", alone.path(), surroundings).status, 0);
    // The text files are compared, not the pictures, whose captions differ by the sheet number.
    EXPECT_EQ(readFile("Ans.txt"), readFile(dir.path() + "/Ans-" + last + ".txt"));
  }
}

// On Linux each write to /dev/full fails as if the disk were full. The run must then end with
// status 1, yet the files, written elsewhere, must be whole.
TEST(CommandLine, AViewThatCannotBeWrittenFailsTheRunButNotItsFiles) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "/dev/full is the build machine's";
  }
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{"21", "15"}, {"Maze.txt", "Ans.txt"}},
      {{"--count", "2", "21", "15"}, {"Maze-1.txt", "Ans-1.txt", "Maze-2.txt", "Ans-2.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    TempDir dir;
    Surroundings full;
    full.errorStreamFile = "/dev/full";
    full.arguments = c.arguments;
    EXPECT_EQ(runMaze("", dir.path(), full).status, 1);
    // With --count 2 the second maze's files are expected as well, so a view that failed for the
    // first must not end the run there.
    for (const std::string& file : c.files) {
      EXPECT_TRUE(holdsMaze(readFile(file), 21, 15)) << file;
    }
  }
}

// The view on the error stream is UTF-8, so it serves as the pattern for both UTF-8 files. The
// seed is the same in both runs so that the two encodings can be compared too.
TEST(CommandLine, Utf8FilesHoldTheViewsGlyphs) {
  const std::vector<std::string> utf8 = runLeaving({"--utf-8", "--seed", "4", "21", "15"}, "");
  const std::vector<std::string> shiftJis = runLeaving({"--seed", "4", "21", "15"}, "");
  // Byte for byte the view of a UTF-8 terminal; Maze.txt the same without the route.
  EXPECT_EQ(withNewlines(utf8[2]), utf8[0]);
  std::string bare = utf8[0];
  // Replaces the route glyphs one by one until none is found. It ends because the open glyph put
  // in does not contain the route glyph.
  for (std::size_t at; (at = bare.find(routeGlyph)) != std::string::npos;) {
    bare.replace(at, routeGlyph.size(), openGlyph);
  }
  EXPECT_EQ(withNewlines(utf8[1]), bare);
  // The same maze as the Shift_JIS files hold.
  EXPECT_EQ(withNewlines(utf8[2]), consoleViewOf(shiftJis[2]));
  EXPECT_EQ(withNewlines(utf8[1]), consoleViewOf(shiftJis[1]));
}

TEST(Quiet, TheDialogueAsksAsEverButShowsNoMaze) {
  TempDir dir;
  Surroundings surroundings;
  surroundings.arguments = {"-q"};
  // The answers are the size, 1 for a repeat, 0 for no more and 0 for no start over. Two mazes are
  // made, so the repeat question comes twice, and no maze may appear between them.
  const MazeRun run = runMaze("9 7\n1\n0\n0\n", dir.path(), surroundings);
  EXPECT_EQ(run.status, 0);
  expectDialogue(run.err, {text(widthPrompt + heightPrompt + "9,7\n"), text(repeatQuestion),
                           text(repeatQuestion), text(startOverQuestion)});
  EXPECT_TRUE(holdsMaze(readFile("Ans.txt"), 9, 7));
  EXPECT_TRUE(holdsMaze(readFile("Maze.txt"), 9, 7));
}

}  // namespace

namespace {

// Runs the program for several sizes and outputs, and holds its measured peak of resident memory
// against what headroomForPass counts for the same pass. The count must be no lower than the peak
// and at most half as much again.
TEST(MemoryCheck, CountsWhatAPassHoldsAtItsPeakAndLittleMore) {
  // AddressSanitizer adds shadow memory and padding of its own, and a program started through
  // another has that one's memory beside its own; neither is in the count.
  if (underAddressSanitizer || programUnderTest().size() > 1) {
    GTEST_SKIP() << "what the program holds is its own only here, without a sanitizer";
  }
  struct Case {
    std::vector<std::string> options;
    std::int32_t width;
    std::int32_t height;
  };
  // The program alone, with the view's buffer and with the pictures'; squares with the view's
  // quads and without, in either encoding; mazes 7 cells wide and high, whose bands are a line.
  const Case cases[] = {
      {{"-q"}, 7, 7},
      {{}, 7, 7},
      {{"--svg"}, 7, 7},
      {{"--svg"}, 2001, 2001},
      {{}, 4001, 4001},
      {{"-q"}, 4001, 4001},
      {{"--utf-8"}, 4001, 4001},
      {{"-q", "--utf-8"}, 4001, 4001},
      {{"-q"}, 7, 400001},
      {{"-q"}, 400001, 7},
      {{}, 10001, 10001},
      // The images, their rows as long as a byte a cell or longer, on every speller.
      {{"--png"}, 7, 7},
      {{"-q", "--png", "--cell-pixels=1"}, 10001, 10001},
      {{"-q", "--png", "--cell-pixels=64"}, 2001, 2001},
  };
  for (const Case& c : cases) {
    OutputOptions options;
    std::string what;
    // Sets in options what the program makes of each argument, since the count is taken in this
    // process and not by the program. A case with an option not handled here would be counted as
    // if it were not given.
    for (const std::string& option : c.options) {
      options.view = options.view && option != "-q";
      options.utf8Files = options.utf8Files || option == "--utf-8";
      options.pictures = options.pictures || option == "--svg";
      options.png = options.png || option == "--png";
      // The 14 characters are the length of "--cell-pixels="; a shorter option such as "-q" is
      // clipped by compare and just does not match.
      if (option.compare(0, 14, "--cell-pixels=") == 0) {
        options.cellPixels = static_cast<unsigned>(std::stoul(option.substr(14)));
      }
      what += option + " ";
    }
    SCOPED_TRACE(what + std::to_string(c.width) + " x " + std::to_string(c.height));
    TempDir dir;
    Surroundings surroundings;
    surroundings.arguments = c.options;
    surroundings.arguments.push_back(std::to_string(c.width));
    surroundings.arguments.push_back(std::to_string(c.height));
    surroundings.peakMemory = true;
    const MazeRun run = runMaze("", dir.path(), surroundings);
    ASSERT_EQ(run.status, 0);
    // A peak of 0 would mean that nothing was measured, and any count would pass the lower bound
    // below.
    ASSERT_GT(run.peakResidentBytes, 0U);
    // What the memory check counts for the pass, on as many threads as it planned.
    options.folder = dir.path();
    PassPlan plan{};
    // Asked with no real limit on the memory, so that the plan is not cut down to what the machine
    // has free at the moment.
    ASSERT_EQ(headroomForPass(c.width, c.height, saturated, options, plan), PassHeadroom::Enough);
    const std::uint64_t counted = totalOf(plan.memory);
    // Never less, or a pass near a limit is killed; the carving's way is counted as deep as the
    // deepest maze goes, which most do not, and the program's own megabytes with a margin to vary.
    EXPECT_GE(counted, run.peakResidentBytes);
    // Half as much again at most: a peak of 10000000 bytes allows a count up to 15000000. A looser
    // count would refuse mazes that would have fitted.
    EXPECT_LE(counted, run.peakResidentBytes / 2 * 3);
  }
}

}  // namespace
