#include "dialogue/maze_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogue/maze_picture.h"
#include "expected_texts.h"
#include "maze/generator.h"
#include "platform/console_encoding.h"
#include "platform/output_file.h"
#include "solver/solver.h"
#include "test_support.h"

namespace {

// Code page 932 glyphs: wall, open, route.
#define W "\x81\xA1"
#define O "\x81\x40"
#define R "\x81\x45"

// The maze and its texts are laid out as they look.
// clang-format off
const std::vector<std::string> smallPicture = {
    "#*#####",
    "#***..#",
    "###*###",
    "#.#***#",
    "#.###*#",
    "#....*#",
    "#####*#",
};

const std::string smallMazeFile = withPlatformLineEnds(
    W O W W W W W "\n"
    W O O O O O W "\n"
    W W W O W W W "\n"
    W O W O O O W "\n"
    W O W W W O W "\n"
    W O O O O O W "\n"
    W W W W W O W "\n");

const std::string smallAnswerFile = withPlatformLineEnds(
    W R W W W W W "\n"
    W R R R O O W "\n"
    W W W R W W W "\n"
    W O W R R R W "\n"
    W O W W W R W "\n"
    W O O O O R W "\n"
    W W W W W R W "\n");

const std::string smallAnswerUtf8 = withPlatformLineEnds(
    "⬛・⬛⬛⬛⬛⬛\n"
    "⬛・・・　　⬛\n"
    "⬛⬛⬛・⬛⬛⬛\n"
    "⬛　⬛・・・⬛\n"
    "⬛　⬛⬛⬛・⬛\n"
    "⬛　　　　・⬛\n"
    "⬛⬛⬛⬛⬛・⬛\n");
// clang-format on

void drawSmallMaze(GridPair& grids) {
  drawGrids(grids, smallPicture);
  grids.answer[0][0] = OnPath;  // A route mark on a wall still shows the wall.
  grids.answer[4][1] = 2;       // Only exactly OnPath is the route.
}

TEST(RenderMaze, WritesBothFilesAndTheConsoleByteForByte) {
  struct Case {
    ConsoleEncoding encoding;
    std::string console;
  };
  for (const Case& c : {Case{ConsoleEncoding::Utf8, smallAnswerUtf8},
                        Case{ConsoleEncoding::ShiftJis, smallAnswerFile}}) {
    TempDir dir;
    GridPair grids(7, 7);
    drawSmallMaze(grids);
    const std::string console =
        captureConsole([&] { renderMaze(grids.maze, grids.answer, c.encoding); });
    EXPECT_EQ(readFile("Maze.txt"), smallMazeFile);
    EXPECT_EQ(readFile("Ans.txt"), smallAnswerFile);
    EXPECT_EQ(console, c.console);
  }
}

TEST(RenderMaze, ASmallerPassLeavesNoRemnantOfALargerOne) {
  TempDir dir;
  setConsoleEncoding(ConsoleEncoding::Utf8);
  {
    GridPair large(21, 15);
    generateMaze(9, 7, large.maze);
    solveMaze(large.maze, large.answer);
    captureConsole([&] { renderMaze(large.maze, large.answer); });
  }
  GridPair grids(7, 7);
  drawSmallMaze(grids);
  captureConsole([&] { renderMaze(grids.maze, grids.answer); });
  EXPECT_EQ(readFile("Maze.txt"), smallMazeFile);
  EXPECT_EQ(readFile("Ans.txt"), smallAnswerFile);
}

TEST(RenderMaze, WritesAgainOnceAFileCanBeOpenedAgain) {
  TempDir dir;
  setConsoleEncoding(ConsoleEncoding::Utf8);
  GridPair grids(7, 7);
  drawSmallMaze(grids);
  ASSERT_TRUE(std::filesystem::create_directory("Ans.txt"));
  writeFile("Maze.txt", "an earlier maze\n");
  EXPECT_EQ(captureConsole([&] { renderMaze(grids.maze, grids.answer); }),
            withPlatformLineEnds("Can not Open \n"));
  EXPECT_EQ(readFile("Maze.txt"), "an earlier maze\n");
  ASSERT_TRUE(std::filesystem::remove("Ans.txt"));
  EXPECT_EQ(captureConsole([&] { renderMaze(grids.maze, grids.answer); }), smallAnswerUtf8);
  EXPECT_EQ(readFile("Maze.txt"), smallMazeFile);
  EXPECT_EQ(readFile("Ans.txt"), smallAnswerFile);
}

TEST(RenderMaze, WithPicturesWritesBothByteForByteBesideTheTexts) {
  // clang-format off
  const std::string start =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"112\" height=\"112\" viewBox=\"0 0 7 7\" "
      "shape-rendering=\"crispEdges\">\n";
  const std::string background = "<rect width=\"7\" height=\"7\" fill=\"#fff\"/>\n";
  const std::string walls[7] = {
      "<path stroke=\"#000\" d=\"M0 0.5h1m1 0h5\"/>\n",
      "<path stroke=\"#000\" d=\"M0 1.5h1m5 0h1\"/>\n",
      "<path stroke=\"#000\" d=\"M0 2.5h3m1 0h3\"/>\n",
      "<path stroke=\"#000\" d=\"M0 3.5h1m1 0h1m3 0h1\"/>\n",
      "<path stroke=\"#000\" d=\"M0 4.5h1m1 0h3m1 0h1\"/>\n",
      "<path stroke=\"#000\" d=\"M0 5.5h1m5 0h1\"/>\n",
      "<path stroke=\"#000\" d=\"M0 6.5h5m1 0h1\"/>\n"};
  const std::string route[7] = {
      "<path stroke=\"#e00000\" d=\"M1 0.5h1\"/>\n",
      "<path stroke=\"#e00000\" d=\"M1 1.5h3\"/>\n",
      "<path stroke=\"#e00000\" d=\"M3 2.5h1\"/>\n",
      "<path stroke=\"#e00000\" d=\"M3 3.5h3\"/>\n",
      "<path stroke=\"#e00000\" d=\"M5 4.5h1\"/>\n",
      "<path stroke=\"#e00000\" d=\"M5 5.5h1\"/>\n",
      "<path stroke=\"#e00000\" d=\"M5 6.5h1\"/>\n"};
  // clang-format on
  std::string maze = start + "<title>A maze of 7 x 7 cells</title>\n" + background;
  std::string answer =
      start + "<title>A maze of 7 x 7 cells, with its route</title>\n" + background;
  for (int y = 0; y < 7; ++y) {
    maze += walls[y];
    answer += walls[y] + route[y];
  }
  maze += "</svg>\n";
  answer += "</svg>\n";

  TempDir dir;
  setPicturesWritten(true);
  GridPair grids(7, 7);
  drawSmallMaze(grids);
  const std::string console =
      captureConsole([&] { renderMaze(grids.maze, grids.answer, ConsoleEncoding::Utf8); });
  setPicturesWritten(false);
  EXPECT_EQ(readFile("Maze.svg"), maze);
  EXPECT_EQ(readFile("Ans.svg"), answer);
  EXPECT_EQ(readFile("Maze.txt"), smallMazeFile);
  EXPECT_EQ(readFile("Ans.txt"), smallAnswerFile);
  EXPECT_EQ(console, smallAnswerUtf8);
}

TEST(RenderMaze, APictureNeverTakesMoreThanItsBound) {
  // Lines of single walls between open cells, the most runs a line can have, and the route.
  for (const std::int32_t width : {7, 1001}) {
    TempDir dir;
    setPicturesWritten(true);
    GridPair grids(width, 9);
    for (std::int32_t x = 0; x < width; ++x) {
      for (std::int32_t y = 0; y < 9; ++y) {
        grids.maze[x][y] = (x + y) % 2 == 0 ? Wall : Passage;
        grids.answer[x][y] = (x + y) % 4 == 1 ? OnPath : 0;
      }
    }
    captureConsole([&] { renderMaze(grids.maze, grids.answer, ConsoleEncoding::Utf8); });
    setPicturesWritten(false);
    EXPECT_LE(readFile("Maze.svg").size(), pictureBytesAtMost(width, 9, false));
    EXPECT_LE(readFile("Ans.svg").size(), pictureBytesAtMost(width, 9, true));
  }
}

// The glyphs a plain text is drawn in: wall, open cell, route.
using Glyphs = std::string[3];
const Glyphs fileGlyphs = {W, O, R};
const Glyphs utf8Glyphs = {wallGlyph, openGlyph, routeGlyph};

// The text cell by cell, the plain way, to hold the banded output against.
std::string plainText(const GridPair& grids, bool withRoute, const Glyphs& glyphs) {
  std::string text;
  for (std::int32_t y = 0; y < mazeHeight; ++y) {
    for (std::int32_t x = 0; x < mazeWidth; ++x) {
      const bool route = withRoute && grids.answer[x][y] == OnPath;
      text += glyphs[grids.maze[x][y] == Wall ? 0 : route ? 2 : 1];
    }
    text += textLineEnd;
  }
  return text;
}

TEST(RenderMaze, LongAndWideMazesComeOutLineByLine) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    ConsoleEncoding encoding;
  };
  // Heights that do not fill the last band, widths that do not fill the last block of
  // columns, and a line longer than one output buffer.
  for (const Case c :
       {Case{7, 1001, ConsoleEncoding::ShiftJis}, Case{1025, 131, ConsoleEncoding::Utf8},
        Case{1025, 131, ConsoleEncoding::ShiftJis}, Case{1048579, 7, ConsoleEncoding::Utf8}}) {
    TempDir dir;
    setConsoleEncoding(c.encoding);
    GridPair grids(c.width, c.height);
    generateMaze(pickOddIndex(true), pickOddIndex(false), grids.maze);
    solveMaze(grids.maze, grids.answer);
    // Answer marks that no route search leaves, scattered: on walls they still show walls,
    // and only exactly OnPath is the route.
    for (std::int32_t x = 0; x < c.width; x += 5) {
      for (std::int32_t y = x % 3; y < c.height; y += 7) {
        grids.answer[x][y] = static_cast<std::uint8_t>((x + y) % 3);
      }
    }
    const std::string console = captureConsole([&] { renderMaze(grids.maze, grids.answer); });
    const std::string answer = plainText(grids, true, fileGlyphs);
    EXPECT_TRUE(readFile("Maze.txt") == plainText(grids, false, fileGlyphs)) << c.width;
    EXPECT_TRUE(readFile("Ans.txt") == answer) << c.width;
    EXPECT_TRUE(console ==
                (c.encoding == ConsoleEncoding::Utf8 ? plainText(grids, true, utf8Glyphs) : answer))
        << c.width;
  }
}

}  // namespace
