#include "dialogue/maze_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "maze/position.h"
#include "platform/console.h"
#include "platform/cpu.h"
#include "platform/output_file.h"
#include "platform/write_behind.h"

namespace {

// What a cell shows, its glyph number: 0 a wall, 1 an open cell, 2 an open cell on the route.
using GlyphNumber = std::uint8_t;

// The files' glyphs by glyph number, code page 932: black square, ideographic space, katakana
// middle dot.
constexpr char fileGlyphs[3][2] = {{'\x81', '\xA1'}, {'\x81', '\x40'}, {'\x81', '\x45'}};
// The view's glyphs in UTF-8. The wall is U+2B1B rather than U+25A0, which most terminals draw
// one column wide while the other two glyphs take two. A fourth byte makes each one 4-byte
// store; the next glyph or the line end covers it.
constexpr char utf8Glyphs[3][4] = {
    {'\xE2', '\xAC', '\x9B', 0}, {'\xE3', '\x80', '\x80', 0}, {'\xE3', '\x83', '\xBB', 0}};

// The UTF-8 of four cells by their glyph numbers, two bits each, the first cell lowest: the 12
// bytes they spell, in a block of 16, so that four cells are one load and one store.
struct Utf8Quads {
  char bytes[256][16]{};
};

constexpr Utf8Quads makeUtf8Quads() {
  Utf8Quads quads;
  for (unsigned quad = 0; quad < 256; ++quad) {
    for (unsigned cell = 0; cell < 4; ++cell) {
      const unsigned glyph = quad >> (2 * cell) & 3U;
      for (unsigned b = 0; b < 3 && glyph < 3; ++b) {  // Glyph number 3 never occurs.
        quads.bytes[quad][3 * cell + b] = utf8Glyphs[glyph][b];
      }
    }
  }
  return quads;
}

constexpr Utf8Quads utf8Quads = makeUtf8Quads();

// The grids are stored by column and the text goes out by line, so the text is made a band of
// lines at a time: the band's glyph numbers are read from the columns into a table of a byte a
// cell, small enough to stay in the cache while the columns fill it, and then each of its lines
// is spelled out into buffers that are written out whole.
// 64 lines read a whole cache line of each column's piece.
constexpr std::size_t bandLines = 64;
// Cells spelled out into a buffer before it is written out: large writes from buffers that stay
// in the cache. A line end, at most 2 bytes, takes a cell's place, and each buffer has one
// place more, for the line end after a line that filled it.
constexpr std::size_t chunkCells = std::size_t{1} << 16U;

// How a text spells a cell: as Maze.txt, as Ans.txt, or as Ans.txt in UTF-8 for the view.
enum class Spelling { Maze, Answer, Utf8Answer };

// One text being made: how it is spelled, where it goes (null for the console), and its
// spelled-out bytes waiting to be written.
struct Output {
  Spelling spelling = Spelling::Maze;
  std::FILE* file = nullptr;
  WriteBehind behind;
  std::vector<char> bytes;
  std::size_t used = 0;
};

// The band table and the buffers of the three texts, made before either file is opened, so
// that a shortage of memory touches no file.
struct TextBuffers {
  std::size_t lines = 0;  // Lines in a band.
  std::vector<GlyphNumber> band;
  Output files[2];  // Maze.txt and Ans.txt.
  Output view;
};

// Takes a spelling; returns the most bytes it spells a cell in, with a UTF-8 glyph's padding.
constexpr std::size_t bytesPerCell(Spelling spelling) {
  return spelling == Spelling::Utf8Answer ? 3 : 2;
}

// Takes an output to be and how it is spelled; gives it a buffer for chunkCells cells, a line
// end and the padding that the last UTF-8 store may cover.
void makeBuffer(Output& output, Spelling spelling) {
  output.spelling = spelling;
  output.bytes.resize(bytesPerCell(spelling) * (chunkCells + 1) + 4);
}

// Takes the console's encoding; returns buffers for the current size. Throws std::bad_alloc
// when there is no memory for them.
TextBuffers makeTextBuffers(ConsoleEncoding encoding) {
  TextBuffers buffers;
  buffers.lines = std::min(bandLines, static_cast<std::size_t>(mazeHeight));
  buffers.band.resize(buffers.lines * static_cast<std::size_t>(mazeWidth));
  makeBuffer(buffers.files[0], Spelling::Maze);
  makeBuffer(buffers.files[1], Spelling::Answer);
  // A Shift_JIS console shows the bytes of Ans.txt.
  makeBuffer(buffers.view,
             encoding == ConsoleEncoding::Utf8 ? Spelling::Utf8Answer : Spelling::Answer);
  return buffers;
}

// Takes a file opened for writing; flushes and closes it. Returns false when either failed:
// both results count, since a close can report success although its last flush failed.
bool closeFile(std::FILE* file) {
  const bool flushed = std::fflush(file) == 0;
  return std::fclose(file) == 0 && flushed;
}

// Takes an output; writes out and empties its buffer. Returns whether all was written.
bool writeOut(Output& output) {
  const bool written = output.file != nullptr ? std::fwrite(output.bytes.data(), 1, output.used,
                                                            output.file) == output.used
                                              : writeConsole(output.bytes.data(), output.used);
  wroteBehind(output.behind, output.used);
  output.used = 0;
  return written;
}

// Takes a cell's maze and answer bytes; returns its glyph number. Worked out without a branch,
// which the maze's walls would make unpredictable.
inline GlyphNumber glyphNumber(std::uint8_t maze, std::uint8_t answer) {
  const unsigned open = bit(maze != Wall);
  return static_cast<GlyphNumber>(open + (open & bit(answer == OnPath)));
}

#if defined(__SSE2__)
// The same for 16 cells at once.
inline __m128i glyphNumbers(__m128i maze, __m128i answer) {
  const __m128i one = _mm_set1_epi8(1);
  const __m128i open = _mm_andnot_si128(_mm_cmpeq_epi8(maze, _mm_setzero_si128()), one);
  return _mm_add_epi8(open, _mm_and_si128(open, _mm_cmpeq_epi8(answer, one)));
}

// Takes 16 columns' pieces of 16 lines, from line `top`, and the band's line at `top`; puts
// their glyph numbers in the band at those 16 lines and columns. Four rounds of interleaving
// turn 16 columns of 16 cells into 16 lines of 16 cells, the lines in bit-reversed order.
void readBlock(const MazeGrid mazeColumns, const MazeGrid answerColumns, std::size_t top,
               GlyphNumber* bandAt, std::size_t width) {
  __m128i block[16];
  for (std::size_t c = 0; c < 16; ++c) {
    block[c] =
        glyphNumbers(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mazeColumns[c] + top)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(answerColumns[c] + top)));
  }
  for (int round = 0; round < 4; ++round) {
    __m128i next[16];
    for (std::size_t i = 0; i < 8; ++i) {
      const __m128i a = block[2 * i];
      const __m128i b = block[2 * i + 1];
      switch (round) {
        case 0:
          next[i] = _mm_unpacklo_epi8(a, b);
          next[i + 8] = _mm_unpackhi_epi8(a, b);
          break;
        case 1:
          next[i] = _mm_unpacklo_epi16(a, b);
          next[i + 8] = _mm_unpackhi_epi16(a, b);
          break;
        case 2:
          next[i] = _mm_unpacklo_epi32(a, b);
          next[i + 8] = _mm_unpackhi_epi32(a, b);
          break;
        default:
          next[i] = _mm_unpacklo_epi64(a, b);
          next[i + 8] = _mm_unpackhi_epi64(a, b);
          break;
      }
    }
    std::memcpy(block, next, sizeof block);
  }
  for (unsigned k = 0; k < 16; ++k) {
    const unsigned line = (k & 1U) << 3U | (k & 2U) << 1U | (k & 4U) >> 1U | (k & 8U) >> 3U;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bandAt + line * width), block[k]);
  }
}
#endif

// Takes both grids, the first line of a band and the band table; fills the table with the
// glyph numbers of the band's lines, line after line.
void readBand(MazeGrid mazeGrid, MazeGrid answerGrid, std::size_t top, TextBuffers& buffers) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  const std::size_t lines = std::min(buffers.lines, static_cast<std::size_t>(mazeHeight) - top);
  GlyphNumber* band = buffers.band.data();
  std::size_t x = 0;
#if defined(__SSE2__)
  const std::size_t blockLines = lines / 16 * 16;
  for (; x + 16 <= width; x += 16) {
    // Each column's piece is a load from memory that nothing predicts: asked for a block
    // ahead, the loads overlap instead of waiting one after the other.
    for (std::size_t c = x + 16; c < std::min(x + 32, width); ++c) {
      prefetchForReading(mazeGrid[c] + top);
      prefetchForReading(answerGrid[c] + top);
      prefetchForReading(mazeGrid[c] + top + lines - 1);
      prefetchForReading(answerGrid[c] + top + lines - 1);
    }
    for (std::size_t line = 0; line < blockLines; line += 16) {
      readBlock(mazeGrid + x, answerGrid + x, top + line, band + line * width + x, width);
    }
    for (std::size_t c = x; c < x + 16; ++c) {
      for (std::size_t line = blockLines; line < lines; ++line) {
        band[line * width + c] = glyphNumber(mazeGrid[c][top + line], answerGrid[c][top + line]);
      }
    }
  }
#endif
  for (; x < width; ++x) {
    for (std::size_t line = 0; line < lines; ++line) {
      band[line * width + x] = glyphNumber(mazeGrid[x][top + line], answerGrid[x][top + line]);
    }
  }
}

// Takes a run of glyph numbers, where to spell them and whether the route shows; spells them
// in code page 932 (Ans.txt when the route shows, Maze.txt when not).
void spellCodePage932(const GlyphNumber* cells, std::size_t count, char* at, bool route) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Each glyph's first byte is the same; the second is picked by comparisons, 16 cells at once.
  const __m128i lead = _mm_set1_epi8(fileGlyphs[0][0]);
  const __m128i routeNumber = _mm_set1_epi8(route ? 2 : 3);  // 3 is no cell's glyph number.
  for (; i + 16 <= count; i += 16) {
    const __m128i glyph = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i));
    const __m128i wall = _mm_cmpeq_epi8(glyph, _mm_setzero_si128());
    const __m128i onRoute = _mm_cmpeq_epi8(glyph, routeNumber);
    const __m128i trail = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(wall, _mm_set1_epi8(fileGlyphs[0][1])),
                     _mm_and_si128(onRoute, _mm_set1_epi8(fileGlyphs[2][1]))),
        _mm_andnot_si128(_mm_or_si128(wall, onRoute), _mm_set1_epi8(fileGlyphs[1][1])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2 * i), _mm_unpacklo_epi8(lead, trail));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2 * i + 16), _mm_unpackhi_epi8(lead, trail));
  }
#endif
  for (; i < count; ++i) {
    const GlyphNumber glyph = route ? cells[i] : std::min<GlyphNumber>(cells[i], 1);
    std::memcpy(at + 2 * i, fileGlyphs[glyph], 2);
  }
}

// Takes a run of glyph numbers and where to spell them; spells them in UTF-8, writing up to 4
// bytes past their end.
void spellUtf8(const GlyphNumber* cells, std::size_t count, char* at) {
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const unsigned quad = cells[k] | cells[k + 1] << 2U | cells[k + 2] << 4U | cells[k + 3] << 6U;
    std::memcpy(at + 3 * k, utf8Quads.bytes[quad], sizeof utf8Quads.bytes[quad]);
  }
  for (; k < count; ++k) {
    std::memcpy(at + 3 * k, utf8Glyphs[cells[k]], 4);
  }
}

// Takes a run of glyph numbers and an output with room for them; spells them out at its end.
void spellOut(const GlyphNumber* cells, std::size_t count, Output& output) {
  char* const at = output.bytes.data() + output.used;
  if (output.spelling == Spelling::Utf8Answer) {
    spellUtf8(cells, count, at);
  } else {
    spellCodePage932(cells, count, at, output.spelling == Spelling::Answer);
  }
  output.used += bytesPerCell(output.spelling) * count;
}

// Takes an output; adds the line end.
void endLine(Output& output) {
  const std::size_t lineEndBytes = std::strlen(textLineEnd);
  std::memcpy(output.bytes.data() + output.used, textLineEnd, lineEndBytes);
  output.used += lineEndBytes;
}

// Takes both grids, the buffers and the outputs to make together; spells the maze out into
// them line after line and writes them out a buffer at a time. Returns false when a write
// failed. A file is written on, so that the other one comes out whole; the console is not,
// since nothing more of the view can be shown.
bool writeTexts(MazeGrid mazeGrid, MazeGrid answerGrid, TextBuffers& buffers, Output* outputs,
                std::size_t outputCount) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto height = static_cast<std::size_t>(mazeHeight);
  const bool toFiles = outputs[0].file != nullptr;
  bool written = true;
  std::size_t chunkUsed = 0;  // Cells in each buffer, line ends counted as cells.
  for (std::size_t top = 0; top < height && (written || toFiles); top += buffers.lines) {
    readBand(mazeGrid, answerGrid, top, buffers);
    const std::size_t lines = std::min(buffers.lines, height - top);
    for (std::size_t line = 0; line < lines && (written || toFiles); ++line) {
      const GlyphNumber* cells = buffers.band.data() + line * width;
      // A line longer than a buffer goes out in pieces.
      for (std::size_t done = 0; done < width;) {
        if (chunkUsed >= chunkCells) {
          for (std::size_t i = 0; i < outputCount; ++i) {
            written = writeOut(outputs[i]) && written;
          }
          chunkUsed = 0;
        }
        const std::size_t count = std::min(width - done, chunkCells - chunkUsed);
        for (std::size_t i = 0; i < outputCount; ++i) {
          spellOut(cells + done, count, outputs[i]);
        }
        chunkUsed += count;
        done += count;
      }
      for (std::size_t i = 0; i < outputCount; ++i) {
        endLine(outputs[i]);
      }
      ++chunkUsed;
    }
  }
  for (std::size_t i = 0; i < outputCount; ++i) {
    written = writeOut(outputs[i]) && written;
  }
  return written;
}

}  // namespace

const char mazeFileName[] = "Maze.txt";
const char answerFileName[] = "Ans.txt";

void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid) {
  renderMaze(mazeGrid, answerGrid, consoleEncoding());
}

void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid, ConsoleEncoding encoding,
                bool writeBehind) {
  TextBuffers buffers = makeTextBuffers(encoding);
  // Neither file is emptied before both are open, so that a failure keeps an earlier maze.
  std::FILE* mazeFile = openKeepingContents(mazeFileName);
  if (mazeFile == nullptr) {
    writeConsole("Can not Open \n");
    return;
  }
  std::FILE* answerFile = openKeepingContents(answerFileName);
  if (answerFile == nullptr || !emptyFile(mazeFile) || !emptyFile(answerFile)) {
    closeFile(mazeFile);
    if (answerFile != nullptr) {
      closeFile(answerFile);
    }
    writeConsole("Can not Open \n");
    return;
  }
  // The files are the output and the view only shows them: both are written whole and closed
  // first, so that a view cut short (by a reader that goes away, by Ctrl-C in a slow terminal)
  // costs them nothing.
  buffers.files[0].file = mazeFile;
  buffers.files[1].file = answerFile;
  if (writeBehind) {
    buffers.files[0].behind = startWriteBehind(mazeFile);
    buffers.files[1].behind = startWriteBehind(answerFile);
    buffers.view.behind = startWriteBehind(stderr);
  }
  bool written = writeTexts(mazeGrid, answerGrid, buffers, buffers.files, 2);
  written = closeFile(mazeFile) && written;
  written = closeFile(answerFile) && written;
  writeTexts(mazeGrid, answerGrid, buffers, &buffers.view, 1);
  if (!written) {
    // A file cut short must not pass for a whole maze.
    writeConsole("Can not Write \n");
  }
}
