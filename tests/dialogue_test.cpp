#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_maze.h"
#include "test_support.h"

namespace {

const std::string widthPrompt = "横幅は（7以上の奇数のみ）：";
const std::string heightPrompt = "縦幅は（7以上の奇数のみ）：";
const std::string sizeRule = "7以上の奇数を入力してください\n";
const std::string repeatQuestion =
    "もう一度作成し直す場合は1を入力してください\n終了する場合は1以外の数字を入力してください:";
const std::string startOverQuestion =
    "サイズから作り直す場合は1を入力してください:\n終了する場合は1以外の数字を入力してください:";
const std::string outOfMemory = "メモリが不足しています。もっと小さいサイズを入力してください\n";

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
     "8\n9\n9\n5\n-7\n7\n7\n7\n0\n0\n",
     {askSize, text("8,9\n"), rule, askSize, text("9,5\n"), rule, askSize, text("-7,7\n"), rule,
      askSize, text("7,7\n"), maze(7, 7), repeat, startOver},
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
    {"EndOfInputAtTheRepeatQuestion",
     "7 7\n",
     {askSize, text("7,7\n"), maze(7, 7), repeat, startOver},
     0},
    {"EndOfInputAtTheStartOverQuestion",
     "7 7\n0",
     {askSize, text("7,7\n"), maze(7, 7), repeat, startOver},
     0},
    {"SizesTooLargeForMemoryAreRefused",
     "99999 99999\n2147483647 2147483647\n7 2147483647\n7 7\n0 0\n",
     {askSize, text("99999,99999\n"), text(outOfMemory), askSize, text("2147483647,2147483647\n"),
      text(outOfMemory), askSize, text("7,2147483647\n"), text(outOfMemory), askSize, text("7,7\n"),
      maze(7, 7), repeat, startOver},
     0},
};

INSTANTIATE_TEST_SUITE_P(EndToEnd, Dialogue, testing::ValuesIn(dialogueCases),
                         [](const testing::TestParamInfo<DialogueCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(UnopenableFiles, AnsTxtThatCannotBeOpenedLeavesMazeTxtEmptyAndShowsNoMaze) {
  TempDir dir;
  writeFile("Maze.txt", "an earlier maze\n");
  ASSERT_EQ(mkdir("Ans.txt", 0755), 0);
  const MazeRun run = runMaze("7 7\n0 0\n", dir.path());
  EXPECT_EQ(run.status, 0);
  expectDialogue(run.err, {askSize, text("7,7\n"), text("Can not Open \n"), repeat, startOver});
  EXPECT_EQ(readFile("Maze.txt"), "");
}

TEST(UnopenableFiles, MazeTxtThatCannotBeOpenedLeavesAnsTxtAsItWas) {
  TempDir dir;
  writeFile("Ans.txt", "an earlier answer\n");
  ASSERT_EQ(mkdir("Maze.txt", 0755), 0);
  const MazeRun run = runMaze("7 7\n1\n0 0\n", dir.path());
  EXPECT_EQ(run.status, 0);
  expectDialogue(run.err, {askSize, text("7,7\n"), text("Can not Open \n"), repeat,
                           text("Can not Open \n"), repeat, startOver});
  EXPECT_EQ(readFile("Ans.txt"), "an earlier answer\n");
}

TEST(UnwritableFiles, AFailedWriteIsReportedAfterTheMazeAndTheDialogueGoesOn) {
  struct Case {
    const char* full;    // The file that cannot take a byte.
    const char* intact;  // The other one, written as usual.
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
    const MazeRun run = runMaze(c.input, dir.path());
    EXPECT_EQ(run.status, 0);
    const Expect cannotWrite = text("Can not Write \n");
    const std::vector<std::string> mazes =
        expectDialogue(run.err, {askSize, text(c.echo), maze(c.side, c.side), cannotWrite, repeat,
                                 maze(c.side, c.side), cannotWrite, repeat, startOver});
    ASSERT_EQ(mazes.size(), 2U);
    const std::string written = consoleViewOf(readFile(c.intact));
    EXPECT_EQ(written.size(), mazes.back().size()) << "the other file is whole";
  }
}

}  // namespace
