// The pictures of `maze --svg`, drawn by a real browser: Chromium, headless, takes a screenshot
// of a page that shows each picture at eight pixels a cell, and every cell's centre must be as
// the maze has it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "png.h"
#include "run_maze.h"
#include "test_support.h"

namespace {

constexpr int pixelsPerCell = 8;

// Returns the browser to draw with: MAZE_CHROMIUM, or chromium found on PATH; "" for none.
std::string chromium() {
  if (const char* set = std::getenv("MAZE_CHROMIUM")) {
    return set;
  }
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      std::string candidate = folder + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
  }
  return "";
}

// Takes a picture in the current folder and its size in cells; returns the browser's
// screenshot of a page showing it at pixelsPerCell a cell, from the page's top left corner. The
// window is larger, since a headless window shows less of the page than its size when small.
Image screenshot(const std::string& browser, const std::string& picture, int width, int height) {
  const int pixelsWide = width * pixelsPerCell;
  const int pixelsHigh = height * pixelsPerCell;
  const int windowWide = std::max(pixelsWide, 800);
  const int windowHigh = std::max(pixelsHigh, 600);
  writeFile("page.html",
            "<!DOCTYPE html><html><body style=\"margin:0;background:#808080\">"
            "<img src=\"" +
                picture + "\" width=\"" + std::to_string(pixelsWide) + "\" height=\"" +
                std::to_string(pixelsHigh) + "\" style=\"display:block\"></body></html>\n");
  const std::string folder = std::filesystem::current_path().string();
  std::vector<std::string> command = {
      browser,
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--hide-scrollbars",
      "--force-device-scale-factor=1",
      "--user-data-dir=" + folder + "/profile",
      "--window-size=" + std::to_string(windowWide) + "," + std::to_string(windowHigh),
      "--screenshot=" + folder + "/shot.png",
      "file://" + folder + "/page.html"};
  if (geteuid() == 0) {
    command.insert(command.begin() + 1, "--no-sandbox");  // Chromium will not start as root else.
  }
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execute(command);
  }
  EXPECT_EQ(exitStatusOf(child), 0) << browser;
  return decodePng(readFile("shot.png"));
}

// Takes a text file's bytes; returns its cells' glyph numbers by line: 0 a wall, 1 an open
// cell, 2 the route.
std::vector<std::vector<int>> glyphsOf(const std::string& bytes) {
  std::vector<std::vector<int>> lines(1);
  const std::string fileText = withNewlines(bytes);
  for (std::size_t at = 0; at < fileText.size();) {
    if (fileText[at] == '\n') {
      lines.emplace_back();
      ++at;
      continue;
    }
    const std::string glyph = fileText.substr(at, 2);
    lines.back().push_back(glyph == "\x81\xA1" ? 0 : glyph == "\x81\x45" ? 2 : 1);
    at += 2;
  }
  lines.pop_back();
  return lines;
}

// Runs of the program under test and of the Linux build beside it, for the Windows build's.
MazeRun runWithPictures(const std::vector<std::string>& program, const std::string& input,
                        const std::string& folder) {
  Surroundings surroundings;
  surroundings.arguments = {"--svg", "--seed", "3"};
  return runMazeProgram(program, input, folder, surroundings);
}

TEST(Pictures, ChromiumDrawsEveryCellAsTheMazeHasIt) {
  const std::string browser = chromium();
  if (browser.empty()) {
    GTEST_SKIP() << "no chromium on PATH (Debian's chromium), nor MAZE_CHROMIUM";
  }
  for (const auto& [width, height] : {std::pair{7, 7}, std::pair{21, 11}, std::pair{101, 51}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    TempDir dir;
    const std::string size = std::to_string(width) + " " + std::to_string(height) + "\n";
    EXPECT_EQ(runWithPictures(programUnderTest(), size + "0\n0\n", dir.path()).status, 0);
    if (programUnderTest().size() > 1) {
      // The Windows build draws the Linux build's pictures, line ends and all.
      const TempDir linuxBuild;
      runWithPictures({MAZE_BINARY}, size + "0\n0\n", linuxBuild.path());
      EXPECT_EQ(readFile(dir.path() + "/Ans.svg"), readFile("Ans.svg"));
      EXPECT_EQ(readFile(dir.path() + "/Maze.svg"), readFile("Maze.svg"));
    }
    if (std::system("xmllint --version >/dev/null 2>&1") == 0) {
      EXPECT_EQ(std::system("xmllint --noout Maze.svg Ans.svg"), 0) << "well-formed";
    }
    const std::vector<std::vector<int>> cells = glyphsOf(readFile("Ans.txt"));
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(height));
    for (const bool route : {false, true}) {
      SCOPED_TRACE(route ? "Ans.svg" : "Maze.svg");
      const Image image = screenshot(browser, route ? "Ans.svg" : "Maze.svg", width, height);
      ASSERT_GE(image.width, width * pixelsPerCell);
      ASSERT_GE(image.height, height * pixelsPerCell);
      int wrong = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const int column = x * pixelsPerCell + pixelsPerCell / 2;
          const int row = y * pixelsPerCell + pixelsPerCell / 2;
          const std::size_t at = 3 * (static_cast<std::size_t>(row) * image.width + column);
          const int r = image.rgb[at];
          const int g = image.rgb[at + 1];
          const int b = image.rgb[at + 2];
          const bool dark = r < 64 && g < 64 && b < 64;
          const bool light = r > 192 && g > 192 && b > 192;
          const bool red = r == 0xE0 && g == 0 && b == 0;
          const int glyph = cells[y][x];
          const bool right = glyph == 0 ? dark : glyph == 2 && route ? red : light;
          if (!right && ++wrong <= 5) {
            ADD_FAILURE() << "cell " << x << "," << y << " shows " << r << "," << g << "," << b;
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(Pictures, FollowTheTextFilesRulesWhenAFileCannotBeOpenedOrWritten) {
  // A directory in a picture's place: nothing is emptied and no maze is shown.
  TempDir dir;
  for (const char* name : {"Maze.txt", "Ans.txt", "Maze.svg"}) {
    writeFile(name, std::string("an earlier ") + name);
  }
  ASSERT_EQ(mkdir("Ans.svg", 0755), 0);
  Surroundings pictures;
  pictures.arguments = {"--svg"};
  MazeRun run = runMaze("7 7\n0\n0\n", dir.path(), pictures);
  EXPECT_EQ(run.status, 0);
  expectDialogue(run.err, {text(widthPrompt + heightPrompt + "7,7\n"), text("Can not Open \n"),
                           text(repeatQuestion), text(startOverQuestion)});
  for (const char* name : {"Maze.txt", "Ans.txt", "Maze.svg"}) {
    EXPECT_EQ(readFile(name), std::string("an earlier ") + name);
  }
  // A picture that cannot be written: the maze, then the message, the texts whole.
  ASSERT_EQ(rmdir("Ans.svg"), 0);
  std::filesystem::remove("Maze.svg");
  if (programUnderTest().size() == 1) {
    ASSERT_EQ(symlink("/dev/full", "Maze.svg"), 0);
    run = runMaze("7 7\n0\n0\n", dir.path(), pictures);
    expectDialogue(
        run.err, {text(widthPrompt + heightPrompt + "7,7\n"), maze(7, 7), text("Can not Write \n"),
                  text(repeatQuestion), text(startOverQuestion)});
    EXPECT_EQ(glyphsOf(readFile("Ans.txt")).size(), 7U);
    EXPECT_NE(readFile("Ans.svg").find("</svg>"), std::string::npos);
  }
}

TEST(Pictures, TheOptionAndTheSeedGoTogetherInEitherOrder) {
  std::string pictures[2];
  const std::vector<std::string> orders[2] = {{"--svg", "--seed", "9"}, {"--seed=9", "--svg"}};
  for (int i = 0; i < 2; ++i) {
    TempDir dir;
    Surroundings surroundings;
    surroundings.arguments = orders[i];
    EXPECT_EQ(runMaze("21 11\n0\n0\n", dir.path(), surroundings).status, 0);
    pictures[i] = readFile("Ans.svg");
  }
  EXPECT_NE(pictures[0].find("</svg>"), std::string::npos);
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(Pictures, NoneWithoutTheOption) {
  TempDir dir;
  const MazeRun run = runMaze("21 11\n0\n0\n", dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile("Maze.svg"), "<missing>");
  EXPECT_EQ(readFile("Ans.svg"), "<missing>");
  EXPECT_EQ(glyphsOf(readFile("Maze.txt")).size(), 11U);
}

}  // namespace
