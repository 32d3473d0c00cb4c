#include "output/maze_text.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dialogue/texts.h"
#include "expected_texts.h"
#include "maze/generator.h"
#include "maze/progress.h"
#include "output/maze_pdf.h"
#include "output/maze_picture.h"
#include "output/maze_png.h"
#include "output/page_text.h"
#include "pass/pass.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/rand15.h"
#include "solver/carved_route.h"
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
        captureConsole([&] { renderMaze(grids.size, grids.maze, grids.answer, {}, c.encoding); });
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
    generateMaze(large.size, 9, 7, large.maze);
    solveMaze(large.size, large.maze, large.answer);
    captureConsole([&] { renderMaze(large.size, large.maze, large.answer); });
  }
  GridPair grids(7, 7);
  drawSmallMaze(grids);
  captureConsole([&] { renderMaze(grids.size, grids.maze, grids.answer); });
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
  // Said by the dialogue, not here.
  FileFault fault;
  EXPECT_EQ(captureConsole([&] {
              EXPECT_EQ(renderMaze(grids.size, grids.maze, grids.answer, {}, ConsoleEncoding::Utf8,
                                   false, &fault),
                        RenderResult::NotOpened);
            }),
            "");
  EXPECT_EQ(fault.kind, FileFaultKind::NotOpened);
  EXPECT_EQ(fault.path, "Ans.txt");
  EXPECT_NE(fault.error, 0);
  EXPECT_EQ(readFile("Maze.txt"), "an earlier maze\n");
  ASSERT_TRUE(std::filesystem::remove("Ans.txt"));
  EXPECT_EQ(captureConsole([&] { renderMaze(grids.size, grids.maze, grids.answer); }),
            smallAnswerUtf8);
  EXPECT_EQ(readFile("Maze.txt"), smallMazeFile);
  EXPECT_EQ(readFile("Ans.txt"), smallAnswerFile);
}

TEST(RenderMaze, WithPicturesWritesBothByteForByteBesideTheTexts) {
  // An A4 page's printable 190 x 277 mm, filled across by the maze and two cells on each side:
  // 11 units wide, 277 / 190 * 11 high, the maze and the 7 mm band of its caption in the middle.
  const std::string view = "-2.000 -4.316 11.000 16.037";
  // clang-format off
  const std::string start =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"190mm\" height=\"277mm\" "
      "viewBox=\"" + view + "\" shape-rendering=\"crispEdges\">\n";
  const std::string page =
      "<style>@page{size:210mm 297mm;margin:10mm}</style>\n"
      "<rect x=\"-2.000\" y=\"-4.316\" width=\"11.000\" height=\"16.037\" fill=\"#fff\"/>\n"
      "<path d=\"M1.100 -1.200h0.800l-0.400 0.800zM5.100 7.400h0.800l-0.400 0.800z\"/>\n"
      // 3.5 mm letters, their baseline 4.5 mm below the margin, at 17.27 mm a cell.
      "<text x=\"3.500\" y=\"9.261\" font-family=\"DejaVu Sans, sans-serif\" "
      "font-size=\"0.203\" text-anchor=\"middle\">";
  // Each line's runs along its middle, then the walls below walls along the edge above it.
  const std::string walls[7] = {
      "<path stroke=\"#000\" d=\"M0 0.5h1m1 0h5\"/>\n",
      "<path stroke=\"#000\" d=\"M0 1.5h1m5 0h1M0 1h1m5 0h1\"/>\n",
      "<path stroke=\"#000\" d=\"M0 2.5h3m1 0h3M0 2h1m5 0h1\"/>\n",
      "<path stroke=\"#000\" d=\"M0 3.5h1m1 0h1m3 0h1M0 3h1m1 0h1m3 0h1\"/>\n",
      "<path stroke=\"#000\" d=\"M0 4.5h1m1 0h3m1 0h1M0 4h1m1 0h1m3 0h1\"/>\n",
      "<path stroke=\"#000\" d=\"M0 5.5h1m5 0h1M0 5h1m5 0h1\"/>\n",
      "<path stroke=\"#000\" d=\"M0 6.5h5m1 0h1M0 6h1m5 0h1\"/>\n"};
  // Along the runs of two or more, and up from each route cell below another; the entrance's
  // cell is reached from below.
  const std::string line =
      "<path stroke=\"#ff4040\" stroke-width=\".3\" stroke-linecap=\"round\" fill=\"none\" d=\"";
  const std::string route[7] = {
      "",
      line + "M1.5 1.5h2M1.5 1.5v-1\"/>\n",
      line + "M3.5 2.5v-1\"/>\n",
      line + "M3.5 3.5h2M3.5 3.5v-1\"/>\n",
      line + "M5.5 4.5v-1\"/>\n",
      line + "M5.5 5.5v-1\"/>\n",
      line + "M5.5 6.5v-1\"/>\n"};
  // clang-format on
  std::string maze = start + "<title>A maze of 7 x 7 cells</title>\n" + page + "7 x 7</text>\n";
  std::string answer = start + "<title>A maze of 7 x 7 cells, with its route</title>\n" + page +
                       "Answer \u00B7 7 x 7</text>\n";
  for (int y = 0; y < 7; ++y) {
    maze += walls[y];
    answer += walls[y] + route[y];
  }
  maze += "</svg>\n";
  answer += "</svg>\n";

  TempDir dir;
  OutputOptions options;
  options.pictures = true;
  GridPair grids(7, 7);
  drawSmallMaze(grids);
  const std::string console = captureConsole(
      [&] { renderMaze(grids.size, grids.maze, grids.answer, options, ConsoleEncoding::Utf8); });
  EXPECT_EQ(readFile("Maze.svg"), maze);
  EXPECT_EQ(readFile("Ans.svg"), answer);
  EXPECT_EQ(readFile("Maze.txt"), smallMazeFile);
  EXPECT_EQ(readFile("Ans.txt"), smallAnswerFile);
  EXPECT_EQ(console, smallAnswerUtf8);

  // Letter paper's printable 195.9 x 259.4 mm, and the same maze in it.
  options.paper = Paper{215900, 279400};
  captureConsole(
      [&] { renderMaze(grids.size, grids.maze, grids.answer, options, ConsoleEncoding::Utf8); });
  const std::string letter = readFile("Ans.svg");
  EXPECT_NE(letter.find("width=\"195.9mm\" height=\"259.4mm\" viewBox=\"-2.000 -3.586 11.000 "
                        "14.566\""),
            std::string::npos)
      << letter.substr(0, 200);
  EXPECT_NE(letter.find("<style>@page{size:215.9mm 279.4mm;margin:10mm}</style>"),
            std::string::npos);
  EXPECT_EQ(letter.substr(letter.find("<path stroke")), answer.substr(answer.find("<path stroke")));
}

TEST(RenderMaze, ThinWallsAreLinesThroughTheWallsMiddles) {
  // Along each run of two or more walls, and up from each wall below another.
  const std::string thin = "<path stroke=\"#000\" stroke-linecap=\"round\" fill=\"none\" d=\"";
  const std::string walls[7] = {"M2.5 0.5h4",
                                "M0.5 1.5v-1m6 1v-1",
                                "M0.5 2.5h2m2 0h2M0.5 2.5v-1m6 1v-1",
                                "M0.5 3.5v-1m2 1v-1m4 1v-1",
                                "M2.5 4.5h2M0.5 4.5v-1m2 1v-1m4 1v-1",
                                "M0.5 5.5v-1m6 1v-1",
                                "M0.5 6.5h4M0.5 6.5v-1m6 1v-1"};
  TempDir dir;
  OutputOptions options;
  options.pictures = true;
  options.walls = Walls::Thin;
  options.view = false;
  GridPair grids(7, 7);
  drawSmallMaze(grids);
  renderMaze(grids.size, grids.maze, grids.answer, options, ConsoleEncoding::Utf8);
  const std::string maze = readFile("Maze.svg");
  std::string drawn;
  for (std::size_t at = maze.find(thin); at != std::string::npos; at = maze.find(thin, at + 1)) {
    drawn +=
        maze.substr(at + thin.size(), maze.find('"', at + thin.size()) - at - thin.size()) + "\n";
  }
  std::string expected;
  for (const std::string& line : walls) {
    expected += line + "\n";
  }
  EXPECT_EQ(drawn, expected);
  // A tenth of a cell of 17.3 mm, for every path that names no width of its own.
  EXPECT_NE(maze.find("shape-rendering=\"crispEdges\" stroke-width=\"0.100\">"), std::string::npos);
  EXPECT_EQ(maze.find("<path stroke=\"#000\" d="), std::string::npos) << "no solid walls";
  EXPECT_EQ(readFile("Maze.txt"), smallMazeFile) << "the text is the same";
}

// Takes a PDF's bytes; returns its first page's content (object 8), inflated, or "" when it
// cannot be.
std::string pageContent(const std::string& pdf) {
  const std::size_t object = pdf.find("\n8 0 obj\n");
  const std::size_t start = pdf.find("stream\n", object);
  const std::size_t end = pdf.find("\nendstream", start);
  if (object == std::string::npos) {
    return "";
  }
  if (start == std::string::npos || end == std::string::npos) {
    return "";
  }
  std::string content(1 << 20, '\0');
  uLongf length = content.size();
  const std::string stream = pdf.substr(start + 7, end - start - 7);
  if (uncompress(reinterpret_cast<Bytef*>(content.data()), &length,
                 reinterpret_cast<const Bytef*>(stream.data()), stream.size()) != Z_OK) {
    return "";
  }
  content.resize(length);
  return content;
}

// Takes a PDF's bytes; returns how many of its cross-reference table's entries name an offset
// where no object of that number begins, -1 when no table is found.
int misplacedObjects(const std::string& pdf) {
  const std::size_t startxref = pdf.rfind("startxref\n");
  if (startxref == std::string::npos) {
    return -1;
  }
  const std::size_t table = std::stoul(pdf.substr(startxref + 10));
  if (pdf.compare(table, 5, "xref\n") != 0) {
    return -1;
  }
  const std::size_t count = std::stoul(pdf.substr(table + 7));
  const std::size_t entries = pdf.find('\n', table + 5) + 1;
  int misplaced = 0;
  for (std::size_t object = 1; object < count; ++object) {
    const std::size_t offset = std::stoul(pdf.substr(entries + 20 * object, 10));
    const std::string begins = std::to_string(object) + " 0 obj\n";
    misplaced += pdf.compare(offset, begins.size(), begins) != 0 ? 1 : 0;
  }
  return misplaced;
}

TEST(Pdf, ASmallMazeByteForByte) {
  // The page's content: the cells y downwards, 17.273 mm (48.962 points) a cell, from the maze's
  // top left corner, 10 mm and 2 cells from the page's left edge and 10 mm and 4.316 cells from
  // its top; the arrows; the walls a line at a time, then in Ans.pdf the route; the caption,
  // 3.5 mm high, centred under the maze.
  // Each line's runs of walls, then its walls below walls again, a cell high across the edge.
  const std::string walls[7] = {
      "0 0 1 1 re\n2 0 5 1 re\nf\n",
      "0 1 1 1 re\n6 1 1 1 re\n0 0.5 1 1 re\n6 0.5 1 1 re\nf\n",
      "0 2 3 1 re\n4 2 3 1 re\n0 1.5 1 1 re\n6 1.5 1 1 re\nf\n",
      "0 3 1 1 re\n2 3 1 1 re\n6 3 1 1 re\n0 2.5 1 1 re\n2 2.5 1 1 re\n6 2.5 1 1 re\nf\n",
      "0 4 1 1 re\n2 4 3 1 re\n6 4 1 1 re\n0 3.5 1 1 re\n2 3.5 1 1 re\n6 3.5 1 1 re\nf\n",
      "0 5 1 1 re\n6 5 1 1 re\n0 4.5 1 1 re\n6 4.5 1 1 re\nf\n",
      "0 6 5 1 re\n6 6 1 1 re\n0 5.5 1 1 re\n6 5.5 1 1 re\nf\n"};
  const std::string route[7] = {"",
                                "1.5 1.5 m 3.5 1.5 l\n1.5 1.5 m 1.5 0.5 l\nS\n",
                                "3.5 2.5 m 3.5 1.5 l\nS\n",
                                "3.5 3.5 m 5.5 3.5 l\n3.5 3.5 m 3.5 2.5 l\nS\n",
                                "5.5 4.5 m 5.5 3.5 l\nS\n",
                                "5.5 5.5 m 5.5 4.5 l\nS\n",
                                "5.5 6.5 m 5.5 5.5 l\nS\n"};
  const std::string start =
      "q\n48.962 0 0 -48.962 126.271 602.233 cm\n"
      "1.1 -1.2 m 1.9 -1.2 l 1.5 -0.4 l h\n5.1 7.4 m 5.9 7.4 l 5.5 8.2 l h\nf\n1 J 1 j\n";
  const std::string caption = "Q\nBT /F1 9.921 Tf 285.236 148.819 Td (7 x 7) Tj ET\n";
  // The answer's, in WinAnsiEncoding, whose middle dot is 0xB7, centred as well.
  const std::string answerCaption =
      "Q\nBT /F1 9.921 Tf 262.234 148.819 Td (Answer \xB7 7 x 7) Tj ET\n";
  std::string maze = start;
  std::string answer = start;
  for (int y = 0; y < 7; ++y) {
    maze += walls[y];
    answer += walls[y] + "1 .251 .251 RG .3 w\n" + route[y];
  }
  maze += caption;
  answer += answerCaption;

  TempDir dir;
  OutputOptions options;
  options.pdf = true;
  options.view = false;
  GridPair grids(7, 7);
  drawSmallMaze(grids);
  renderMaze(grids.size, grids.maze, grids.answer, options, ConsoleEncoding::Utf8);
  const std::string mazePdf = readFile("Maze.pdf");
  const std::string answerPdf = readFile("Ans.pdf");
  EXPECT_EQ(pageContent(mazePdf), maze);
  EXPECT_EQ(pageContent(answerPdf), answer);
  EXPECT_EQ(misplacedObjects(mazePdf), 0);
  EXPECT_EQ(misplacedObjects(answerPdf), 0);
  // And the file around it, compressed content and all, as it was first checked by qpdf, poppler
  // and Chromium: the same on every machine, with no date.
  EXPECT_EQ(mazePdf, readFile(MAZE_SOURCE_DIR "/tests/golden/small-maze.pdf"));
  EXPECT_EQ(answerPdf, readFile(MAZE_SOURCE_DIR "/tests/golden/small-answer.pdf"));
  EXPECT_EQ(mazePdf.find("CreationDate"), std::string::npos);
  EXPECT_EQ(readFile("Maze.txt"), smallMazeFile);
}

TEST(Pages, TheTitleAndTheNameLineStandOverTheMazeByteForByte) {
  TempDir dir;
  OutputOptions options;
  options.pictures = true;
  options.pdf = true;
  options.view = false;
  options.title = "(A) & <b> \\";
  options.nameLine = true;
  GridPair grids(7, 7);
  drawSmallMaze(grids);
  renderMaze(grids.size, grids.maze, grids.answer, options, ConsoleEncoding::Utf8);
  // Over the middle of the page: the title in 8 mm letters, its baseline 9 mm below the margin,
  // as wide as the pages' font sets it, whichever font draws it; the name line 24 mm below, in
  // 6 mm letters. The maze stands lower by half of their 27 mm, 0.781 cells.
  const std::string text = "<text x=\"3.500\" y=\"";
  const std::string font =
      "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"0.463\" text-anchor=\"middle\" "
      "textLength=\"2.708\" lengthAdjust=\"spacingAndGlyphs\">(A) &amp; &lt;b&gt; \\</text>\n";
  const std::string nameLine =
      text +
      "-3.708\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"0.347\" "
      "text-anchor=\"middle\" textLength=\"5.770\" lengthAdjust=\"spacingAndGlyphs\">Name "
      "____________  Date ________</text>\n";
  const std::string maze = readFile("Maze.svg");
  EXPECT_NE(maze.find("viewBox=\"-2.000 -5.097 11.000 16.037\""), std::string::npos);
  EXPECT_NE(maze.find("7 x 7</text>\n" + text + "-4.576" + font + nameLine + "<path"),
            std::string::npos)
      << maze;
  // The answer's have no name line, and its maze stands higher by half of the line's 14 mm.
  const std::string answer = readFile("Ans.svg");
  EXPECT_NE(answer.find("Answer \u00B7 7 x 7</text>\n" + text + "-4.171" + font + "<path"),
            std::string::npos)
      << answer;
  // In the PDFs, first on the page, each string's parentheses and backslash marked.
  const std::string title = "BT /F1 22.677 Tf 231.352 788.031 Td (\\(A\\) & <b> \\\\) Tj ET\n";
  EXPECT_EQ(pageContent(readFile("Maze.pdf"))
                .rfind(title + "BT /F1 17.008 Tf 156.37 745.512 Td (Name ____________  Date "
                               "________) Tj ET\nq\n48.962 0 0 -48.962 126.271 563.966 cm\n",
                       0),
            0U);
  EXPECT_EQ(pageContent(readFile("Ans.pdf"))
                .rfind(title + "q\n48.962 0 0 -48.962 126.271 583.808 cm\n", 0),
            0U);
  EXPECT_EQ(readFile("Maze.txt"), smallMazeFile);
}

// Takes a PNG's bytes; returns its IDAT chunks' data inflated, or "" when it cannot be.
std::string imageRows(const std::string& png) {
  std::string compressed;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      length = length << 8U | static_cast<std::uint8_t>(png[at + i]);
    }
    if (png.compare(at + 4, 4, "IDAT") == 0) {
      compressed += png.substr(at + 8, length);
    }
    at += 12 + length;
  }
  std::string rows(1 << 16, '\0');
  auto size = static_cast<uLongf>(rows.size());
  if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size,
                 reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK) {
    return "";
  }
  rows.resize(size);
  return rows;
}

TEST(Png, ASmallMazeByteForByte) {
  // Two pixels a cell: a line of cells is a row with no filter and a row by filter Up that
  // repeats it, all zeros; Maze.png in 1 bit a pixel, walls 0, 14 pixels in two bytes, and
  // Ans.png in 2, the route's cells 2 (10), 14 pixels in four bytes.
  const std::uint8_t mazeRows[7][2] = {{0x30, 0x00}, {0x3F, 0xF0}, {0x03, 0x00}, {0x33, 0xF0},
                                       {0x30, 0x30}, {0x3F, 0xF0}, {0x00, 0x30}};
  const std::uint8_t answerRows[7][4] = {{0x0A, 0x00, 0x00, 0x00}, {0x0A, 0xAA, 0x55, 0x00},
                                         {0x00, 0x0A, 0x00, 0x00}, {0x05, 0x0A, 0xAA, 0x00},
                                         {0x05, 0x00, 0x0A, 0x00}, {0x05, 0x55, 0x5A, 0x00},
                                         {0x00, 0x00, 0x0A, 0x00}};
  std::string maze;
  std::string answer;
  for (int y = 0; y < 7; ++y) {
    maze += '\0';
    maze.append(std::begin(mazeRows[y]), std::end(mazeRows[y]));
    maze += std::string("\x02\0\0", 3);
    answer += '\0';
    answer.append(std::begin(answerRows[y]), std::end(answerRows[y]));
    answer += std::string("\x02\0\0\0\0", 5);
  }
  TempDir dir;
  OutputOptions options;
  options.png = true;
  options.cellPixels = 2;
  options.view = false;
  GridPair grids(7, 7);
  drawSmallMaze(grids);
  renderMaze(grids.size, grids.maze, grids.answer, options, ConsoleEncoding::Utf8);
  const std::string mazeImage = readFile("Maze.png");
  const std::string answerImage = readFile("Ans.png");
  EXPECT_TRUE(sameBytes(imageRows(mazeImage), maze));
  EXPECT_TRUE(sameBytes(imageRows(answerImage), answer));
  // And the file around them, compressed rows and all, as pngcheck first passed it: the same on
  // every machine.
  EXPECT_EQ(mazeImage, readFile(MAZE_SOURCE_DIR "/tests/golden/small-maze.png"));
  EXPECT_EQ(answerImage, readFile(MAZE_SOURCE_DIR "/tests/golden/small-answer.png"));
  EXPECT_EQ(readFile("Maze.txt"), smallMazeFile);
}

TEST(Pdf, APageScalesTheCellsAsTheLayoutSaysHoweverSmallTheyAre) {
  // A cell of a maze two million cells wide is a four-thousandth of a point.
  for (const std::int32_t width : {7, 301, 4001, 30001, 100001, 2000001}) {
    SCOPED_TRACE(width);
    TempDir dir;
    OutputOptions options;
    options.pdf = true;
    options.view = false;
    // All walls, so that the page's content stays small: the grids' cells come unset.
    GridPair grids(width, 7);
    for (std::int32_t x = 0; x < width; ++x) {
      std::fill_n(grids.maze[x], 7, Wall);
      std::fill_n(grids.answer[x], 7, 0);
    }
    renderMaze(grids.size, grids.maze, grids.answer, options, ConsoleEncoding::Utf8);
    const std::string content = pageContent(readFile("Maze.pdf"));
    ASSERT_EQ(content.compare(0, 2, "q\n"), 0);
    const double scale = std::stod(content.substr(2));
    const double expected = pageLayout(width, 7, Paper{}, Orientation::Best).cellMm * 72 / 25.4;
    // Five significant digits: within half of the fifth's unit.
    EXPECT_NEAR(scale, expected, expected * 5.0001e-5) << content.substr(0, 60);
  }
}

TEST(Pictures, TheCaptionNamesTheSizeTheSeedAndTheSheet) {
  struct Case {
    std::optional<std::uint64_t> seed;
    unsigned sheet;
    unsigned sheets;
    const char* caption;
  };
  const Case cases[] = {
      {std::nullopt, 0, 0, "21 x 15"},
      {1234, 0, 0, "21 x 15 \u00B7 seed 1234"},
      {18446744073709551615ULL, 3, 30, "21 x 15 \u00B7 seed 18446744073709551615 \u00B7 3/30"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(captionOf(21, 15, MazeTicket{c.seed, c.sheet}, c.sheets), c.caption);
  }
  // An answer says so first, so that a loose one is not taken for a sheet to do.
  EXPECT_EQ(captionOf(21, 15, MazeTicket{1234, 3}, 30, true),
            "Answer \u00B7 21 x 15 \u00B7 seed 1234 \u00B7 3/30");
}

TEST(Pages, SharedAPageIsGriddedForTheLargestCellsEachMazeInABoxOfItsOwnUnderTheHeads) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    Paper paper;
    PageHeads heads;
    unsigned mazes;
    unsigned columns;  // The grid and how the paper stands, where they are known; 0: any.
    unsigned rows;
    bool landscape;
  };
  const Paper letter{215900, 279400};
  const PageHeads sheet{10.2, true};
  const PageHeads answers{10.2, false};
  const Case cases[] = {
      // A class's sheets four to a page, and their answers six to a page.
      {21, 15, Paper{}, sheet, 4, 2, 2, true},
      {21, 15, Paper{}, answers, 6, 2, 3, false},
      {21, 15, letter, sheet, 4, 2, 2, true},
      {21, 15, letter, answers, 6, 2, 3, false},
      {7, 7, Paper{}, {}, 16, 4, 4, false},
      {301, 21, Paper{}, {}, 3, 1, 3, true},
      {41, 59, Paper{}, sheet, 2, 2, 1, true},
      {15, 21, Paper{}, {}, 5, 0, 0, false},
      // A title that could never fit at its size, on the least paper.
      {21, 15, Paper{50000, 50000}, {400, true}, 1, 1, 1, false},
      {4001, 4001, Paper{}, sheet, 16, 4, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                 std::to_string(c.mazes) + " a page on " + std::to_string(c.paper.widthUm));
    const PageLayout page =
        pageLayout(c.width, c.height, c.paper, Orientation::Best, c.heads, c.mazes);
    ASSERT_GT(page.cellMm, 0);
    if (c.columns > 0) {
      EXPECT_EQ(page.columns, c.columns);
      EXPECT_EQ(page.rows, c.rows);
      EXPECT_EQ(page.widthMm > page.heightMm, c.landscape);
    }
    EXPECT_GE(page.columns * page.rows, c.mazes);
    EXPECT_LT((page.rows - 1) * page.columns, c.mazes) << "a row left empty";
    // Every box the same, side by side under the heads: the first box's maze, its arrows and its
    // caption within it, and the grid within the printable part.
    const double gridTop = page.top + page.height - page.rows * page.boxHeight;
    const double margin = 1.5 * page.arrow;
    EXPECT_LE(page.left, -margin);
    EXPECT_LE(gridTop, -margin);
    EXPECT_GE(page.left + page.boxWidth, c.width + margin - 1e-9);
    EXPECT_GE(gridTop + page.boxHeight, page.captionY + 1 / page.cellMm - 1e-9);
    EXPECT_NEAR(page.left + page.columns * page.boxWidth, page.left + page.width, 1e-6);
    // The heads, their letters' tops below the printable part's top, their baselines above the
    // grid, never wider than the page.
    // The longest caption fits its box, set smaller where it must be; a short one is not.
    const std::string longest = captionOf(c.width, c.height, MazeTicket{~0ULL, 1000}, 1000, true);
    const double ems = pageTextEms(winAnsiOf(longest));
    EXPECT_LE(captionSizeOf(page, longest) * ems, page.boxWidth - 2 / page.cellMm + 1e-9);
    EXPECT_EQ(captionSizeOf(page, "7 x 7"), page.captionSize);
    if (c.heads.titleEms > 0) {
      EXPECT_GE(page.titleY - page.titleSize, page.top - 1e-9);
      EXPECT_LE(page.titleSize * c.heads.titleEms, page.width + 1e-9);
      EXPECT_LE(page.titleY, gridTop);
    }
    if (c.heads.nameLine) {
      EXPECT_GT(page.nameY - page.nameSize, page.titleY);
      EXPECT_LE(page.nameY + 0.25 * page.nameSize, gridTop + 1e-9);
    }
  }
}

TEST(Pictures, ArrowsKeepTheirSizeOnPaperAndTheMarginHoldsThem) {
  for (const auto& [width, height] :
       {std::pair{7, 7}, std::pair{59, 87}, std::pair{185, 273}, std::pair{10001, 7}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    for (const auto& [paper, orientation] :
         {std::pair{Paper{}, Orientation::Best},
          std::pair{Paper{215900, 279400}, Orientation::Best},
          std::pair{Paper{50000, 50000}, Orientation::Best},
          std::pair{Paper{152400, 228600}, Orientation::Landscape},
          std::pair{Paper{1200000, 50000}, Orientation::Portrait}}) {
      const PageLayout page = pageLayout(width, height, paper, orientation);
      EXPECT_GE(page.arrow * page.cellMm, 3 - 1e-9);
      EXPECT_GE(page.arrow, 0.8);
      // The maze, its arrows standing half their length off it, and its caption on the page.
      const double margin = 1.5 * page.arrow;
      EXPECT_LE(page.left, -margin);
      EXPECT_LE(page.top, -margin);
      EXPECT_GE(page.left + page.width, width + margin - 1e-9);
      EXPECT_GE(page.top + page.height, page.captionY + 1 / page.cellMm);
      EXPECT_GT(page.captionY, height + margin);
    }
  }
}

TEST(RenderMaze, APictureNeverTakesMoreThanItsBound) {
  struct Case {
    const char* name;
    bool (*open)(std::int32_t x, std::int32_t y);
    bool (*route)(std::int32_t x, std::int32_t y);
    bool nearTheBound;  // Whether the picture takes half its bound or more, once wide.
  };
  const Case cases[] = {
      // Single walls between open cells, the most runs a line can have, the route along lines.
      {"checks", [](std::int32_t x, std::int32_t y) { return (x + y) % 2 == 1; },
       [](std::int32_t x, std::int32_t y) { return (x + y) % 4 == 1; }, false},
      // Every odd column open and on the route: a way up from every other cell.
      {"columns", [](std::int32_t x, std::int32_t) { return x % 2 == 1; },
       [](std::int32_t x, std::int32_t) { return x % 2 == 1; }, true},
  };
  struct Shape {
    std::int32_t width;
    std::int32_t height;
    Walls walls;
  };
  const Shape shapes[] = {{7, 9, Walls::Solid},
                          {1001, 9, Walls::Solid},
                          {1001, 9, Walls::Thin},
                          {9, 1001, Walls::Solid},
                          {9, 1001, Walls::Thin}};
  for (const Case& c : cases) {
    for (const Shape& shape : shapes) {
      const std::int32_t width = shape.width;
      const std::int32_t height = shape.height;
      const Walls walls = shape.walls;
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width) + " x " +
                   std::to_string(height) + (walls == Walls::Thin ? " thin" : ""));
      TempDir dir;
      OutputOptions options;
      options.pictures = true;
      options.pdf = true;
      options.png = true;
      options.cellPixels = 1;
      options.walls = walls;
      // A title of the characters each file spells longest: "&amp;" in the pictures, "\\(" in
      // the PDFs.
      options.title = c.nearTheBound ? std::string(4000, '&') : std::string(4000, '(');
      const std::size_t title = options.title.size();
      GridPair grids(width, height);
      for (std::int32_t x = 0; x < width; ++x) {
        for (std::int32_t y = 0; y < height; ++y) {
          grids.maze[x][y] = c.open(x, y) ? Passage : Wall;
          grids.answer[x][y] = c.route(x, y) ? OnPath : 0;
        }
      }
      captureConsole([&] {
        renderMaze(grids.size, grids.maze, grids.answer, options, ConsoleEncoding::Utf8);
      });
      EXPECT_LE(readFile("Maze.svg").size(),
                pictureBytesAtMost(width, height, false, walls, title));
      EXPECT_LE(readFile("Ans.svg").size(), pictureBytesAtMost(width, height, true, walls, title));
      for (const bool route : {false, true}) {
        const std::string pdf = readFile(route ? "Ans.pdf" : "Maze.pdf");
        const std::uint64_t bound = pdfBytesAtMost(width, height, route, walls, 1, 1, title);
        EXPECT_LE(pdf.size(), bound);
        // Deflate may make nothing smaller: the bound holds its content had it not compressed.
        const std::string content = pageContent(pdf);
        ASSERT_FALSE(content.empty());
        EXPECT_LE(compressBound(static_cast<uLong>(content.size())) + pdf.size(), bound)
            << (route ? "Ans.pdf" : "Maze.pdf");
      }
      for (const bool route : {false, true}) {
        const std::uint64_t bound = pngBytesAtMost(width, height, route, 1);
        EXPECT_LE(readFile(route ? "Ans.png" : "Maze.png").size(), bound);
        // Deflate may make nothing smaller: the bound holds the rows had they not compressed,
        // in chunks of 64 KiB, with the file's own chunks.
        const std::uint64_t rows =
            (pngRowBytes(width, route, 1) + 1) * static_cast<std::uint64_t>(height);
        EXPECT_LE(compressBound(static_cast<uLong>(rows)) + 12 * (rows / 65000 + 2) + 66, bound);
      }
      if (c.nearTheBound && width > height && walls == Walls::Solid) {
        EXPECT_GT(readFile("Ans.svg").size() * 2,
                  pictureBytesAtMost(width, height, true, Walls::Solid, title))
            << "a bound far above the most a picture takes refuses sizes that fit";
      }
    }
  }
}

// The glyphs a plain text is drawn in: wall, open cell, route.
using Glyphs = std::string[3];
const Glyphs fileGlyphs = {W, O, R};
const Glyphs utf8Glyphs = {wallGlyph, openGlyph, routeGlyph};

// The text cell by cell, the plain way, to hold the banded output against.
std::string plainText(const GridPair& grids, bool withRoute, const Glyphs& glyphs) {
  std::string text;
  for (std::int32_t y = 0; y < grids.size.height; ++y) {
    for (std::int32_t x = 0; x < grids.size.width; ++x) {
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
    bool utf8Files = false;
    bool view = true;
    bool pictures = false;
  };
  // Heights that do not fill the last band, widths that do not fill the last block of
  // columns, and a line longer than one output buffer; UTF-8 files with the view and without.
  for (const Case c :
       {Case{7, 1001, ConsoleEncoding::ShiftJis}, Case{1025, 131, ConsoleEncoding::Utf8},
        Case{1025, 131, ConsoleEncoding::ShiftJis}, Case{1048579, 7, ConsoleEncoding::Utf8},
        Case{1025, 131, ConsoleEncoding::ShiftJis, true},
        Case{1048579, 7, ConsoleEncoding::Utf8, true, false, true},
        Case{9, 71, ConsoleEncoding::Utf8, false, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                 (c.utf8Files ? " UTF-8 files" : "") + (c.view ? "" : " quiet"));
    TempDir dir;
    GridPair grids(c.width, c.height);
    StartRoomSeeds seeds;
    generateMaze(grids.size, pickOddIndex(grids.size.width, seeds),
                 pickOddIndex(grids.size.height, seeds), grids.maze);
    solveMaze(grids.size, grids.maze, grids.answer);
    // Answer marks that no route search leaves, scattered: on walls they still show walls,
    // and only exactly OnPath is the route.
    for (std::int32_t x = 0; x < c.width; x += 5) {
      for (std::int32_t y = x % 3; y < c.height; y += 7) {
        grids.answer[x][y] = static_cast<std::uint8_t>((x + y) % 3);
      }
    }
    OutputOptions options;
    options.utf8Files = c.utf8Files;
    options.view = c.view;
    options.pictures = c.pictures;
    const std::string console = captureConsole(
        [&] { renderMaze(grids.size, grids.maze, grids.answer, options, c.encoding); });
    const Glyphs& files = c.utf8Files ? utf8Glyphs : fileGlyphs;
    EXPECT_TRUE(sameBytes(readFile("Maze.txt"), plainText(grids, false, files)));
    EXPECT_TRUE(sameBytes(readFile("Ans.txt"), plainText(grids, true, files)));
    const Glyphs& view = c.encoding == ConsoleEncoding::Utf8 ? utf8Glyphs : fileGlyphs;
    EXPECT_TRUE(sameBytes(console, c.view ? plainText(grids, true, view) : ""));
    if (c.pictures) {
      // Each line's paths far longer than an output buffer, written out as they fill it.
      for (const bool route : {false, true}) {
        const std::string picture = readFile(route ? "Ans.svg" : "Maze.svg");
        EXPECT_GT(picture.size(), std::size_t{1} << 20U);
        EXPECT_LE(picture.size(), pictureBytesAtMost(c.width, c.height, route, Walls::Solid, 0));
        EXPECT_EQ(picture.substr(picture.size() - 7), "</svg>\n");
        std::size_t paths = 0;
        for (std::size_t at = 0; (at = picture.find("<path stroke", at)) != std::string::npos;
             ++at) {
          ++paths;
        }
        // The top line's route, the entrance alone, is drawn from the line below.
        EXPECT_EQ(paths, static_cast<std::size_t>(route ? 2 * c.height - 1 : c.height));
      }
    }
  }
}

TEST(RenderMaze, FilesGoIntoTheFolderAsked) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("sheet"));
  GridPair grids(7, 7);
  drawSmallMaze(grids);
  OutputOptions options;
  options.folder = "sheet";
  options.pictures = true;
  EXPECT_EQ(captureConsole([&] {
              EXPECT_EQ(
                  renderMaze(grids.size, grids.maze, grids.answer, options, ConsoleEncoding::Utf8),
                  RenderResult::Written);
            }),
            smallAnswerUtf8);
  EXPECT_EQ(readFile("sheet/Maze.txt"), smallMazeFile);
  EXPECT_EQ(readFile("sheet/Ans.txt"), smallAnswerFile);
  EXPECT_NE(readFile("sheet/Ans.svg").find("</svg>"), std::string::npos);
  EXPECT_EQ(readFile("Maze.txt"), "<missing>");
  options.folder = "missing";
  EXPECT_EQ(renderMaze(grids.size, grids.maze, grids.answer, options, ConsoleEncoding::Utf8),
            RenderResult::NotOpened);
}

TEST(FileFaults, AreWordedForTheDialogueAndForTheCommandLine) {
  struct Case {
    FileFaultKind kind;
    const char* path;
    int error;
    bool named;
    std::string said;
  };
  const std::vector<Case> cases = {
      {FileFaultKind::NotOpened, "Ans.txt", EISDIR, false, "Can not Open \n"},
      {FileFaultKind::Held, "Maze.txt", EBUSY, false, "Can not Open \n"},
      {FileFaultKind::NotWritten, "Maze.txt", ENOSPC, false, "Can not Write \n"},
      {FileFaultKind::NotOpened, "sheets/Ans-03.txt", EISDIR, true,
       std::string("maze: cannot open 'sheets/Ans-03.txt': ") + std::strerror(EISDIR) + "\n"},
      {FileFaultKind::Held, "Maze.txt", EBUSY, true,
       "maze: 'Maze.txt' is being written by another maze\n"},
      {FileFaultKind::NotWritten, "Ans.pdf", ENOSPC, true,
       std::string("maze: cannot write 'Ans.pdf': ") + std::strerror(ENOSPC) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const FileFault fault{c.kind, c.path, c.error};
    EXPECT_EQ(captureConsole([&] { writeFileFault(fault, c.named); }),
              withPlatformLineEnds(c.said));
  }
}

}  // namespace

namespace {

// What a pass leaves: both files and what it showed.
struct PassTexts {
  std::string maze;
  std::string answer;
  std::string view;
  std::string mazePicture;
  std::string answerPicture;
  std::string mazeImage;
  std::string answerImage;
};

PassTexts textsLeft(std::string view) {
  return {readFile("Maze.txt"), readFile("Ans.txt"),  std::move(view),    readFile("Maze.svg"),
          readFile("Ans.svg"),  readFile("Maze.png"), readFile("Ans.png")};
}

// Takes what two passes left; returns whether it is the same, and else which of it differs,
// and where.
testing::AssertionResult sameTexts(const PassTexts& a, const PassTexts& b) {
  const std::pair<const char*, const std::string PassTexts::*> parts[] = {
      {"Maze.txt", &PassTexts::maze},         {"Ans.txt", &PassTexts::answer},
      {"the view", &PassTexts::view},         {"Maze.svg", &PassTexts::mazePicture},
      {"Ans.svg", &PassTexts::answerPicture}, {"Maze.png", &PassTexts::mazeImage},
      {"Ans.png", &PassTexts::answerImage}};
  for (const auto& [name, part] : parts) {
    testing::AssertionResult same = sameBytes(a.*part, b.*part);
    if (!same) {
      return same << " in " << name;
    }
  }
  return testing::AssertionSuccess();
}

TEST(CarvedPass, SpellsFromTheRoomsWhatTheReferenceSpellsFromTheGrids) {
  struct Shape {
    std::int32_t width;
    std::int32_t height;
  };
  // The smallest, narrow and flat ones, heights around a band's 64 lines, and lines so long
  // that a band holds only a few of them.
  const Shape shapes[] = {{7, 7},     {9, 7},     {7, 9},     {41, 23},     {7, 1001},
                          {9, 1001},  {1001, 7},  {1001, 9},  {101, 63},    {101, 65},
                          {103, 127}, {105, 129}, {301, 301}, {2001, 1001}, {300001, 9}};
  struct Way {
    const char* what;
    unsigned spellers;
    bool view;
    bool utf8Files;
    bool pictures;
    unsigned imagePixels;  // With --png, a cell's side in pixels; else 0.
    ConsoleEncoding encoding;
  };
  const Way ways[] = {{"one thread", 1, true, false, false, 0, ConsoleEncoding::Utf8},
                      {"three threads", 3, true, false, false, 0, ConsoleEncoding::ShiftJis},
                      {"eight threads, quiet", 8, false, false, false, 0, ConsoleEncoding::Utf8},
                      {"UTF-8 files", 8, true, true, false, 0, ConsoleEncoding::Utf8},
                      {"UTF-8 files, quiet", 2, false, true, false, 0, ConsoleEncoding::Utf8},
                      {"pictures", 8, true, false, true, 0, ConsoleEncoding::Utf8},
                      {"images on eight threads", 8, false, false, false, 3, ConsoleEncoding::Utf8},
                      {"images with pictures", 8, true, false, true, 1, ConsoleEncoding::Utf8}};
  std::mt19937 starts(2026);
  for (const Shape shape : shapes) {
    for (const Way& way : ways) {
      if (way.pictures && shape.width * shape.height > 1000000) {
        continue;  // Pictures are for print.
      }
      SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height) + ", " +
                   way.what);
      TempDir dir;
      OutputOptions options;
      options.view = way.view;
      options.utf8Files = way.utf8Files;
      options.pictures = way.pictures;
      options.png = way.imagePixels != 0;
      options.cellPixels = way.imagePixels != 0 ? way.imagePixels : options.cellPixels;
      GridPair grids(shape.width, shape.height);
      rand15State = starts();
      // Passes after passes, as the shuffle's sequence carries on.
      for (int pass = 0; pass < 3; ++pass) {
        const auto x = static_cast<std::int32_t>(starts() % ((shape.width - 1) / 2)) * 2 + 1;
        const auto y = static_cast<std::int32_t>(starts() % ((shape.height - 1) / 2)) * 2 + 1;
        const std::uint32_t before = rand15State;
        generateMaze(grids.size, x, y, grids.maze);
        solveMaze(grids.size, grids.maze, grids.answer);
        const PassTexts reference = textsLeft(captureConsole(
            [&] { renderMaze(grids.size, grids.maze, grids.answer, options, way.encoding); }));
        const std::uint32_t after = rand15State;
        rand15State = before;
        const PassPlan plan = measurePass(shape.width, shape.height, options, way.spellers);
        CarvedRooms rooms;
        reserveCarving(rooms, grids.size, static_cast<std::size_t>(plan.wayBytes));
        const TextSource source = carvedSource(rooms);
        FileFault fault;
        const PassTexts carved = textsLeft(captureConsole([&] {
          EXPECT_EQ(renderMazeMadeMeanwhile(
                        source, MazeTicket{}, options, way.encoding, plan, PassRun{}, &rooms.way,
                        [&] {
                          generateMaze(grids.size, x, y, nullptr, &rooms);
                          markCarvedRoute(rooms);
                        },
                        nullptr, fault),
                    RenderResult::Written);
        }));
        ASSERT_TRUE(sameTexts(carved, reference))
            << "pass " << pass << ", carved from " << x << "," << y;
        ASSERT_EQ(rand15State, after);
      }
    }
  }
}

}  // namespace

TEST(RenderMaze, TellsHowFarTheFilesHaveGotBandAfterBandAndThenThatItIsDone) {
  // What the hook was told, from whichever speller's turn it was.
  struct Told {
    std::mutex mutex;
    std::vector<std::pair<Stage, std::uint64_t>> reports;
    std::uint64_t total = 0;
  };
  Told told;
  const ProgressHook hook{[](void* context, Stage stage, std::uint64_t done, std::uint64_t total) {
                            auto& told = *static_cast<Told*>(context);
                            const std::lock_guard<std::mutex> lock(told.mutex);
                            told.reports.emplace_back(stage, done);
                            told.total = stage == Stage::Files ? total : told.total;
                          },
                          &told};
  TempDir dir;
  OutputOptions options;
  options.view = false;
  GridPair grids(1001, 1001);
  generateMaze(grids.size, 1, 1, grids.maze);
  solveMaze(grids.size, grids.maze, grids.answer);
  const PassPlan plan = measurePass(1001, 1001, options, 4);
  ASSERT_LT(plan.text.bandLines, 1001U) << "a band for the whole maze tells nothing on the way";
  PassRun run;
  run.progress = hook;
  FileFault fault;
  EXPECT_EQ(renderMazeMadeMeanwhile(
                gridSource(grids.size, grids.maze, grids.answer), MazeTicket{}, options,
                ConsoleEncoding::Utf8, plan, run, nullptr, [] {}, nullptr, fault),
            RenderResult::Written);
  // Each band's first line, in order, as Maze.txt takes it; then the end.
  ASSERT_GE(told.reports.size(), 3U);
  EXPECT_EQ(told.total, 1001U);
  for (std::size_t i = 0; i + 1 < told.reports.size(); ++i) {
    EXPECT_EQ(told.reports[i].first, Stage::Files) << i;
    EXPECT_EQ(told.reports[i].second, i * plan.text.bandLines) << i;
  }
  EXPECT_EQ(told.reports.back().first, Stage::Done);
}
