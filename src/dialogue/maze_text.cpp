#include "dialogue/maze_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "maze/position.h"
#include "platform/console.h"
#include "platform/cpu.h"
#include "platform/output_file.h"

namespace {

// The glyphs, by what a cell shows: 0 a wall, 1 an open cell, 2 an open cell on the route.
// Code page 932: black square, ideographic space, katakana middle dot.
constexpr char fileGlyphs[3][2] = {{'\x81', '\xA1'}, {'\x81', '\x40'}, {'\x81', '\x45'}};
// UTF-8. The wall is U+2B1B rather than U+25A0, which most terminals draw one column wide
// while the other two glyphs take two, and every line would come out skewed. Each has a
// fourth byte so that a glyph is one 4-byte store; the next glyph or the line end covers it.
constexpr char utf8Glyphs[3][4] = {
    {'\xE2', '\xAC', '\x9B', 0}, {'\xE3', '\x80', '\x80', 0}, {'\xE3', '\x83', '\xBB', 0}};

// The grids are stored by column and the text goes out by line, so the text is made a band
// of lines at a time, column after column: each column's piece of the band is read in one go
// and its glyphs go straight to their places in the band's lines. The band's buffers are kept
// to about this size, so that they stay in the core's own cache while they are filled and
// then written (measured at 10001 cells a line: 64 lines, 4.5 MB of buffers, took 16 ns a cell
// where 32 lines took 9).
constexpr std::size_t bandBytes = std::size_t{1} << 20U;
// How many columns ahead the next pieces are asked for.
constexpr std::size_t prefetchColumns = 8;
// 64 lines read a whole cache line of each column's piece; more would read memory no less.
constexpr std::size_t maxBandLines = 64;

// The band buffers and their shape, made before any file is opened.
struct Band {
  std::size_t lines = 0;    // Lines in a band.
  std::size_t columns = 0;  // Columns in a piece: a line longer than that goes in pieces.
  std::vector<char> mazeText;
  std::vector<char> answerText;
  std::vector<char> consoleText;  // Only for a UTF-8 console; Shift_JIS shows answerText.
};

// Takes the console's encoding; returns band buffers for the current size. Throws
// std::bad_alloc when there is no memory for them.
Band makeBand(ConsoleEncoding encoding) {
  const bool utf8 = encoding == ConsoleEncoding::Utf8;
  const std::size_t cellBytes = utf8 ? 7 : 4;
  const auto width = static_cast<std::size_t>(mazeWidth);
  const std::size_t lineEndBytes = std::strlen(textLineEnd);
  Band band;
  band.columns = std::min(width, bandBytes / cellBytes);
  band.lines = band.columns < width
                   ? 1
                   : std::clamp<std::size_t>(bandBytes / (cellBytes * width), 1, maxBandLines);
  band.mazeText.resize(band.lines * (2 * band.columns + lineEndBytes));
  band.answerText.resize(band.mazeText.size());
  if (utf8) {
    band.consoleText.resize(band.lines * (3 * band.columns + lineEndBytes) + 1);
  }
  return band;
}

// Takes a file opened for writing; flushes and closes it. Returns false when either failed:
// both results count, since a close can report success although its last flush failed.
bool closeFile(std::FILE* file) {
  const bool flushed = std::fflush(file) == 0;
  return std::fclose(file) == 0 && flushed;
}

// Takes a buffer, how much of it to write and a file; returns whether all of it was written.
bool writeAll(const std::vector<char>& text, std::size_t length, std::FILE* file) {
  return std::fwrite(text.data(), 1, length, file) == length;
}

// Takes both grids, the band buffers and the open files; writes the whole text. Returns false
// when a file write failed; the console's own failures are not the maze's concern.
bool writeMazeText(MazeGrid mazeGrid, MazeGrid answerGrid, Band& band, std::FILE* mazeFile,
                   std::FILE* answerFile) {
  const bool utf8Console = !band.consoleText.empty();
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto height = static_cast<std::size_t>(mazeHeight);
  const std::size_t lineEndBytes = std::strlen(textLineEnd);
  bool written = true;
  for (std::size_t top = 0; top < height; top += band.lines) {
    const std::size_t lines = std::min(band.lines, height - top);
    for (std::size_t left = 0; left < width; left += band.columns) {
      const std::size_t columns = std::min(band.columns, width - left);
      const std::size_t lineEnd = left + columns == width ? lineEndBytes : 0;
      const std::size_t fileLine = 2 * columns + lineEnd;
      const std::size_t consoleLine = 3 * columns + lineEnd;
      for (std::size_t i = 0; i < columns; ++i) {
        // Each column's piece is a load from memory that nothing predicts: asked for a few
        // columns ahead, the loads overlap instead of waiting one after the other.
        if (i + prefetchColumns < columns) {
          prefetchForReading(mazeGrid[left + i + prefetchColumns] + top);
          prefetchForReading(answerGrid[left + i + prefetchColumns] + top);
        }
        const std::uint8_t* maze = mazeGrid[left + i] + top;
        const std::uint8_t* answer = answerGrid[left + i] + top;
        char* mazeAt = band.mazeText.data() + 2 * i;
        char* answerAt = band.answerText.data() + 2 * i;
        char* consoleAt = utf8Console ? band.consoleText.data() + 3 * i : nullptr;
        for (std::size_t line = 0; line < lines; ++line) {
          // Worked out without a branch, which the maze's walls would make unpredictable.
          const unsigned open = bit(maze[line] != Wall);
          const unsigned glyph = open + (open & bit(answer[line] == OnPath));
          std::memcpy(mazeAt + line * fileLine, fileGlyphs[open], 2);
          std::memcpy(answerAt + line * fileLine, fileGlyphs[glyph], 2);
          if (utf8Console) {
            std::memcpy(consoleAt + line * consoleLine, utf8Glyphs[glyph], 4);
          }
        }
      }
      if (lineEnd != 0) {
        for (std::size_t line = 0; line < lines; ++line) {
          std::memcpy(band.mazeText.data() + line * fileLine + 2 * columns, textLineEnd, lineEnd);
          std::memcpy(band.answerText.data() + line * fileLine + 2 * columns, textLineEnd, lineEnd);
          if (utf8Console) {
            std::memcpy(band.consoleText.data() + line * consoleLine + 3 * columns, textLineEnd,
                        lineEnd);
          }
        }
      }
      const bool mazeWritten = writeAll(band.mazeText, lines * fileLine, mazeFile);
      const bool answerWritten = writeAll(band.answerText, lines * fileLine, answerFile);
      if (utf8Console) {
        writeConsole(band.consoleText.data(), lines * consoleLine);
      } else {
        writeConsole(band.answerText.data(), lines * fileLine);
      }
      written = mazeWritten && answerWritten && written;
    }
  }
  return written;
}

}  // namespace

void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid) {
  renderMaze(mazeGrid, answerGrid, consoleEncoding());
}

void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid, ConsoleEncoding encoding) {
  Band band = makeBand(encoding);
  // Neither file is emptied before both are open, so that a failure keeps an earlier maze.
  std::FILE* mazeFile = openKeepingContents("Maze.txt");
  if (mazeFile == nullptr) {
    writeConsole("Can not Open \n");
    return;
  }
  std::FILE* answerFile = openKeepingContents("Ans.txt");
  if (answerFile == nullptr || !emptyFile(mazeFile) || !emptyFile(answerFile)) {
    closeFile(mazeFile);
    if (answerFile != nullptr) {
      closeFile(answerFile);
    }
    writeConsole("Can not Open \n");
    return;
  }
  bool written = writeMazeText(mazeGrid, answerGrid, band, mazeFile, answerFile);
  written = closeFile(mazeFile) && written;
  written = closeFile(answerFile) && written;
  if (!written) {
    // A file cut short must not pass for a whole maze.
    writeConsole("Can not Write \n");
  }
}
