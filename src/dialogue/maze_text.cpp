#include "dialogue/maze_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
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

// The grids are stored by column and the text goes out by line, so cells are read a band of
// lines at a time, each column's piece of the band in one go: a line by line walk would touch
// every column block once per cell. About this many cells make a band.
constexpr std::size_t bandCells = std::size_t{1} << 20U;
constexpr std::size_t maxBandLines = 64;

struct TextBuffers {
  std::string maze;
  std::string answer;
  std::string console;  // Unused when the console takes code page 932: it shows answer then.
};

// Takes the glyphs of n cells of one line; appends their text to the three buffers.
void appendGlyphs(const std::uint8_t* glyphs, std::size_t n, bool utf8Console, TextBuffers& out) {
  std::size_t mazeAt = out.maze.size();
  std::size_t answerAt = out.answer.size();
  out.maze.resize(mazeAt + 2 * n);
  out.answer.resize(answerAt + 2 * n);
  char* maze = &out.maze[0];
  char* answer = &out.answer[0];
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t glyph = glyphs[i];
    std::memcpy(maze + mazeAt, fileGlyphs[glyph == WallGlyph ? WallGlyph : OpenGlyph], 2);
    std::memcpy(answer + answerAt, fileGlyphs[glyph], 2);
    mazeAt += 2;
    answerAt += 2;
  }
  if (utf8Console) {
    std::size_t consoleAt = out.console.size();
    out.console.resize(consoleAt + 3 * n);
    char* console = &out.console[0];
    for (std::size_t i = 0; i < n; ++i) {
      std::memcpy(console + consoleAt, utf8Glyphs[glyphs[i]], 3);
      consoleAt += 3;
    }
  }
}

void appendLineEnd(bool utf8Console, TextBuffers& out) {
  out.maze += '\n';
  out.answer += '\n';
  if (utf8Console) {
    out.console += '\n';
  }
}

bool writeAll(const std::string& text, std::FILE* file) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

// Takes the buffers and the two open files; writes and empties the buffers. Returns false when
// a file write fails; the console's own failures are not the maze's concern.
bool flushBuffers(bool utf8Console, TextBuffers& out, std::FILE* mazeFile, std::FILE* answerFile) {
  const bool mazeWritten = writeAll(out.maze, mazeFile);
  const bool answerWritten = writeAll(out.answer, answerFile);
  const std::string& view = utf8Console ? out.console : out.answer;
  writeConsole(view.data(), view.size());
  out.maze.clear();
  out.answer.clear();
  out.console.clear();
  return mazeWritten && answerWritten;
}

// Takes both grids and the open files; writes the whole text. Returns false when a write failed.
bool writeMazeText(MazeGrid mazeGrid, MazeGrid answerGrid, std::FILE* mazeFile,
                   std::FILE* answerFile) {
  const bool utf8Console = consoleEncoding() == ConsoleEncoding::Utf8;
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto height = static_cast<std::size_t>(mazeHeight);
  // A line too long for a band is done in pieces of columns, one line at a time.
  const std::size_t pieceColumns = std::min(width, bandCells);
  const std::size_t bandLines =
      pieceColumns < width ? 1 : std::clamp<std::size_t>(bandCells / width, 1, maxBandLines);

  std::vector<std::uint8_t> glyphs(bandLines * pieceColumns);
  TextBuffers out;
  out.maze.reserve(bandLines * (2 * pieceColumns + 1));
  out.answer.reserve(bandLines * (2 * pieceColumns + 1));
  if (utf8Console) {
    out.console.reserve(bandLines * (3 * pieceColumns + 1));
  }

  bool written = true;
  for (std::size_t top = 0; top < height; top += bandLines) {
    const std::size_t lines = std::min(bandLines, height - top);
    for (std::size_t left = 0; left < width; left += pieceColumns) {
      const std::size_t columns = std::min(pieceColumns, width - left);
      for (std::size_t i = 0; i < columns; ++i) {
        const std::uint8_t* maze = mazeGrid[left + i] + top;
        const std::uint8_t* answer = answerGrid[left + i] + top;
        for (std::size_t line = 0; line < lines; ++line) {
          glyphs[line * columns + i] =
              maze[line] == Wall ? WallGlyph : answer[line] == OnPath ? RouteGlyph : OpenGlyph;
        }
      }
      const bool lineEnds = left + columns == width;
      for (std::size_t line = 0; line < lines; ++line) {
        appendGlyphs(&glyphs[line * columns], columns, utf8Console, out);
        if (lineEnds) {
          appendLineEnd(utf8Console, out);
        }
      }
      written = flushBuffers(utf8Console, out, mazeFile, answerFile) && written;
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
