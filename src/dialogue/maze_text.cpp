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

namespace {

// The glyphs, by what a cell shows: 0 a wall, 1 an open cell, 2 an open cell on the route.
// Code page 932: black square, ideographic space, katakana middle dot.
constexpr char fileGlyphs[3][2] = {{'\x81', '\xA1'}, {'\x81', '\x40'}, {'\x81', '\x45'}};
// UTF-8. The wall is U+2B1B rather than U+25A0, which most terminals draw one column wide
// while the other two glyphs take two, and every line would come out skewed. Each has a
// fourth byte so that a glyph is one 4-byte store; the next glyph or the line end covers it.
constexpr char utf8Glyphs[3][4] = {
    {'\xE2', '\xAC', '\x9B', 0}, {'\xE3', '\x80', '\x80', 0}, {'\xE3', '\x83', '\xBB', 0}};

// Four cells' UTF-8 at once, by their glyph numbers two bits each, the first cell lowest: the
// twelve bytes they spell, in a block of 16 so that four cells are one load and one store.
// Glyph number 3 never occurs, and its rows are left empty. Cell by cell, with a table load
// and an overlapping store each, the console's copy took a third of making the text.
struct Utf8Quads {
  char bytes[256][16]{};
};

constexpr Utf8Quads makeUtf8Quads() {
  Utf8Quads quads;
  for (unsigned quad = 0; quad < 256; ++quad) {
    for (unsigned cell = 0; cell < 4; ++cell) {
      const unsigned glyph = quad >> (2 * cell) & 3U;
      for (unsigned b = 0; b < 3 && glyph < 3; ++b) {
        quads.bytes[quad][3 * cell + b] = utf8Glyphs[glyph][b];
      }
    }
  }
  return quads;
}

constexpr Utf8Quads utf8Quads = makeUtf8Quads();

// The grids are stored by column and the text goes out by line, so the text is made a band of
// lines at a time in two steps. First the columns' pieces of the band are read, 16 columns of
// 16 lines at a time, and turned into the glyph numbers of the band's lines, a byte a cell:
// that table, not the glyphs' 7 bytes a cell, is what must stay in the cache while the
// columns fill it. Then each line of it is spelled out in the glyphs, in order, into output
// buffers that go out whole. (Measured at 10001 cells a line, files written: glyphs put
// straight into band-wide lines took 29 ns a cell once their buffers outgrew the cache; this
// takes 8 to 12, most of it the writes.)
// 64 lines read a whole cache line of each column's piece.
constexpr std::size_t bandLines = 64;
// Cells spelled out into each output buffer before it is written: large writes, buffers that
// stay in the cache. A line end, at most 2 bytes, takes a cell's place.
constexpr std::size_t chunkCells = std::size_t{1} << 16U;

// The glyph number of a cell: 0 a wall, 1 an open cell, 2 an open cell on the route.
using GlyphNumber = std::uint8_t;

// One output's buffer: spelled-out text waiting to be written.
struct Chunk {
  std::vector<char> bytes;
  std::size_t used = 0;
};

// The band table and the output buffers, made before any file is opened.
struct TextBuffers {
  std::size_t lines = 0;  // Lines in a band.
  std::vector<GlyphNumber> band;
  Chunk mazeText;
  Chunk answerText;
  Chunk consoleText;  // Only for a UTF-8 console; Shift_JIS shows answerText.
};

// Takes the console's encoding; returns buffers for the current size. Throws std::bad_alloc
// when there is no memory for them.
TextBuffers makeTextBuffers(ConsoleEncoding encoding) {
  TextBuffers buffers;
  buffers.lines = std::min(bandLines, static_cast<std::size_t>(mazeHeight));
  buffers.band.resize(buffers.lines * static_cast<std::size_t>(mazeWidth));
  buffers.mazeText.bytes.resize(2 * chunkCells);
  buffers.answerText.bytes.resize(buffers.mazeText.bytes.size());
  if (encoding == ConsoleEncoding::Utf8) {
    // Four bytes more, which the last four cells' block of 16 may cover.
    buffers.consoleText.bytes.resize(3 * chunkCells + 4);
  }
  return buffers;
}

// Takes a file opened for writing; flushes and closes it. Returns false when either failed:
// both results count, since a close can report success although its last flush failed.
bool closeFile(std::FILE* file) {
  const bool flushed = std::fflush(file) == 0;
  return std::fclose(file) == 0 && flushed;
}

// Takes a chunk and a file; writes out and empties the chunk. Returns whether all was written.
bool writeOut(Chunk& chunk, std::FILE* file) {
  const bool written = std::fwrite(chunk.bytes.data(), 1, chunk.used, file) == chunk.used;
  chunk.used = 0;
  return written;
}

// Takes a column's maze and answer cells; returns the glyph number of the cell. Worked out
// without a branch, which the maze's walls would make unpredictable.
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

// Takes a run of glyph numbers and the buffers, with room for them in each chunk; spells them
// out at the chunks' ends: code page 932 for both files, UTF-8 for a UTF-8 console.
void spellOut(const GlyphNumber* cells, std::size_t count, TextBuffers& buffers) {
  char* mazeAt = buffers.mazeText.bytes.data() + buffers.mazeText.used;
  char* answerAt = buffers.answerText.bytes.data() + buffers.answerText.used;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Each glyph's first byte is 0x81; the second is picked by comparisons, 16 cells at once.
  const __m128i lead = _mm_set1_epi8('\x81');
  for (; i + 16 <= count; i += 16) {
    const __m128i glyph = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i));
    const __m128i wall = _mm_cmpeq_epi8(glyph, _mm_setzero_si128());
    const __m128i route = _mm_cmpeq_epi8(glyph, _mm_set1_epi8(2));
    const __m128i mazeTrail = _mm_or_si128(_mm_and_si128(wall, _mm_set1_epi8(fileGlyphs[0][1])),
                                           _mm_andnot_si128(wall, _mm_set1_epi8(fileGlyphs[1][1])));
    const __m128i answerTrail = _mm_or_si128(_mm_andnot_si128(route, mazeTrail),
                                             _mm_and_si128(route, _mm_set1_epi8(fileGlyphs[2][1])));
    auto store = [](char* at, __m128i value) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
    };
    store(mazeAt + 2 * i, _mm_unpacklo_epi8(lead, mazeTrail));
    store(mazeAt + 2 * i + 16, _mm_unpackhi_epi8(lead, mazeTrail));
    store(answerAt + 2 * i, _mm_unpacklo_epi8(lead, answerTrail));
    store(answerAt + 2 * i + 16, _mm_unpackhi_epi8(lead, answerTrail));
  }
#endif
  for (; i < count; ++i) {
    std::memcpy(mazeAt + 2 * i, fileGlyphs[cells[i] != 0 ? 1 : 0], 2);
    std::memcpy(answerAt + 2 * i, fileGlyphs[cells[i]], 2);
  }
  buffers.mazeText.used += 2 * count;
  buffers.answerText.used += 2 * count;
  if (!buffers.consoleText.bytes.empty()) {
    char* consoleAt = buffers.consoleText.bytes.data() + buffers.consoleText.used;
    std::size_t k = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight cells read as one word, its bytes folded two bits apart: each half's low byte is
    // then the quad of its four cells, since no glyph number has more than two bits.
    for (; k + 8 <= count; k += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, cells + k, sizeof word);
      const std::uint64_t folded = word | word >> 6U | word >> 12U | word >> 18U;
      std::memcpy(consoleAt + 3 * k, utf8Quads.bytes[folded & 255U], 16);
      std::memcpy(consoleAt + 3 * k + 12, utf8Quads.bytes[folded >> 32U & 255U], 16);
    }
#endif
    for (; k + 4 <= count; k += 4) {
      const unsigned quad = cells[k] | cells[k + 1] << 2U | cells[k + 2] << 4U | cells[k + 3] << 6U;
      std::memcpy(consoleAt + 3 * k, utf8Quads.bytes[quad], sizeof utf8Quads.bytes[quad]);
    }
    for (; k < count; ++k) {
      std::memcpy(consoleAt + 3 * k, utf8Glyphs[cells[k]], 4);
    }
    buffers.consoleText.used += 3 * count;
  }
}

// Takes a chunk; adds the line end.
void endLine(Chunk& chunk) {
  const std::size_t lineEndBytes = std::strlen(textLineEnd);
  std::memcpy(chunk.bytes.data() + chunk.used, textLineEnd, lineEndBytes);
  chunk.used += lineEndBytes;
}

// Takes both grids, the buffers and the open files; writes the whole text. Returns false when
// a file write failed; the console's own failures are not the maze's concern.
bool writeMazeText(MazeGrid mazeGrid, MazeGrid answerGrid, TextBuffers& buffers,
                   std::FILE* mazeFile, std::FILE* answerFile) {
  const bool utf8Console = !buffers.consoleText.bytes.empty();
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto height = static_cast<std::size_t>(mazeHeight);
  bool written = true;
  std::size_t chunkUsedCells = 0;
  auto writeChunks = [&] {
    const bool mazeWritten = writeOut(buffers.mazeText, mazeFile);
    if (utf8Console) {
      writeConsole(buffers.consoleText.bytes.data(), buffers.consoleText.used);
      buffers.consoleText.used = 0;
    } else {
      writeConsole(buffers.answerText.bytes.data(), buffers.answerText.used);
    }
    const bool answerWritten = writeOut(buffers.answerText, answerFile);
    written = mazeWritten && answerWritten && written;
    chunkUsedCells = 0;
  };
  for (std::size_t top = 0; top < height; top += buffers.lines) {
    readBand(mazeGrid, answerGrid, top, buffers);
    const std::size_t lines = std::min(buffers.lines, height - top);
    for (std::size_t line = 0; line < lines; ++line) {
      const GlyphNumber* cells = buffers.band.data() + line * width;
      // A line longer than a chunk goes out in pieces; a line end counts as a cell.
      for (std::size_t done = 0; done < width;) {
        if (chunkUsedCells == chunkCells) {
          writeChunks();
        }
        const std::size_t count = std::min(width - done, chunkCells - chunkUsedCells);
        spellOut(cells + done, count, buffers);
        chunkUsedCells += count;
        done += count;
      }
      if (chunkUsedCells == chunkCells) {
        writeChunks();
      }
      endLine(buffers.mazeText);
      endLine(buffers.answerText);
      if (utf8Console) {
        endLine(buffers.consoleText);
      }
      ++chunkUsedCells;
    }
  }
  writeChunks();
  return written;
}

}  // namespace

void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid) {
  renderMaze(mazeGrid, answerGrid, consoleEncoding());
}

void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid, ConsoleEncoding encoding) {
  TextBuffers buffers = makeTextBuffers(encoding);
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
  bool written = writeMazeText(mazeGrid, answerGrid, buffers, mazeFile, answerFile);
  written = closeFile(mazeFile) && written;
  written = closeFile(answerFile) && written;
  if (!written) {
    // A file cut short must not pass for a whole maze.
    writeConsole("Can not Write \n");
  }
}
