#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/new_files.h"
#include "test_support.h"

namespace {

TEST(OutputFile, IsHeldAgainstASecondOpenUntilClosedAndKeepsItsTextTillEmptied) {
  TempDir dir;
  writeFile("Maze.txt", "an earlier maze\n");
  std::FILE* first = openKeepingContents("Maze.txt");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(readFile("Maze.txt"), "an earlier maze\n");
  // Another pass, as a second program would open it.
  std::FILE* second = openKeepingContents("Maze.txt");
  EXPECT_EQ(second, nullptr);
  if (second != nullptr) {
    std::fclose(second);
  }
  ASSERT_TRUE(emptyFile(first));
  std::fputs("a new maze", first);
  std::fclose(first);
  EXPECT_EQ(readFile("Maze.txt"), "a new maze");
  second = openKeepingContents("Maze.txt");
  EXPECT_NE(second, nullptr) << "closing gave it up";
  if (second != nullptr) {
    std::fclose(second);
  }
}

TEST(NewFiles, TellTheProgramsTemporaryNamesOfAnyFileFromEveryOtherName) {
  // What a run removes as a killed pass's leftovers, whichever file's they were.
  struct Case {
    const char* name;
    bool ours;
  };
  const Case cases[] = {
      {".Maze.txt.maze-Ab12Cd", true},
      {".Ans-003.svg.maze-zZ09aA", true},
      {".a.maze-000000", true},
      {".maze-Ab12Cd", false},
      {"..maze-Ab12Cd", false},
      {"Maze.txt.maze-Ab12Cd", false},
      {".Maze.txt.maze-Ab12C", false},
      {".Maze.txt.maze-Ab12C-", false},
      {".Maze.txt.maze-notours", false},
      {".Maze.txt.mazeAb12Cd", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isTemporaryName(c.name), c.ours) << c.name;
  }
  std::string made = temporaryNameFor("sheets/Ans-07.pdf", "/", 12345);
  EXPECT_TRUE(isTemporaryName(made.substr(made.find('/') + 1))) << made;
}

#if !defined(_WIN32)
TEST(DiskHeadroom, IsWhatAnOrdinaryUserMayStillWriteAsDfTellsIt) {
  // Not the free blocks, of which a file system may keep a share for root alone. Read between
  // two of its own readings, as other programs write meanwhile.
  const std::uint64_t first = fileSpot("Maze.txt").headroom.freeBytes;
  std::FILE* df = popen("df -B1 --output=avail . | tail -n 1", "r");
  ASSERT_NE(df, nullptr);
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, df) != nullptr;
  pclose(df);
  const std::uint64_t second = fileSpot("Maze.txt").headroom.freeBytes;
  ASSERT_TRUE(read) << "df tells the headroom";
  const std::uint64_t available = std::stoull(line);
  constexpr std::uint64_t slack = std::uint64_t{64} << 20U;
  EXPECT_LE(available, std::max(first, second) + slack);
  EXPECT_GE(available + slack, std::min(first, second));
}
#endif

}  // namespace
