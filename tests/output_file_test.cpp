#include <gtest/gtest.h>

#include <cstdio>

#include "platform/files.h"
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

}  // namespace
