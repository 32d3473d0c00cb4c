// The images of `maze --png`, read back by a PNG reader of their own and checked by pngcheck:
// each cell a square of its colour as Ans.txt has it, in the size asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "png.h"
#include "run_maze.h"
#include "test_support.h"

namespace {

// Takes a text file's bytes; returns its cells by line, their glyph numbers: 0 a wall, 1 an open
// cell, 2 the route's.
std::vector<std::vector<int>> cellsOf(const std::string& text) {
  std::vector<std::vector<int>> lines;
  std::istringstream in(withNewlines(text));
  for (std::string line; std::getline(in, line);) {
    std::vector<int> cells;
    for (std::size_t at = 0; at + 1 < line.size(); at += 2) {
      const char second = line[at + 1];
      cells.push_back(second == '\xA1' ? 0 : second == '\x40' ? 1 : 2);
    }
    lines.push_back(cells);
  }
  return lines;
}

// Takes an image, the cells it should show, the cell's pixels and whether the route shows;
// returns whether every pixel is its cell's colour, saying where the first is not.
testing::AssertionResult showsCells(const Image& image, const std::vector<std::vector<int>>& cells,
                                    int cellPixels, bool route) {
  const int height = static_cast<int>(cells.size());
  const int width = height > 0 ? static_cast<int>(cells[0].size()) : 0;
  if (image.width != width * cellPixels || image.height != height * cellPixels) {
    return testing::AssertionFailure() << "an image of " << image.width << " x " << image.height;
  }
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int cell =
          cells[static_cast<std::size_t>(y / cellPixels)][static_cast<std::size_t>(x / cellPixels)];
      const int shown = cell == 2 && !route ? 1 : cell;
      static const std::uint8_t colours[3][3] = {{0, 0, 0}, {0xFF, 0xFF, 0xFF}, {0xE0, 0, 0}};
      const std::size_t at = 3 * (static_cast<std::size_t>(y) * image.width + x);
      for (std::size_t c = 0; c < 3; ++c) {
        if (image.rgb[at + c] != colours[shown][c]) {
          return testing::AssertionFailure()
                 << "pixel " << x << ", " << y << " is not glyph " << shown << "'s colour";
        }
      }
    }
  }
  return testing::AssertionSuccess();
}

// Takes the files' names; returns pngcheck's verdict on them, or "" when it is not installed.
std::string pngcheckOf(const std::vector<std::string>& names) {
  if (std::system("command -v pngcheck >/dev/null 2>&1") != 0) {
    return "";
  }
  std::string command = "pngcheck -q";
  for (const std::string& name : names) {
    command += " '" + name + "'";
  }
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0 ? "ok" : "refused";
}

TEST(Images, ShowEachCellAsASquareOfItsColourInTheSizeAsked) {
  struct Case {
    std::vector<std::string> options;
    int cellPixels;
    const char* suffix;  // Of the files' names.
  };
  const Case cases[] = {
      {{"--png"}, 8, ""},
      {{"--png", "--cell-pixels", "1"}, 1, ""},
      {{"--png", "--cell-pixels=3", "--svg"}, 3, ""},
      {{"--png", "--cell-pixels", "64", "--utf-8"}, 64, ""},
      {{"--png", "--cell-pixels", "5", "--count", "3"}, 5, "-2"},
  };
  for (const Case& c : cases) {
    for (const auto& size : {std::vector<std::string>{"21", "15"}, {"67", "7"}}) {
      SCOPED_TRACE(c.options.back() + " at " + size[0] + " x " + size[1]);
      TempDir dir;
      Surroundings surroundings;
      surroundings.arguments = {"-q", "--seed", "12"};
      surroundings.arguments.insert(surroundings.arguments.end(), c.options.begin(),
                                    c.options.end());
      surroundings.arguments.insert(surroundings.arguments.end(), size.begin(), size.end());
      const MazeRun run = runMaze("", dir.path(), surroundings);
      ASSERT_EQ(run.status, 0) << run.err;
      const std::string suffix = c.suffix;
      // With --utf-8 the text files hold other bytes; the route is the same maze's as without.
      std::vector<std::string> plain = {"-q", "--seed", "12"};
      plain.insert(plain.end(), size.begin(), size.end());
      const bool utf8 = c.options.back() == "--utf-8";
      std::string answer = readFile("Ans" + suffix + ".txt");
      if (utf8) {
        Surroundings again;
        again.arguments = plain;
        ASSERT_TRUE(std::filesystem::create_directory("plain"));
        ASSERT_EQ(runMaze("", dir.path() + "/plain", again).status, 0);
        answer = readFile("plain/Ans.txt");
      }
      const std::vector<std::vector<int>> cells = cellsOf(answer);
      EXPECT_TRUE(
          showsCells(decodePng(readFile("Maze" + suffix + ".png")), cells, c.cellPixels, false));
      EXPECT_TRUE(
          showsCells(decodePng(readFile("Ans" + suffix + ".png")), cells, c.cellPixels, true));
      const std::string verdict = pngcheckOf({"Maze" + suffix + ".png", "Ans" + suffix + ".png"});
      EXPECT_TRUE(verdict.empty() || verdict == "ok") << "pngcheck refused them";
    }
  }
}

}  // namespace
