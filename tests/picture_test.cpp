// The pictures of `maze --svg`, drawn by a real browser: Chromium, headless, takes a screenshot
// of a page that shows each picture, and prints it to PDF as a user would; every cell's centre
// must be as the maze has it, the arrows at the openings, on one page of the paper asked for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "output/file_names.h"
#include "output/maze_picture.h"
#include "png.h"
#include "run_maze.h"
#include "test_support.h"

namespace {

// Returns the program of the name found on PATH, or "" for none.
std::string onPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

// Returns the browser to draw with: MAZE_CHROMIUM, or chromium found on PATH; "" for none.
std::string chromium() {
  if (const char* set = std::getenv("MAZE_CHROMIUM")) {
    return set;
  }
  const std::string found = onPath("chromium");
  return found.empty() ? onPath("chromium-browser") : found;
}

// Takes a command line; runs it with its output thrown away. Returns its exit status.
int runQuietly(const std::vector<std::string>& command) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    alarm(120);  // A browser that hangs ends.
    execute(command);
  }
  return exitStatusOf(child);
}

// Takes the browser and what it is to do; runs it headless on a page in the current folder.
// Returns its exit status.
int runBrowser(const std::string& browser, const std::vector<std::string>& task,
               const std::string& page) {
  const std::string folder = std::filesystem::current_path().string();
  std::vector<std::string> command = {browser,
                                      "--headless",
                                      "--disable-gpu",
                                      "--disable-quic",
                                      "--no-first-run",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      "--user-data-dir=" + folder + "/profile"};
  if (geteuid() == 0) {
    command.push_back("--no-sandbox");  // Chromium will not start as root else.
  }
  command.insert(command.end(), task.begin(), task.end());
  command.push_back("file://" + folder + "/" + page);
  // A headless browser now and then hangs until its alarm ends it; it is given a second run.
  const int status = runQuietly(command);
  return status == -1 ? runQuietly(command) : status;
}

// Where a picture's maze stands in what it shows: its viewBox, read from the picture.
struct ViewBox {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

ViewBox viewBoxOf(const std::string& picture) {
  ViewBox box;
  const std::size_t at = picture.find("viewBox=\"");
  std::istringstream numbers(picture.substr(at == std::string::npos ? 0 : at + 9));
  numbers >> box.left >> box.top >> box.width >> box.height;
  EXPECT_GT(box.width, 0) << "no viewBox";
  return box;
}

// Takes a picture in the current folder and the pixels a unit of its viewBox is to take; returns
// the browser's screenshot of a page showing it so, from the page's top left corner. The window is
// larger, since a headless window shows less of the page than its size when small.
Image screenshot(const std::string& browser, const std::string& picture, const ViewBox& box,
                 int pixelsPerUnit) {
  const int wide = static_cast<int>(std::lround(box.width * pixelsPerUnit));
  const int high = static_cast<int>(std::lround(box.height * pixelsPerUnit));
  writeFile("page.html",
            "<!DOCTYPE html><html><body style=\"margin:0;background:#808080\">"
            "<img src=\"" +
                picture + "\" style=\"display:block;width:" + std::to_string(wide) +
                "px\"></body></html>\n");
  // Virtual time runs only while the page is idle: the shot waits for the picture to be
  // loaded and drawn, however busy the machine.
  EXPECT_EQ(runBrowser(browser,
                       {"--hide-scrollbars", "--force-device-scale-factor=1",
                        "--virtual-time-budget=10000",
                        "--window-size=" + std::to_string(std::max(wide, 800)) + "," +
                            std::to_string(std::max(high, 600) + 100),
                        "--screenshot=" + std::filesystem::current_path().string() + "/shot.png"},
                       "page.html"),
            0)
      << browser;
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

enum class Shade { Dark, Light, Red };

// Takes an image and a point of it in pixels; returns whether the pixel there is of the shade.
bool shows(const Image& image, double column, double row, Shade shade) {
  const auto x = static_cast<std::size_t>(column);
  const auto y = static_cast<std::size_t>(row);
  if (column < 0 || row < 0 || x >= static_cast<std::size_t>(image.width) ||
      y >= static_cast<std::size_t>(image.height)) {
    return false;
  }
  const std::uint8_t* const pixel = &image.rgb[3 * (y * image.width + x)];
  const int r = pixel[0];
  const int g = pixel[1];
  const int b = pixel[2];
  switch (shade) {
    case Shade::Dark:
      return r < 64 && g < 64 && b < 64;
    case Shade::Light:
      return r > 192 && g > 192 && b > 192;
    default:
      return r > 160 && g < 96 && b < 96;
  }
}

// Takes a drawing of a picture, where a unit's point falls in it, the maze's cells, whether the
// route is drawn and the arrows' length in cells; checks every cell's centre, the arrows above
// the entrance and below the exit, and the white margin beside the maze. Returns how many points
// were wrong.
int expectPictureOf(const Image& image,
                    const std::function<std::pair<double, double>(double, double)>& at,
                    const std::vector<std::vector<int>>& cells, bool route, double arrow = 0.8) {
  const auto height = static_cast<int>(cells.size());
  const auto width = static_cast<int>(cells.front().size());
  int wrong = 0;
  const auto expect = [&](double x, double y, Shade shade, const std::string& what) {
    const auto [column, row] = at(x, y);
    if (!shows(image, column, row, shade) && ++wrong <= 5) {
      ADD_FAILURE() << what << " at " << x << "," << y << " (pixel " << column << "," << row
                    << ") is not as it should be";
    }
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int glyph = cells[y][x];
      expect(x + 0.5, y + 0.5,
             glyph == 0            ? Shade::Dark
             : glyph == 2 && route ? Shade::Red
                                   : Shade::Light,
             "cell");
    }
  }
  // Halfway along each arrow, which stands half its length off the maze.
  expect(1.5, -arrow, Shade::Dark, "the entrance's arrow");
  expect(width - 1.5, height + arrow, Shade::Dark, "the exit's arrow");
  expect(-1, height / 2.0, Shade::Light, "the margin");
  return wrong;
}

// Runs of the program under test and of the Linux build beside it, for the Windows build's.
MazeRun runWithPictures(const std::vector<std::string>& program, const std::string& input,
                        const std::string& folder, const char* walls,
                        const std::vector<std::string>& heads) {
  Surroundings surroundings;
  surroundings.arguments = {"--svg", "--seed", "3", "--walls", walls};
  surroundings.arguments.insert(surroundings.arguments.end(), heads.begin(), heads.end());
  return runMazeProgram(program, input, folder, surroundings);
}

TEST(Pictures, ChromiumDrawsEveryCellAsTheMazeHasIt) {
  const std::string browser = chromium();
  if (browser.empty()) {
    GTEST_SKIP() << "no chromium on PATH (Debian's chromium), nor MAZE_CHROMIUM";
  }
  struct Case {
    int width;
    int height;
    const char* walls;
    std::vector<std::string> heads;  // The title and the name line asked for.
  };
  const Case cases[] = {
      {7, 7, "solid", {}},
      {21, 11, "solid", {}},
      {41, 81, "solid", {}},
      {21, 11, "thin", {}},
      {21, 11, "solid", {"--title", "Maze day (4b) & <friends> \u2014 \u20AC5", "--name-line"}},
  };
  for (const Case& c : cases) {
    const int width = c.width;
    const int height = c.height;
    const char* const walls = c.walls;
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " " + walls +
                 (c.heads.empty() ? "" : " with heads"));
    TempDir dir;
    const std::string size = std::to_string(width) + " " + std::to_string(height) + "\n";
    EXPECT_EQ(
        runWithPictures(programUnderTest(), size + "0\n0\n", dir.path(), walls, c.heads).status, 0);
    if (programUnderTest().size() > 1) {
      // The Windows build draws the Linux build's pictures, line ends and all.
      const TempDir linuxBuild;
      runWithPictures({MAZE_BINARY}, size + "0\n0\n", linuxBuild.path(), walls, c.heads);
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
      const std::string picture = route ? "Ans.svg" : "Maze.svg";
      const ViewBox box = viewBoxOf(readFile(picture));
      // Thin walls a tenth of a cell wide, four pixels.
      const int pixelsPerUnit = std::string(walls) == "thin" ? 40 : 10;
      const Image image = screenshot(browser, picture, box, pixelsPerUnit);
      ASSERT_GT(image.width, 0);
      const double scale = static_cast<double>(std::lround(box.width * pixelsPerUnit)) / box.width;
      const auto at = [&](double x, double y) {
        return std::pair{(x - box.left) * scale, (y - box.top) * scale};
      };
      EXPECT_EQ(expectPictureOf(image, at, cells, route), 0);
      // Ink above the entrance's arrow: the heads, where there are any, and nothing else.
      int ink = 0;
      for (double y = box.top + 0.05; y < -2.0; y += 0.02) {
        for (double x = box.left; x < box.left + box.width; x += 0.02) {
          const auto [column, row] = at(x, y);
          ink += shows(image, column, row, Shade::Dark) ? 1 : 0;
        }
      }
      EXPECT_EQ(ink > 0, !c.heads.empty()) << ink << " dark points above the arrow";
    }
  }
}

TEST(Pictures, ChromiumPrintsEachOnOnePageOfThePaperAsked) {
  const std::string browser = chromium();
  if (browser.empty()) {
    GTEST_SKIP() << "no chromium on PATH (Debian's chromium), nor MAZE_CHROMIUM";
  }
  if (onPath("pdftoppm").empty() || onPath("pdfinfo").empty()) {
    GTEST_SKIP() << "no pdftoppm and pdfinfo on PATH (Debian's poppler-utils)";
  }
  struct Paper {
    std::vector<std::string> arguments;
    const char* pageSize;  // As pdfinfo says it, in points.
    double widthMm;        // The page's, as it stands.
  };
  // A maze wider than high: on its side unless it is asked to stand upright.
  const Paper papers[] = {
      {{"--paper", "a4"}, "841.92 x 594.96 pts (A4)", 297},
      {{"--paper", "letter", "--orientation", "portrait"}, "612 x 792 pts (letter)", 215.9},
      {{"--paper", "6x9in"}, "648 x 432 pts", 228.6},
  };
  for (const Paper& paper : papers) {
    SCOPED_TRACE(paper.arguments[1]);
    TempDir dir;
    Surroundings surroundings;
    surroundings.arguments = {"--svg", "-q", "--seed", "5", "21", "15"};
    surroundings.arguments.insert(surroundings.arguments.begin(), paper.arguments.begin(),
                                  paper.arguments.end());
    ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
    const std::vector<std::vector<int>> cells = glyphsOf(readFile("Ans.txt"));
    for (const bool route : {false, true}) {
      SCOPED_TRACE(route ? "Ans.svg" : "Maze.svg");
      const std::string picture = route ? "Ans.svg" : "Maze.svg";
      ASSERT_EQ(
          runBrowser(browser, {"--no-pdf-header-footer", "--print-to-pdf=printed.pdf"}, picture),
          0);
      ASSERT_EQ(std::system("pdfinfo printed.pdf >info.txt 2>&1"), 0);
      const std::string info = readFile("info.txt");
      EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
      EXPECT_NE(info.find(std::string("Page size:       ") + paper.pageSize), std::string::npos)
          << info;
      // The page at 100 dots an inch: the picture fills it within margins of 10 mm.
      ASSERT_EQ(std::system("pdftoppm -r 100 -png -singlefile printed.pdf page"), 0);
      const Image page = decodePng(readFile("page.png"));
      ASSERT_GT(page.width, 0);
      const ViewBox box = viewBoxOf(readFile(picture));
      const double dotsPerMm = 100 / 25.4;
      const double scale = (paper.widthMm - 20) / box.width * dotsPerMm;
      const auto at = [&](double x, double y) {
        return std::pair{10 * dotsPerMm + (x - box.left) * scale,
                         10 * dotsPerMm + (y - box.top) * scale};
      };
      EXPECT_EQ(expectPictureOf(page, at, cells, route), 0);
    }
  }
}

// Takes an image; returns the part of its pixels that are dark, as ink on paper.
double darkPart(const Image& image) {
  std::size_t dark = 0;
  std::size_t pixels = 0;
  for (std::size_t at = 0; at + 2 < image.rgb.size(); at += 3, ++pixels) {
    dark += image.rgb[at] + image.rgb[at + 1] + image.rgb[at + 2] < 3 * 128 ? 1 : 0;
  }
  return static_cast<double>(dark) / static_cast<double>(pixels);
}

// A program that reads the PDFs, when it is on PATH, and the shell command that runs it.
struct ToolCommand {
  const char* program;
  const char* command;
};

// Takes a text; returns it with each run of spaces one space, as pdftotext may set it.
std::string oneSpaced(const std::string& text) {
  std::string spaced;
  for (const char c : text) {
    if (!(c == ' ' && !spaced.empty() && spaced.back() == ' ')) {
      spaced += c;
    }
  }
  return spaced;
}

TEST(Pdf, PopplerDrawsEveryCellOfEveryMazeOfEveryPageAsItsMazeHasIt) {
  if (onPath("pdftoppm").empty() || onPath("pdftotext").empty()) {
    GTEST_SKIP() << "no pdftoppm and pdftotext on PATH (Debian's poppler-utils)";
  }
  struct Case {
    std::vector<std::string> options;  // Besides --pdf -q --seed 77, the pages' and the size.
    std::int32_t width;
    std::int32_t height;
    Paper paper;
    unsigned sheets;      // With --count; 0 for one maze, in files without numbers.
    int dotsPerInch;      // Enough for a few dots a cell, and for thin walls' middles.
    OutputOptions pages;  // The title, the name line and the mazes a page, as the options ask.
  };
  OutputOptions worksheets;
  worksheets.title = "Maze day \u2014 Class 4 (spring)";
  worksheets.nameLine = true;
  worksheets.perPage = 4;
  worksheets.answersPerPage = 6;
  const Case cases[] = {
      {{"--count", "3"}, 21, 15, Paper{}, 3, 150, {}},
      {{"--walls", "thin", "--count", "3"}, 21, 15, Paper{}, 3, 150, {}},
      // A teacher's thirty sheets on A4 and on US Letter, one a page, and four to a page with
      // their answers six to a page.
      {{"--count", "30"}, 21, 15, Paper{}, 30, 50, {}},
      {{"--count", "30", "--paper", "letter"}, 41, 59, Paper{215900, 279400}, 30, 100, {}},
      {{"--count", "30"}, 21, 15, Paper{}, 30, 100, worksheets},
      {{"--count", "30", "--paper", "letter"}, 21, 15, Paper{215900, 279400}, 30, 100, worksheets},
      // A wide maze, on its side; a book's trim; thin walls at a cell under a millimetre.
      {{}, 301, 21, Paper{}, 0, 300, {}},
      {{"--paper", "6x9in"}, 61, 91, Paper{152400, 228600}, 0, 200, {}},
      {{"--walls", "thin"}, 201, 301, Paper{}, 0, 600, {}},
  };
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
    SCOPED_TRACE(size + (c.options.empty() ? "" : ", " + c.options.front()) +
                 (c.pages.perPage > 1 ? ", shared pages" : ""));
    TempDir dir;
    Surroundings surroundings;
    surroundings.arguments = {"--pdf", "-q", "--seed", "77"};
    surroundings.arguments.insert(surroundings.arguments.end(), c.options.begin(), c.options.end());
    if (!c.pages.title.empty()) {
      surroundings.arguments.insert(
          surroundings.arguments.end(),
          {"--title", c.pages.title, "--name-line", "--per-page", std::to_string(c.pages.perPage),
           "--answers-per-page", std::to_string(c.pages.answersPerPage)});
    }
    surroundings.arguments.push_back(std::to_string(c.width));
    surroundings.arguments.push_back(std::to_string(c.height));
    ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
    if (!onPath("qpdf").empty()) {
      EXPECT_EQ(std::system("qpdf --check Maze.pdf >/dev/null && qpdf --check Ans.pdf >/dev/null"),
                0);
    }
    OutputOptions options = c.pages;
    options.count = c.sheets;
    for (const bool route : {false, true}) {
      SCOPED_TRACE(route ? "Ans.pdf" : "Maze.pdf");
      const std::string pdf = route ? "Ans.pdf" : "Maze.pdf";
      const unsigned shared = mazesOnPage(options, route);
      const unsigned pages = pagesOf(options, route);
      std::string bytes = readFile(pdf);
      std::size_t objects = 0;
      for (std::size_t at = bytes.find("/Type/Page/"); at != std::string::npos;
           at = bytes.find("/Type/Page/", at + 1)) {
        ++objects;
      }
      EXPECT_EQ(objects, pages);
      // The pages, each maze where the layout puts its box, 10 mm in from the edge.
      const PageLayout layout = pageLayout(c.width, c.height, c.paper, Orientation::Best,
                                           pageHeadsOf(options, route), shared);
      const double dotsPerMm = c.dotsPerInch / 25.4;
      for (unsigned page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const std::string number = std::to_string(page);
        const std::string draw =
            joined({"pdftoppm -r ", std::to_string(c.dotsPerInch), " -png -singlefile -f ", number,
                    " -l ", number, " ", pdf, " page"});
        ASSERT_EQ(std::system(draw.c_str()), 0);
        const Image image = decodePng(readFile("page.png"));
        ASSERT_GT(image.width, 0);
        const std::string read =
            joined({"pdftotext -f ", number, " -l ", number, " ", pdf, " text.txt"});
        ASSERT_EQ(std::system(read.c_str()), 0);
        const std::string words = oneSpaced(readFile("text.txt"));
        // The heads, once a page, the name line on the maze's alone.
        EXPECT_NE(words.find(c.pages.title), std::string::npos) << words;
        EXPECT_EQ(words.find("Name ____________ Date ________") != std::string::npos,
                  c.pages.nameLine && !route)
            << words;
        for (unsigned place = 0; place < shared; ++place) {
          const unsigned sheet = (page - 1) * shared + place + 1;
          if (sheet > std::max(c.sheets, 1U)) {
            break;
          }
          SCOPED_TRACE("sheet " + std::to_string(sheet));
          const std::string numbered = c.sheets > 0 ? sheetNumber(sheet, c.sheets) : "";
          const std::vector<std::vector<int>> cells = glyphsOf(readFile("Ans" + numbered + ".txt"));
          const unsigned row = place / layout.columns;
          const double right = (place % layout.columns) * layout.boxWidth;
          const double down = row * layout.boxHeight;
          const auto at = [&](double x, double y) {
            return std::pair{
                (layout.marginMm + (x + right - layout.left) * layout.cellMm) * dotsPerMm,
                (layout.marginMm + (y + down - layout.top) * layout.cellMm) * dotsPerMm};
          };
          EXPECT_EQ(expectPictureOf(image, at, cells, route, layout.arrow), 0);
          // The line under the maze ties the sheet to its seed and its place.
          const std::string line =
              std::string(route ? "Answer \u00B7 " : "") + size + " \u00B7 seed " +
              std::to_string(76 + sheet) +
              (c.sheets > 0 ? " \u00B7 " + std::to_string(sheet) + "/" + std::to_string(c.sheets)
                            : "");
          EXPECT_NE(words.find(line + "\n"), std::string::npos) << words;
        }
      }
    }
  }
}

TEST(Pdf, RenderedInGreyWallsShowNoSeamAndTheRouteStandsBetweenThemAndThePaper) {
  // Each renderer's command, of the page at 200 dots an inch in grey, into page.png.
  const ToolCommand renderers[] = {
      {"pdftoppm", "pdftoppm -r 200 -gray -png -singlefile Ans.pdf page"},
      {"mutool", "mutool draw -q -r 200 -c gray -o page.png Ans.pdf 2>/dev/null"},
  };
  TempDir dir;
  Surroundings surroundings;
  surroundings.arguments = {"--pdf", "-q", "--seed", "5", "41", "59"};
  ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  const std::vector<std::vector<int>> cells = glyphsOf(readFile("Ans.txt"));
  const PageLayout layout = pageLayout(41, 59, Paper{}, Orientation::Best);
  const double dotsPerMm = 200 / 25.4;
  const auto pixel = [&](double x, double y) {
    return std::pair{(layout.marginMm + (x - layout.left) * layout.cellMm) * dotsPerMm,
                     (layout.marginMm + (y - layout.top) * layout.cellMm) * dotsPerMm};
  };
  int rendered = 0;
  for (const ToolCommand& renderer : renderers) {
    if (onPath(renderer.program).empty()) {
      continue;
    }
    SCOPED_TRACE(renderer.program);
    ASSERT_EQ(std::system(renderer.command), 0);
    const Image page = decodePng(readFile("page.png"));
    ASSERT_GT(page.width, 0);
    ++rendered;
    const auto grey = [&](double column, double row) {
      const auto x = static_cast<std::size_t>(column);
      const auto y = static_cast<std::size_t>(row);
      return page.rgb[3 * (y * static_cast<std::size_t>(page.width) + x)];
    };
    // Across every edge where two wall cells meet, from a fifth of the cells in to a fifth, every
    // pixel within two of it, which a seam would lighten.
    int seams = 0;
    int greyRoute = 0;
    for (std::size_t y = 0; y < cells.size(); ++y) {
      for (std::size_t x = 0; x < cells[y].size(); ++x) {
        const auto left = static_cast<double>(x);
        const auto top = static_cast<double>(y);
        if (cells[y][x] == 2) {
          const auto [column, row] = pixel(left + 0.5, top + 0.5);
          const int shade = grey(column, row);
          greyRoute += shade >= 90 && shade <= 200 ? 0 : 1;
          continue;
        }
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
          if (cells[y][x] != 0 || y + dy >= cells.size() || x + dx >= cells[y].size() ||
              cells[y + dy][x + dx] != 0) {
            continue;
          }
          for (double along = 0.2; along <= 0.8; along += 0.05) {
            for (const double off : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
              const auto [column, row] =
                  dx == 1 ? pixel(left + 1, top + along) : pixel(left + along, top + 1);
              const int shade = dx == 1 ? grey(column + off, row) : grey(column, row + off);
              seams += shade > 32 ? 1 : 0;
            }
          }
        }
      }
    }
    EXPECT_EQ(seams, 0) << "light pixels between wall cells";
    EXPECT_EQ(greyRoute, 0) << "route cells not between 90 and 200 of 255 in grey";
  }
  if (rendered == 0) {
    GTEST_SKIP() << "no pdftoppm nor mutool on PATH (Debian's poppler-utils, mupdf-tools)";
  }
}

TEST(Pdf, EveryReaderReadsEveryPageWithoutAWarningAndFindsItsFontEmbedded) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "maze.exe writes the Linux build's PDFs byte for byte "
                    "(TheSameBytesOnEveryBuildAndADateOnlyWhenAsked)";
  }
  // Each reader's command on Ans.pdf, its words on the error stream (and gs's on standard
  // output) kept in said.txt; what MuPDF says of itself, whatever the file, left out.
  const ToolCommand readers[] = {
      {"qpdf", "qpdf --check Ans.pdf >/dev/null 2>said.txt; grep -i warn said.txt"},
      {"pdfinfo", "pdfinfo Ans.pdf >/dev/null 2>said.txt"},
      {"pdftotext", "pdftotext Ans.pdf /dev/null 2>said.txt"},
      {"pdftoppm", "pdftoppm -r 10 Ans.pdf page >/dev/null 2>said.txt && rm -f page*"},
      {"mutool",
       "mutool draw -q -r 10 -o /dev/null Ans.pdf 2>&1 | grep -v '^warning: ICC support' "
       ">said.txt"},
      {"gs", "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage Ans.pdf >said.txt 2>&1"},
      {"pdffonts", "pdffonts Ans.pdf 2>said.txt | tail -n +3 | grep -v ' yes yes ' >>said.txt"},
  };
  // Every paper, at the narrowest and widest sizes; large and many pages on two.
  std::vector<std::vector<std::string>> runs;
  for (const char* paper : {"a3", "a4", "a5", "letter", "legal", "6x9in"}) {
    for (const auto& [width, height] : {std::pair{"7", "7"}, {"4001", "7"}, {"7", "4001"}}) {
      runs.push_back({"--paper", paper, width, height});
    }
  }
  runs.push_back({"--paper", "a4", "2001", "2001"});
  runs.push_back({"--paper", "letter", "--walls", "thin", "2001", "2001"});
  runs.push_back({"--count", "1000", "7", "7"});
  // A class's worksheets, four to a page and their answers six, on A4 and on Letter; sixteen
  // to a page of A5 under a title that must be set small to fit.
  const auto worksheets = [](const char* paper) {
    return std::vector<std::string>{"--paper",     paper,
                                    "--count",     "30",
                                    "--title",     "Maze day \u2014 Class 4 (spring) & \\ friends",
                                    "--name-line", "--per-page",
                                    "4",           "--answers-per-page",
                                    "6",           "21",
                                    "15"};
  };
  runs.push_back(worksheets("a4"));
  runs.push_back(worksheets("letter"));
  runs.push_back({"--paper", "a5", "--count", "16", "--per-page", "16", "--answers-per-page", "16",
                  "--name-line", "--title", std::string(300, 'W'), "15", "11"});
  int read = 0;
  for (const std::vector<std::string>& run : runs) {
    TempDir dir;
    Surroundings surroundings;
    surroundings.arguments = {"--pdf", "-q", "--seed", "3"};
    surroundings.arguments.insert(surroundings.arguments.end(), run.begin(), run.end());
    std::string traced;
    for (const std::string& argument : run) {
      traced += argument + " ";
    }
    SCOPED_TRACE(traced);
    const MazeRun made = runMaze("", dir.path(), surroundings);
    ASSERT_EQ(made.status, 0) << made.err;
    for (const ToolCommand& reader : readers) {
      if (onPath(reader.program).empty()) {
        continue;
      }
      SCOPED_TRACE(reader.program);
      // The worksheets too, where their pages have a line for the name.
      const bool nameLine = std::find(run.begin(), run.end(), "--name-line") != run.end();
      for (const char* pdf : {"Ans.pdf", "Maze.pdf"}) {
        if (!nameLine && pdf == std::string("Maze.pdf")) {
          continue;
        }
        std::string command = reader.command;
        for (std::size_t at = command.find("Ans.pdf"); at != std::string::npos;
             at = command.find("Ans.pdf", at + 1)) {
          command.replace(at, 7, pdf);
        }
        // A command's status is its pipe's last; what the reader says is what counts.
        ASSERT_NE(std::system(command.c_str()), -1) << "no shell";
        EXPECT_EQ(readFile("said.txt"), "") << pdf;
        ++read;
      }
    }
  }
  if (read == 0) {
    GTEST_SKIP() << "none of qpdf, poppler-utils, mupdf-tools and ghostscript on PATH";
  }
}

TEST(Pdf, ThinWallsPrintLight) {
  if (onPath("pdftoppm").empty()) {
    GTEST_SKIP() << "no pdftoppm on PATH (Debian's poppler-utils)";
  }
  double dark[2] = {0, 0};
  for (const int thin : {0, 1}) {
    TempDir dir;
    Surroundings surroundings;
    surroundings.arguments = {"--pdf", "-q", "--seed", "5", "59", "87"};
    if (thin == 1) {
      surroundings.arguments.insert(surroundings.arguments.begin(), "--walls=thin");
    }
    ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
    ASSERT_EQ(std::system("pdftoppm -r 100 -png -singlefile Maze.pdf page"), 0);
    dark[thin] = darkPart(decodePng(readFile("page.png")));
  }
  EXPECT_GT(dark[0], 0.3) << "solid walls are blocks";
  EXPECT_LT(dark[1], 0.15);
  EXPECT_GT(dark[1], 0.02) << "yet drawn";
}

TEST(Pdf, TheSameBytesOnEveryBuildAndADateOnlyWhenAsked) {
  TempDir dir;
  Surroundings surroundings;
  surroundings.arguments = {"--pdf", "--svg", "-q", "--count", "2", "--seed", "9", "21", "15"};
  ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  const std::string answer = readFile("Ans.pdf");
  EXPECT_EQ(answer.find("CreationDate"), std::string::npos);
  if (programUnderTest().size() > 1) {
    // The Windows build writes the Linux build's PDFs and pictures, byte for byte.
    const TempDir linuxBuild;
    ASSERT_EQ(runMazeProgram({MAZE_BINARY}, "", linuxBuild.path(), surroundings).status, 0);
    for (const char* name : {"Maze.pdf", "Ans.pdf", "Ans-2.svg"}) {
      EXPECT_EQ(readFile(dir.path() + "/" + name), readFile(name)) << name;
    }
  }
  // The date in UTC, whatever the machine's zone, at the edges of months, years and leap days.
  struct Date {
    const char* epoch;
    const char* date;
  };
  for (const Date d : {Date{"1700000000", "20231114221320"}, Date{"1708000000", "20240215122640"},
                       Date{"951782400", "20000229000000"}, Date{"1709251199", "20240229235959"},
                       Date{"0", "19700101000000"}}) {
    SCOPED_TRACE(d.epoch);
    const TempDir dated;
    surroundings.environment = {{"SOURCE_DATE_EPOCH", d.epoch}, {"TZ", "Asia/Tokyo"}};
    ASSERT_EQ(runMaze("", dated.path(), surroundings).status, 0);
    EXPECT_NE(readFile("Ans.pdf").find("/CreationDate(D:" + std::string(d.date) + "Z)"),
              std::string::npos);
  }
}

TEST(Pictures, FollowTheTextFilesRulesWhenAFileCannotBeOpenedOrWritten) {
  struct Case {
    const char* option;
    std::string maze;
    std::string answer;
  };
  for (const Case& c :
       {Case{"--svg", "Maze.svg", "Ans.svg"}, Case{"--png", "Maze.png", "Ans.png"}}) {
    SCOPED_TRACE(c.option);
    // A directory in a picture's place: nothing is emptied and no maze is shown.
    TempDir dir;
    for (const std::string& name : {std::string("Maze.txt"), std::string("Ans.txt"), c.maze}) {
      writeFile(name, "an earlier " + name);
    }
    ASSERT_EQ(mkdir(c.answer.c_str(), 0755), 0);
    Surroundings pictures;
    pictures.arguments = {c.option};
    MazeRun run = runMaze("7 7\n0\n0\n", dir.path(), pictures);
    EXPECT_EQ(run.status, 0);
    expectDialogue(run.err, {text(widthPrompt + heightPrompt + "7,7\n"), text("Can not Open \n"),
                             text(repeatQuestion), text(startOverQuestion)});
    for (const std::string& name : {std::string("Maze.txt"), std::string("Ans.txt"), c.maze}) {
      EXPECT_EQ(readFile(name), "an earlier " + name);
    }
    // A picture that cannot be written: the maze, then the message, and the texts as they were,
    // since the pass's files go in place together or not at all.
    ASSERT_EQ(rmdir(c.answer.c_str()), 0);
    std::filesystem::remove(c.maze);
    if (programUnderTest().size() == 1) {
      ASSERT_EQ(symlink("/dev/full", c.maze.c_str()), 0);
      run = runMaze("7 7\n0\n0\n", dir.path(), pictures);
      expectDialogue(run.err,
                     {text(widthPrompt + heightPrompt + "7,7\n"), maze(7, 7),
                      text("Can not Write \n"), text(repeatQuestion), text(startOverQuestion)});
      EXPECT_EQ(readFile("Ans.txt"), "an earlier Ans.txt");
      EXPECT_EQ(readFile(c.answer), "<missing>");
    }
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

TEST(Pictures, APageMadeWithoutASeedShowsTheSeedThatMakesItAgain) {
  for (const char* pages : {"--svg", "--pdf"}) {
    SCOPED_TRACE(pages);
    const std::string page = std::string("Ans.") + (pages + 2);
    TempDir dir;
    Surroundings surroundings;
    surroundings.arguments = {pages, "-q", "21", "11"};
    ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
    const std::string first = readFile(page);
    const std::string answer = readFile("Ans.txt");
    const std::string caption = pages[2] == 's' ? first
                                                : (std::system("pdftotext Ans.pdf caption.txt") == 0
                                                       ? readFile("caption.txt")
                                                       : std::string());
    const std::string before = "21 x 11 \u00B7 seed ";
    const std::size_t seed = caption.find(before) + before.size();
    ASSERT_GE(seed, before.size()) << caption.substr(0, 800);
    const std::string number =
        caption.substr(seed, caption.find_first_not_of("0123456789", seed) - seed);
    // The seed alone makes the same page again, and the same maze.
    const TempDir again;
    surroundings.arguments = {pages, "-q", "--seed", number, "21", "11"};
    ASSERT_EQ(runMaze("", again.path(), surroundings).status, 0);
    EXPECT_EQ(readFile(page), first);
    EXPECT_EQ(readFile("Ans.txt"), answer);
  }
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
