#include "dialogue/maze_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/console_encoding.h"

namespace {

// What a cell shows: a wall, an open cell, or an open cell on the route.
enum Glyph : std::uint8_t { WallGlyph = 0, OpenGlyph = 1, RouteGlyph = 2 };

// Code page 932: black square, ideographic space, katakana middle dot.
constexpr char fileGlyphs[3][2] = {{'\x81', '\xA1'}, {'\x81', '\x40'}, {'\x81', '\x45'}};
// UTF-8. The wall is U+2B1B rather than U+25A0, which most terminals draw one column wide
// while the other two glyphs take two, and every line would come out skewed.
constexpr char utf8Glyphs[3][3] = {
    {'\xE2', '\xAC', '\x9B'}, {'\xE3', '\x80', '\x80'}, {'\xE3', '\x83', '\xBB'}};

// The grids are stored by column and the text goes out by line, so the text is made a band
// of lines at a time, column after column: each column's piece of the band is read in one go
// and its glyphs go straight to their places in the band's lines. A line by line walk would
// touch every column block once per cell. About this many cells make a band.
constexpr std::size_t bandCells = std::size_t{1} << 20U;
constexpr std::size_t maxBandLines = 64;

// Takes a buffer, how much of it to write and a file; returns whether all of it was written.
bool writeAll(const std::vector<char>& text, std::size_t length, std::FILE* file) {
  return std::fwrite(text.data(), 1, length, file) == length;
}

// Takes both grids and the open files; writes the whole text. Returns false when a file write
// failed; the console's own failures are not the maze's concern.
bool writeMazeText(MazeGrid mazeGrid, MazeGrid answerGrid, std::FILE* mazeFile,
                   std::FILE* answerFile) {
  const bool utf8Console = consoleEncoding() == ConsoleEncoding::Utf8;
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto height = static_cast<std::size_t>(mazeHeight);
  // A line too long for a band is done in pieces of columns, one line at a time.
  const std::size_t pieceColumns = std::min(width, bandCells);
  const std::size_t bandLines =
      pieceColumns < width ? 1 : std::clamp<std::size_t>(bandCells / width, 1, maxBandLines);

  std::vector<char> mazeText(bandLines * (2 * pieceColumns + 1));
  std::vector<char> answerText(mazeText.size());
  std::vector<char> consoleText(utf8Console ? bandLines * (3 * pieceColumns + 1) : 0);
  bool written = true;
  for (std::size_t top = 0; top < height; top += bandLines) {
    const std::size_t lines = std::min(bandLines, height - top);
    for (std::size_t left = 0; left < width; left += pieceColumns) {
      const std::size_t columns = std::min(pieceColumns, width - left);
      const bool lineEnds = left + columns == width;
      const std::size_t fileLine = 2 * columns + (lineEnds ? 1 : 0);
      const std::size_t consoleLine = 3 * columns + (lineEnds ? 1 : 0);
      for (std::size_t i = 0; i < columns; ++i) {
        const std::uint8_t* maze = mazeGrid[left + i] + top;
        const std::uint8_t* answer = answerGrid[left + i] + top;
        char* mazeAt = mazeText.data() + 2 * i;
        char* answerAt = answerText.data() + 2 * i;
        char* consoleAt = consoleText.data() + 3 * i;
        for (std::size_t line = 0; line < lines; ++line) {
          const Glyph glyph = maze[line] == Wall       ? WallGlyph
                              : answer[line] == OnPath ? RouteGlyph
                                                       : OpenGlyph;
          std::memcpy(mazeAt + line * fileLine,
                      fileGlyphs[glyph == WallGlyph ? WallGlyph : OpenGlyph], 2);
          std::memcpy(answerAt + line * fileLine, fileGlyphs[glyph], 2);
          if (utf8Console) {
            std::memcpy(consoleAt + line * consoleLine, utf8Glyphs[glyph], 3);
          }
        }
      }
      if (lineEnds) {
        for (std::size_t line = 0; line < lines; ++line) {
          mazeText[line * fileLine + 2 * columns] = '\n';
          answerText[line * fileLine + 2 * columns] = '\n';
          if (utf8Console) {
            consoleText[line * consoleLine + 3 * columns] = '\n';
          }
        }
      }
      const bool mazeWritten = writeAll(mazeText, lines * fileLine, mazeFile);
      const bool answerWritten = writeAll(answerText, lines * fileLine, answerFile);
      if (utf8Console) {
        writeConsole(consoleText.data(), lines * consoleLine);
      } else {
        writeConsole(answerText.data(), lines * fileLine);
      }
      written = mazeWritten && answerWritten && written;
    }
  }
  return written;
}

}  // namespace

void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid) {
  std::FILE* mazeFile = std::fopen("Maze.txt", "w");
  if (mazeFile == nullptr) {
    writeConsole("Can not Open \n");
    return;
  }
  std::FILE* answerFile = std::fopen("Ans.txt", "w");
  if (answerFile == nullptr) {
    std::fclose(mazeFile);
    writeConsole("Can not Open \n");
    return;
  }
  bool written = writeMazeText(mazeGrid, answerGrid, mazeFile, answerFile);
  written = std::fclose(mazeFile) == 0 && written;
  written = std::fclose(answerFile) == 0 && written;
  if (!written) {
    // A file cut short must not pass for a whole maze.
    writeConsole("Can not Write \n");
  }
}
