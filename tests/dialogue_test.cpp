#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "dialogue/texts.h"
#include "expected_texts.h"
#include "platform/console.h"
#include "run_maze.h"
#include "test_support.h"

namespace {

const Expect askSize = text(widthPrompt + heightPrompt);
const Expect askWidth = text(widthPrompt);
const Expect rule = text(sizeRule);
const Expect repeat = text(repeatQuestion);
const Expect startOver = text(startOverQuestion);

// The files hold the last maze: "Ans.txt" as the console showed it, "Maze.txt" without the dots.
void expectFilesHold(const std::string& view) {
  const std::string routeDot = "・";
  const std::size_t firstLineEnd = view.find('\n');
  EXPECT_EQ(view.compare(3, 3, routeDot), 0) << "the route starts at the entrance";
  EXPECT_EQ(view.compare(view.size() - 7, 3, routeDot), 0) << "the route ends at the exit";
  EXPECT_EQ(view.size() % (firstLineEnd + 1), 0U) << "lines of one length";
  EXPECT_EQ(consoleViewOf(readFile("Ans.txt")), view);
  std::string bare = view;
  for (std::size_t at; (at = bare.find("・")) != std::string::npos;) {
    bare.replace(at, 3, "　");
  }
  EXPECT_EQ(consoleViewOf(readFile("Maze.txt")), bare);
}

struct DialogueCase {
  const char* name;  // cppcheck-suppress unusedStructMember ; names the instantiated test
  std::string input;
  std::vector<Expect> dialogue;
  int status;
};

void PrintTo(const DialogueCase& c, std::ostream* out) {
  *out << '"' << c.input << '"';
}

class Dialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, RunsAsTyped) {
  const DialogueCase& c = GetParam();
  TempDir dir;
  const MazeRun run = runMaze(c.input, dir.path());
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, "") << "everything goes to the error stream";
  const std::vector<std::string> mazes = expectDialogue(run.err, c.dialogue);
  if (!mazes.empty()) {
    expectFilesHold(mazes.back());
  } else {
    EXPECT_EQ(readFile("Maze.txt"), "<missing>");
  }
}

const DialogueCase dialogueCases[] = {
    {"SizeRejectionsEchoFirst",
     "8\n9\n9\n5\n5\n7\n-7\n7\n7\n7\n0\n0\n",
     {askSize, text("8,9\n"), rule, askSize, text("9,5\n"), rule, askSize, text("5,7\n"), rule,
      askSize, text("-7,7\n"), rule, askSize, text("7,7\n"), maze(7, 7), repeat, startOver},
     0},
    {"WidthAndHeightOnOneLine",
     "21 11\n2\n0\n",
     {askSize, text("21,11\n"), maze(21, 11), repeat, startOver},
     0},
    {"RepeatBuildsAnotherMazeOfTheSameSize",
     "9 7\n1\n1\n0\n0\n",
     {askSize, text("9,7\n"), maze(9, 7), repeat, maze(9, 7), repeat, maze(9, 7), repeat,
      startOver},
     0},
    {"StartOverAsksForTheSizeAgain",
     "7 7\n0\n1\n9 9\n2\n1\n11 7\n-1\n5\n",
     {askSize, text("7,7\n"), maze(7, 7), repeat, startOver, askSize, text("9,9\n"), maze(9, 9),
      repeat, startOver, askSize, text("11,7\n"), maze(11, 7), repeat, startOver},
     0},
    {"UnreadableSizeTokensAskAgainWithoutEcho",
     "abc 7\n7 x\n+\n2147483648 7\n7 7\n0 0\n",
     {askWidth, rule, askSize, rule, askWidth, rule, askWidth, rule, askSize, text("7,7\n"),
      maze(7, 7), repeat, startOver},
     0},
    {"UnreadableAnswersAreNo",
     "7 7\nyes\nno\n",
     {askSize, text("7,7\n"), maze(7, 7), repeat, startOver},
     0},
    {"EndOfInputAtTheWidth", "", {askWidth, text("\n")}, 1},
    {"EndOfInputAtTheHeight", "7", {askSize, text("\n")}, 1},
    {"EndOfInputAfterARefusal", "7 8\n", {askSize, text("7,8\n"), rule, askWidth, text("\n")}, 1},
    // Each question's line is ended, as the Enter that never came would have.
    {"EndOfInputAtTheRepeatQuestion",
     "7 7\n",
     {askSize, text("7,7\n"), maze(7, 7), repeat, text("\n"), startOver, text("\n")},
     0},
    {"EndOfInputAtTheStartOverQuestion",
     "7 7\n0",
     {askSize, text("7,7\n"), maze(7, 7), repeat, startOver, text("\n")},
     0},
    {"SizesTooLargeForMemoryAreRefused",
     "1000001 1000001\n2147483647 2147483647\n99999 2147483647\n7 7\n0 0\n",
     {askSize, text("1000001,1000001\n"), text(outOfMemory), askSize,
      text("2147483647,2147483647\n"), text(outOfMemory), askSize, text("99999,2147483647\n"),
      text(outOfMemory), askSize, text("7,7\n"), maze(7, 7), repeat, startOver},
     0},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, Dialogue, testing::ValuesIn(dialogueCases),
                         [](const testing::TestParamInfo<DialogueCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(UnopenableFiles, EitherFileThatCannotBeOpenedLeavesBothAsTheyWereAndShowsNoMaze) {
  struct Case {
    const char* blocked;  // A directory stands in its place.
    const char* other;    // Holds an earlier pass's text.
  };
  for (const Case& c : {Case{"Ans.txt", "Maze.txt"}, Case{"Maze.txt", "Ans.txt"}}) {
    SCOPED_TRACE(c.blocked);
    TempDir dir;
    writeFile(c.other, "an earlier maze\n");
    ASSERT_EQ(mkdir(c.blocked, 0755), 0);
    const MazeRun run = runMaze("7 7\n1\n0 0\n", dir.path());
    EXPECT_EQ(run.status, 0);
    expectDialogue(run.err, {askSize, text("7,7\n"), text("Can not Open \n"), repeat,
                             text("Can not Open \n"), repeat, startOver});
    EXPECT_EQ(readFile(c.other), "an earlier maze\n");
  }
}

TEST(UnwritableFiles, AFailedWriteIsReportedAfterTheMazeAndTheDialogueGoesOn) {
  if (programUnderTest().size() > 1) {
    // Wine shows a link to a device of the build machine as a plain file, to be replaced.
    GTEST_SKIP() << "a link to /dev/full of the build machine is no Windows file";
  }
  struct Case {
    const char* full;    // The file that cannot take a byte.
    const char* intact;  // The other one, which keeps what it held.
    int side;            // 7 fails only when the file is closed, 301 already while writing.
    const char* input;
    const char* echo;
  };
  const Case cases[] = {
      {"Maze.txt", "Ans.txt", 7, "7 7\n1\n0\n0\n", "7,7\n"},
      {"Ans.txt", "Maze.txt", 7, "7 7\n1\n0\n0\n", "7,7\n"},
      {"Maze.txt", "Ans.txt", 301, "301 301\n1\n0\n0\n", "301,301\n"},
      {"Ans.txt", "Maze.txt", 301, "301 301\n1\n0\n0\n", "301,301\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.full) + " full at " + std::to_string(c.side));
    TempDir dir;
    ASSERT_EQ(symlink("/dev/full", c.full), 0);
    writeFile(c.intact, "an earlier maze\n");
    const MazeRun run = runMaze(c.input, dir.path());
    EXPECT_EQ(run.status, 0);
    const Expect cannotWrite = text("Can not Write \n");
    const std::vector<std::string> mazes =
        expectDialogue(run.err, {askSize, text(c.echo), maze(c.side, c.side), cannotWrite, repeat,
                                 maze(c.side, c.side), cannotWrite, repeat, startOver});
    ASSERT_EQ(mazes.size(), 2U);
    // The pass's files go in place together or not at all.
    EXPECT_EQ(readFile(c.intact), "an earlier maze\n");
  }
}

// Takes a file's bytes and a size; returns whether they are a whole maze of that size.
bool holdsOneMaze(const std::string& bytes, int width, int height) {
  const std::string view = consoleViewOf(bytes);
  const std::size_t lineBytes = 3 * static_cast<std::size_t>(width) + 1;
  const std::size_t fileLineBytes = 2 * static_cast<std::size_t>(width) + programLineEnd().size();
  return bytes.size() == static_cast<std::size_t>(height) * fileLineBytes &&
         view.find('?') == std::string::npos && view.size() == height * lineBytes &&
         view.compare(0, 3, "⬛") == 0 && view.compare(3, 3, "⬛") != 0;
}

// Returns whether Maze.txt and Ans.txt hold one whole maze of the size, the same one.
bool filesHoldOneMaze(int width, int height) {
  const std::string answer = consoleViewOf(readFile("Ans.txt"));
  std::string bare = answer;
  for (std::size_t at = 0; (at = bare.find(routeGlyph, at)) != std::string::npos;) {
    bare.replace(at, routeGlyph.size(), openGlyph);
  }
  return holdsOneMaze(readFile("Maze.txt"), width, height) &&
         holdsOneMaze(readFile("Ans.txt"), width, height) &&
         consoleViewOf(readFile("Maze.txt")) == bare && answer != bare;
}

TEST(UnwritableFiles, TheViewIsNoLongerSpelledOnceItsStreamFails) {
  if (underAddressSanitizer || programUnderTest().size() > 1) {
    GTEST_SKIP() << "a library loaded first is the build machine's, and AddressSanitizer's place";
  }
  TempDir dir;
  Surroundings full;
  full.environment = {{"LD_PRELOAD", COUNTING_WRITES_LIBRARY},
                      {"MAZE_FAILED_WRITES", dir.path() + "/failed"}};
  full.errorStreamFile = "/dev/full";
  // The view of 4001 x 4001 takes some 250 of its buffers; the dialogue's texts take a few.
  const MazeRun run = runMaze("4001 4001\n0\n0\n", dir.path(), full);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(filesHoldOneMaze(4001, 4001)) << "the files are written whatever the view's fate";
  const std::string failed = readFile("failed");
  ASSERT_NE(failed, "<missing>");
  EXPECT_GT(std::stoul(failed), 0U);
  EXPECT_LT(std::stoul(failed), 20U);
}

TEST(UnwritableFiles, AFileWhoseCloseFailsIsAFailedWrite) {
  if (underAddressSanitizer || programUnderTest().size() > 1) {
    GTEST_SKIP() << "a library loaded first is the build machine's, and AddressSanitizer's place";
  }
  TempDir dir;
  Surroundings closing;
  closing.environment = {{"LD_PRELOAD", FAILING_CLOSE_LIBRARY}};
  const MazeRun run = runMaze("7 7\n0\n0\n", dir.path(), closing);
  EXPECT_EQ(run.status, 0);
  expectDialogue(run.err,
                 {askSize, text("7,7\n"), maze(7, 7), text("Can not Write \n"), repeat, startOver});
  // Everything was written; only the close said otherwise, and the new files are not trusted.
  EXPECT_EQ(readFile("Maze.txt"), "<missing>");
  closing.arguments = {"-q", "7", "7"};
  const MazeRun given = runMaze("", dir.path(), closing);
  EXPECT_EQ(given.status, 1);
  EXPECT_EQ(given.err, "maze: cannot write 'Maze.txt': Input/output error\n");
}

TEST(UnwritableFiles, AFileThatCannotBeEmptiedIsNotOpenedAndKeepsWhatItHeld) {
  if (underAddressSanitizer || programUnderTest().size() > 1) {
    GTEST_SKIP() << "a library loaded first is the build machine's, and AddressSanitizer's place";
  }
  TempDir dir;
  // Longer than the new maze, whose bytes over it would leave the old ones' tail; with another
  // name, so that it is written in place rather than replaced.
  const std::string earlier(4096, 'o');
  writeFile("Maze.txt", earlier);
  ASSERT_EQ(link("Maze.txt", "another name"), 0);
  Surroundings failing;
  failing.environment = {{"LD_PRELOAD", FAILING_TRUNCATE_LIBRARY}};
  const MazeRun run = runMaze("7 7\n0\n0\n", dir.path(), failing);
  EXPECT_EQ(run.status, 0);
  expectDialogue(run.err, {askSize, text("7,7\n"), text("Can not Open \n"), repeat, startOver});
  EXPECT_EQ(readFile("Maze.txt"), earlier);
}

TEST(HardPlaces, AReaderOfTheErrorStreamThatGoesAwayEndsOnlyTheView) {
  // As `maze 2>&1 | head -c 100`, then the answers that end the dialogue.
  TempDir dir;
  writeFile("Maze.txt", "an earlier maze\n");
  Surroundings quitting;
  quitting.errorReaderQuitsAfter = 100;
  const MazeRun run = runMaze("1001 1001\n1\n0 0\n", dir.path(), quitting);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0) << "the dialogue went on to its end";
  EXPECT_TRUE(filesHoldOneMaze(1001, 1001));
}

TEST(HardPlaces, AFileSizeLimitIsAFailedWriteAndTheDialogueGoesOn) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "ulimit -f is the build machine's, and wine's own writes are not ours";
  }
  // As `ulimit -f 100`: 100 KiB, where each file of a 1001 x 1001 maze takes 2 MB.
  TempDir dir;
  Surroundings limited;
  limited.fileSizeLimit = std::uint64_t{100} * 1024;
  const MazeRun run = runMaze("1001 1001\n0\n0\n", dir.path(), limited);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0);
  expectDialogue(run.err, {askSize, text("1001,1001\n"), maze(1001, 1001), text("Can not Write \n"),
                           repeat, startOver});
  EXPECT_EQ(readFile("Maze.txt"), "<missing>") << "no file cut short takes the place of none";
}

TEST(HardPlaces, AFifoInAFilesPlaceIsWrittenWhenReadAndCannotBeOpenedWhenNot) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "a FIFO of the build machine is no Windows file";
  }
  TempDir dir;
  ASSERT_EQ(mkfifo("Ans.txt", 0644), 0);
  // No reader: the open does not wait for one.
  writeFile("Maze.txt", "an earlier maze\n");
  MazeRun run = runMaze("7 7\n0\n0\n", dir.path());
  EXPECT_EQ(run.status, 0);
  expectDialogue(run.err, {askSize, text("7,7\n"), text("Can not Open \n"), repeat, startOver});
  EXPECT_EQ(readFile("Maze.txt"), "an earlier maze\n");
  // A reader: it gets Ans.txt's text. It opens before the program does, without waiting for a
  // writer, and reads after the program has ended: a 7 x 7 maze fits in the FIFO's buffer, so
  // neither side ever waits for the other.
  const int reader = open((dir.path() + "/Ans.txt").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_NE(reader, -1);
  run = runMaze("7 7\n0\n0\n", dir.path());
  std::string read;
  char block[4096];
  for (ssize_t got; (got = ::read(reader, block, sizeof block)) > 0;) {
    read.append(block, static_cast<std::size_t>(got));
  }
  close(reader);
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> mazes =
      expectDialogue(run.err, {askSize, text("7,7\n"), maze(7, 7), repeat, startOver});
  ASSERT_EQ(mazes.size(), 1U);
  EXPECT_EQ(consoleViewOf(read), mazes.front());
}

TEST(HardPlaces, ASecondRunCannotOpenTheFilesWhileAPassWritesThem) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "a FIFO of the build machine is no Windows file";
  }
  TempDir dir;
  // The first pass writes Maze.txt into a FIFO that is read only once the second run is over,
  // so that it holds both files all that time.
  ASSERT_EQ(mkfifo("Maze.txt", 0644), 0);
  const int reader = open("Maze.txt", O_RDONLY | O_NONBLOCK);
  ASSERT_NE(reader, -1);
  MazeRun first;
  std::thread firstRun([&] { first = runMaze("301 301\n0\n0\n", dir.path()); });
  // The FIFO fills up: the first pass is writing.
  for (int waited = 0; waited < 2000; ++waited) {
    int queued = 0;
    if (ioctl(reader, FIONREAD, &queued) == 0 && queued >= 65536) {
      break;
    }
    usleep(5000);
  }
  const MazeRun second = runMaze("7 7\n0\n0\n", dir.path());
  expectDialogue(second.err, {askSize, text("7,7\n"), text("Can not Open \n"), repeat, startOver});
  std::string drained;
  fcntl(reader, F_SETFL, 0);
  char block[65536];
  for (ssize_t got; (got = read(reader, block, sizeof block)) > 0;) {
    drained.append(block, static_cast<std::size_t>(got));
  }
  close(reader);
  firstRun.join();
  EXPECT_EQ(first.status, 0);
  expectDialogue(first.err, {askSize, text("301,301\n"), maze(301, 301), repeat, startOver});
  EXPECT_TRUE(holdsOneMaze(drained, 301, 301));
  EXPECT_TRUE(holdsOneMaze(readFile("Ans.txt"), 301, 301));
}

TEST(HardPlaces, ADeviceInAFilesPlaceIsWrittenWhileAnotherProgramHoldsIt) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "a link to a device of the build machine is no Windows file";
  }
  TempDir dir;
  ASSERT_EQ(symlink("/dev/null", "Maze.txt"), 0);
  // As another maze writing to it at once would hold a file of its own.
  const int other = open("/dev/null", O_WRONLY);
  ASSERT_NE(other, -1);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const MazeRun run = runMaze("7 7\n0\n0\n", dir.path());
  close(other);
  EXPECT_EQ(run.status, 0);
  expectDialogue(run.err, {askSize, text("7,7\n"), maze(7, 7), repeat, startOver});
  EXPECT_TRUE(holdsOneMaze(readFile("Ans.txt"), 7, 7));
}

TEST(HardPlaces, ALongPassPipedShowsNoProgress) {
  TempDir dir;
  const MazeRun run = runMaze("8001 8001\n0\n0\n", dir.path());
  EXPECT_EQ(run.status, 0);
  for (const char* progress : {"\r", "%", "\x1b"}) {
    EXPECT_EQ(run.err.find(progress), std::string::npos) << "found " << progress;
  }
}

TEST(HardPlaces, AClosedErrorStreamLeavesBothFilesExactlyTheirMaze) {
  TempDir dir;
  Surroundings closed;
  closed.errorStreamClosed = true;
  const MazeRun run = runMaze("7 7\n0 0\n", dir.path(), closed);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(holdsOneMaze(readFile("Maze.txt"), 7, 7)) << readFile("Maze.txt");
  EXPECT_TRUE(holdsOneMaze(readFile("Ans.txt"), 7, 7)) << readFile("Ans.txt");
}

TEST(HardPlaces, AClosedErrorStreamWithoutANullDeviceStillLeavesTheFilesTheirMaze) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "wine needs its devices";
  }
  TempDir dir;
  Surroundings bare;
  bare.errorStreamClosed = true;
  bare.noNullDevice = true;
  const MazeRun run = runMaze("7 7\n0 0\n", dir.path(), bare);
  if (run.status == 125) {
    GTEST_SKIP() << "no mount namespace can be made here (it takes root)";
  }
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(filesHoldOneMaze(7, 7)) << readFile("Maze.txt");
}

TEST(HardPlaces, UnderAnAddressSpaceLimitAPassIsWholeOrRefusedNeverFatal) {
  if (underAddressSanitizer || programUnderTest().size() > 1) {
    GTEST_SKIP() << "AddressSanitizer and wine need more address space than such a limit allows";
  }
  struct Case {
    int side;
    const char* expected;  // "maze", "refused", or "either" near the limit.
  };
  // The carving's rooms and its way as reserved take about half a byte a cell, and the program
  // and its threads' stacks a few megabytes more, with 128 MiB for all.
  const Case cases[] = {{3001, "maze"}, {14001, "either"}, {16001, "either"}, {18001, "refused"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    TempDir dir;
    Surroundings limited;
    limited.addressSpaceLimit = std::uint64_t{128} << 20U;
    const std::string side = std::to_string(c.side);
    const MazeRun run = runMaze(joined({side, " ", side, "\n0\n0\n"}), dir.path(), limited);
    const std::string echo = joined({side, ",", side, "\n"});
    const bool refused = run.err.find(outOfMemory) != std::string::npos;
    if (refused) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, joined({widthPrompt, heightPrompt, echo, outOfMemory, widthPrompt,
                                 heightPrompt, "0,0\n", sizeRule, widthPrompt, "\n"}));
      EXPECT_EQ(readFile("Maze.txt"), "<missing>");
    } else {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err.find("terminate"), std::string::npos);
      EXPECT_TRUE(holdsOneMaze(readFile("Maze.txt"), c.side, c.side));
    }
    if (std::string(c.expected) != "either") {
      EXPECT_EQ(refused, std::string(c.expected) == "refused");
    }
  }
}

TEST(JapaneseConsole, GetsTheDialogueAndTheMazeInCodePage932) {
  TempDir dir;
  Surroundings japanese;
  japanese.japanese = true;
  const MazeRun run = runMaze("7 7\n0\n0\n", dir.path(), japanese);
  EXPECT_EQ(run.status, 0);
  auto shiftJis = [](DialogueText text) { return dialogueText(text, ConsoleEncoding::ShiftJis); };
  // The console shows exactly what Ans.txt holds, line ends and all.
  const std::string answer = withNewlines(readFile("Ans.txt"));
  EXPECT_EQ(run.err,
            joined({shiftJis(DialogueText::WidthPrompt), shiftJis(DialogueText::HeightPrompt),
                    "7,7\n", answer, shiftJis(DialogueText::RepeatQuestion),
                    shiftJis(DialogueText::StartOverQuestion)}));
  EXPECT_TRUE(holdsOneMaze(readFile("Ans.txt"), 7, 7));
}

// Takes a value given to --seed that is no seed; returns the error it gets.
std::string badSeed(const std::string& value) {
  return "maze: '--seed' takes a whole number from 0 to 18446744073709551615, not '" + value +
         "'; see 'maze --help'\n";
}

// How the usage starts.
const std::string usage = "Usage: maze [OPTION]... [WIDTH HEIGHT]\n";

TEST(Arguments, HelpAndVersionAnswerOnStandardOutputAnythingElseIsAnError) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // How it starts.
    std::string err;
  };
  const Case cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"/?"},
       programUnderTest().size() > 1 ? 0 : 2,
       programUnderTest().size() > 1 ? usage : "",
       programUnderTest().size() > 1 ? "" : "maze: unknown argument '/?'; see 'maze --help'\n"},
      {{"--version"}, 0, "maze " MAZE_VERSION "\n", ""},
      {{"-x"}, 2, "", "maze: unknown argument '-x'; see 'maze --help'\n"},
      {{"--help", "7"}, 2, "", "maze: the width '7' needs a height after it; see 'maze --help'\n"},
      {{"--help", "7", "7"}, 0, usage, ""},
      {{"--seed"}, 2, "", "maze: '--seed' needs a number; see 'maze --help'\n"},
      {{"--seed", "x"}, 2, "", badSeed("x")},
      {{"--seed", "-1"}, 2, "", badSeed("-1")},
      {{"--seed", "18446744073709551616"}, 2, "", badSeed("18446744073709551616")},
      {{"--seed=1x"}, 2, "", badSeed("1x")},
      {{"--seed", "18446744073709551615", "--version"}, 0, "maze " MAZE_VERSION "\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    TempDir dir;
    Surroundings surroundings;
    surroundings.arguments = c.arguments;
    const MazeRun run = runMaze("7 7\n0\n0\n", dir.path(), surroundings);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out.compare(0, c.out.size(), c.out), 0) << run.out;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(readFile("Maze.txt"), "<missing>") << "no dialogue ran";
  }
}

TEST(Arguments, AnAnswerThatCannotBeWrittenIsAFailure) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "/dev/full is the build machine's";
  }
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    TempDir dir;
    // As `maze --help >/dev/full`.
    const pid_t child = fork();
    if (child == 0) {
      dup2(open("/dev/full", O_WRONLY), 1);
      dup2(open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      execute({MAZE_BINARY, argument});
    }
    EXPECT_EQ(exitStatusOf(child), 1);
    EXPECT_EQ(readFile("err"), "maze: write error: No space left on device\n");
    // As `maze --help >&-`: a write error too, as GNU programs have it, not an answer to none.
    const pid_t closed = fork();
    if (closed == 0) {
      dup2(open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      close(1);
      execute({MAZE_BINARY, argument});
    }
    EXPECT_EQ(exitStatusOf(closed), 1);
    EXPECT_EQ(readFile("err"), "maze: write error: Bad file descriptor\n");
  }
}

// What a run leaves to compare: its transcript and both files.
struct RunBytes {
  std::string transcript;
  std::string maze;
  std::string answer;
  bool operator==(const RunBytes& other) const {
    return transcript == other.transcript && maze == other.maze && answer == other.answer;
  }
};

// Takes the program's command line (none for the program under test), its arguments and its
// input; runs it in a folder of its own and returns what it left, line ends as "\n".
RunBytes runWith(const std::vector<std::string>& program, const std::vector<std::string>& arguments,
                 const std::string& input) {
  TempDir dir;
  Surroundings surroundings;
  surroundings.arguments = arguments;
  const std::vector<std::string> command = program.empty() ? programUnderTest() : program;
  const MazeRun run = runMazeProgram(command, input, dir.path(), surroundings);
  EXPECT_EQ(run.status, 0) << run.err.substr(0, 200);
  const std::string lineEnd = lineEndOf(command);
  return {run.err, withNewlines(readFile("Maze.txt"), lineEnd),
          withNewlines(readFile("Ans.txt"), lineEnd)};
}

// A repeat and a start over, so that the seed's stream carries on across passes and sizes.
const std::string seededInput = "21 11\n1\n0\n1\n101 51\n0\n0\n";

TEST(Seed, TheSameSeedGivesTheSameRunByteForByteAndAnotherAnotherMaze) {
  const RunBytes first = runWith({}, {"--seed", "42"}, seededInput);
  EXPECT_EQ(runWith({}, {"--seed=42"}, seededInput), first);
  expectDialogue(first.transcript,
                 {askSize, text("21,11\n"), maze(21, 11), repeat, maze(21, 11), repeat, startOver,
                  askSize, text("101,51\n"), maze(101, 51), repeat, startOver});
  const RunBytes other = runWith({}, {"--seed", "43"}, seededInput);
  EXPECT_NE(other.answer, first.answer) << "101 x 51 has 1250 rooms to start from";
  EXPECT_NE(runWith({}, {}, seededInput).answer, first.answer) << "without a seed, any start";
  // Each maze takes the seed after the one before it's: the third is the maze of 44 alone.
  const RunBytes third = runWith({}, {"-q", "--seed", "44", "101", "51"}, "");
  EXPECT_EQ(third.answer, first.answer);
  EXPECT_EQ(third.maze, first.maze);
}

TEST(Seed, MakesTheMazesItAlwaysHasOnEveryMachine) {
  // Kept as they were first made: a seed's maze is a worksheet someone may make again.
  struct Case {
    const char* seed;
    int width;
    int height;
  };
  for (const Case c :
       {Case{"1", 21, 15}, Case{"2026", 31, 21}, Case{"18446744073709551615", 21, 15}}) {
    SCOPED_TRACE(c.seed);
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    const std::string golden = readFile(std::string(MAZE_SOURCE_DIR) + "/tests/golden/seed-" +
                                        c.seed + "-" + size + "-Ans.txt");
    const RunBytes run = runWith(
        {}, {"-q", "--seed", c.seed, std::to_string(c.width), std::to_string(c.height)}, "");
    EXPECT_EQ(run.answer, golden);
    std::string bare = golden;
    for (std::size_t at = 0; (at = bare.find("\x81\x45", at)) != std::string::npos;) {
      bare.replace(at, 2, "\x81\x40");
    }
    EXPECT_EQ(run.maze, bare);
  }
}

TEST(Seed, TheWindowsBuildMakesTheLinuxBuildsMazes) {
  if (programUnderTest().size() == 1) {
    GTEST_SKIP() << "run with MAZE_WINDOWS_PROGRAM naming a maze.exe";
  }
  const std::vector<std::string> arguments = {"--seed", "18446744073709551615"};
  const RunBytes windows = runWith({}, arguments, seededInput);
  const RunBytes linuxBuild = runWith({MAZE_BINARY}, arguments, seededInput);
  EXPECT_EQ(windows.maze, linuxBuild.maze);
  EXPECT_EQ(windows.answer, linuxBuild.answer);
  EXPECT_EQ(windows.transcript, linuxBuild.transcript);
  // And the images and the PDFs, compressed the same.
  std::string images[2][3];
  for (std::size_t build = 0; build < 2; ++build) {
    TempDir dir;
    Surroundings surroundings;
    surroundings.arguments = {"-q", "--seed", "7",  "--png", "--cell-pixels",
                              "3",  "--pdf",  "41", "21"};
    const std::vector<std::string> command =
        build == 0 ? programUnderTest() : std::vector<std::string>{MAZE_BINARY};
    ASSERT_EQ(runMazeProgram(command, "", dir.path(), surroundings).status, 0);
    images[build][0] = readFile("Maze.png");
    images[build][1] = readFile("Ans.png");
    images[build][2] = readFile("Ans.pdf");
  }
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(sameBytes(images[0][i], images[1][i])) << i;
  }
}

}  // namespace

namespace {

// Takes a process's id; returns the memory it holds resident now, from /proc, or 0.
std::uint64_t residentBytesOf(pid_t process) {
  const std::string status = readFile("/proc/" + std::to_string(process) + "/status");
  const std::size_t at = status.find("VmRSS:");
  return at == std::string::npos ? 0 : std::stoull(status.substr(at + 6)) * 1024;  // In kB.
}

TEST(HardPlaces, WhatAPassHeldIsGivenBackBeforeTheStartOverQuestion) {
  if (underAddressSanitizer || programUnderTest().size() > 1) {
    GTEST_SKIP() << "AddressSanitizer's heap keeps what is freed, and wine's process is its own";
  }
  TempDir dir;
  int input[2];
  int errors[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(errors), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], 0);
    dup2(errors[1], 2);
    close(input[1]);
    close(errors[0]);
    alarm(60);  // Ends a run that would otherwise never end.
    std::vector<std::string> command = programUnderTest();
    command.emplace_back("-q");
    execute(command);
  }
  close(input[0]);
  close(errors[1]);
  // A pass that holds some 60 MB at its peak, then no to the repeat: the start-over question
  // waits for an answer that has not come.
  const std::string answers = "10001 10001\n0\n";
  ASSERT_EQ(write(input[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  std::string dialogue;
  char block[4096];
  for (ssize_t got = 0;
       dialogue.find(withPlatformLineEnds(startOverQuestion)) == std::string::npos &&
       (got = read(errors[0], block, sizeof block)) > 0;) {
    dialogue.append(block, static_cast<std::size_t>(got));
  }
  const std::uint64_t held = residentBytesOf(child);
  close(input[1]);  // The end of input: a no.
  while (read(errors[0], block, sizeof block) > 0) {
  }
  close(errors[0]);
  EXPECT_EQ(exitStatusOf(child), 0);
  EXPECT_NE(dialogue.find(withPlatformLineEnds(startOverQuestion)), std::string::npos);
  EXPECT_GT(held, 0U);
  EXPECT_LT(held, std::uint64_t{16} << 20U) << "the pass's memory still held";
}

}  // namespace
