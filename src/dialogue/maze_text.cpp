#include "dialogue/maze_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "dialogue/maze_picture.h"
#include "dialogue/output_buffer.h"
#include "maze/position.h"
#include "maze/progress.h"
#include "platform/console.h"
#include "platform/cpu.h"
#include "platform/output_file.h"
#include "platform/write_behind.h"

// After cpu.h, which tells whether it is wanted.
#if defined(MAZE_SSE2)
#include <emmintrin.h>
#endif

// The grids are stored by column and the text goes out by line, so the text is made a band of
// lines at a time: the band's glyph numbers are read from the columns into a table of a byte a
// cell, small enough to stay in the cache while the columns fill it, and each of its lines is
// spelled out into buffers that are written out whole. Both files are made first, and closed;
// the view is made after them, from the glyph numbers the files' sweep kept packed four to a
// byte, so that it reads a quarter of a byte a cell rather than both grids again. In a pass they
// are kept in the carving's room bytes, which the route no longer needs.

namespace {

// Four cells' glyph numbers, two bits each, the first cell lowest.
using GlyphQuad = std::uint8_t;

// The glyphs by glyph number: the files' in code page 932 (black square, ideographic space,
// katakana middle dot), and the same characters in UTF-8 for a UTF-8 console. There the wall
// is U+2B1B rather than U+25A0, which most terminals draw one column wide while the other two
// glyphs take two.
constexpr char fileGlyphs[3][2] = {{'\x81', '\xA1'}, {'\x81', '\x40'}, {'\x81', '\x45'}};
constexpr char utf8Glyphs[3][3] = {
    {'\xE2', '\xAC', '\x9B'}, {'\xE3', '\x80', '\x80'}, {'\xE3', '\x83', '\xBB'}};

// What the four cells of each quad spell, in a block of 16 bytes, so that a quad is one load
// and one store; the next store covers the bytes beyond. Glyph number 3 never occurs.
struct QuadSpelling {
  std::size_t glyphBytes = 0;
  char bytes[256][16]{};
};

// Takes the glyphs of a spelling, their length and whether the route shows (else its cells
// spell as open ones); returns its quad table.
template <std::size_t glyphBytes>
constexpr QuadSpelling makeQuadSpelling(const char (&glyphs)[3][glyphBytes], bool route = true) {
  QuadSpelling spelling;
  spelling.glyphBytes = glyphBytes;
  for (unsigned quad = 0; quad < 256; ++quad) {
    for (unsigned cell = 0; cell < 4; ++cell) {
      const unsigned number = quad >> (2 * cell) & 3U;
      const unsigned glyph = number == 2 && !route ? 1 : number;
      for (std::size_t b = 0; b < glyphBytes && glyph < 3; ++b) {
        spelling.bytes[quad][glyphBytes * cell + b] = glyphs[glyph][b];
      }
    }
  }
  return spelling;
}

constexpr QuadSpelling utf8View = makeQuadSpelling(utf8Glyphs);
constexpr QuadSpelling shiftJisView = makeQuadSpelling(fileGlyphs);
// Maze.txt in UTF-8 (--utf-8), without the route.
constexpr QuadSpelling utf8Maze = makeQuadSpelling(utf8Glyphs, false);

// Cells spelled out into a buffer before it is written out: large writes from buffers that stay
// in the cache. A line end, at most 2 bytes, takes a cell's place, and each buffer has one
// place more, for the line end after a line that filled it.
constexpr std::size_t chunkCells = std::size_t{1} << 16U;

// The band table, the view's quads by band, and the buffers of the three texts, made before
// either file is opened, so that a shortage of memory touches no file.
struct TextBuffers {
  OutputOptions options;
  std::vector<GlyphNumber> band;
  std::vector<GlyphNumber> above;  // With --svg, the line above the band.
  // With the view, every line's quads, one line after another: in ownQuads, or in bytes the
  // making of the maze gave over.
  std::vector<GlyphQuad> ownQuads;
  GlyphQuad* quads = nullptr;
  std::vector<GlyphQuad> lineQuads;  // Without the view but with UTF-8 files.
  std::size_t quadsPerLine = 0;
  Output files[2];     // Maze.txt and Ans.txt.
  Output pictures[2];  // Maze.svg and Ans.svg, with --svg.
  Output view;
  const QuadSpelling* viewSpelling = nullptr;
  // With --utf-8, the spellings of Maze.txt and Ans.txt, which are then spelled from the quads.
  const QuadSpelling* fileSpellings[2] = {nullptr, nullptr};
};

// The outputs made together in one sweep, both files or the view, and how full their buffers
// are.
struct Sweep {
  Output* outputs;
  std::size_t count;          // 2 for the files, 1 for the view.
  std::size_t chunkUsed = 0;  // Cells in each buffer, line ends counted as cells.
  bool written = true;
};

// Takes an output to be and the most bytes it spells a cell in; gives it a buffer for
// chunkCells cells, a line end and what the last 16-byte store may cover.
void makeBuffer(Output& output, std::size_t cellBytes) {
  output.bytes.resize(cellBytes * (chunkCells + 1) + 16);
}

// Takes the current size; returns the bytes the view's quads take.
std::size_t quadBytes() {
  return (static_cast<std::size_t>(mazeWidth) + 3) / 4 * static_cast<std::size_t>(mazeHeight);
}

// Takes the options, the console's encoding and whether the view's quads are to be kept in
// bytes given later; returns buffers for the current size. Throws std::bad_alloc when there is
// no memory for them.
TextBuffers makeTextBuffers(const OutputOptions& options, ConsoleEncoding encoding,
                            bool quadsGiven) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto height = static_cast<std::size_t>(mazeHeight);
  TextBuffers buffers;
  buffers.options = options;
  buffers.band.resize(std::min(textBandLines, height) * width);
  buffers.quadsPerLine = (width + 3) / 4;
  if (options.view) {
    if (!quadsGiven) {
      buffers.ownQuads.resize(quadBytes());
      buffers.quads = buffers.ownQuads.data();
    }
    // A Shift_JIS console shows the bytes of Ans.txt.
    buffers.viewSpelling = encoding == ConsoleEncoding::Utf8 ? &utf8View : &shiftJisView;
    makeBuffer(buffers.view, buffers.viewSpelling->glyphBytes);
  } else if (options.utf8Files) {
    buffers.lineQuads.resize(buffers.quadsPerLine);
  }
  if (options.utf8Files) {
    buffers.fileSpellings[0] = &utf8Maze;
    buffers.fileSpellings[1] = &utf8View;
  }
  const std::size_t fileCellBytes = options.utf8Files ? utf8View.glyphBytes : 2;
  makeBuffer(buffers.files[0], fileCellBytes);
  makeBuffer(buffers.files[1], fileCellBytes);
  if (options.pictures) {
    buffers.above.resize(width);
    makeBuffer(buffers.pictures[0], 2);
    makeBuffer(buffers.pictures[1], 2);
  }
  return buffers;
}

// Takes a sweep; writes out and empties its buffers, noting a failed write.
void writeOut(Sweep& sweep) {
  for (std::size_t i = 0; i < sweep.count; ++i) {
    sweep.written = writeOut(sweep.outputs[i]) && sweep.written;
  }
  sweep.chunkUsed = 0;
}

// Takes a cell's maze and answer bytes; returns its glyph number. Worked out without a branch,
// which the maze's walls would make unpredictable.
inline GlyphNumber glyphNumber(std::uint8_t maze, std::uint8_t answer) {
  const unsigned open = bit(maze != Wall);
  return static_cast<GlyphNumber>(open + (open & bit(answer == OnPath)));
}

#if defined(MAZE_SSE2)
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
// glyph numbers of the band's lines, line after line. Returns the band's lines.
std::size_t readBand(MazeGrid mazeGrid, MazeGrid answerGrid, std::size_t top,
                     std::vector<GlyphNumber>& table) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  const std::size_t lines = std::min(textBandLines, static_cast<std::size_t>(mazeHeight) - top);
  GlyphNumber* band = table.data();
  std::size_t x = 0;
#if defined(MAZE_SSE2)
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
  return lines;
}

// Takes a line's glyph numbers and where its quads go; packs them four to a byte, the last
// quad's missing cells walls.
void packQuads(const GlyphNumber* cells, std::size_t width, GlyphQuad* quads) {
  std::size_t k = 0;
#if defined(MAZE_LITTLE_ENDIAN_WORDS)
  // Eight cells read as one word, its bytes folded two bits apart: each half's low byte is
  // then the quad of its four cells, since no glyph number has more than two bits.
  for (; k + 8 <= width; k += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, cells + k, sizeof word);
    const std::uint64_t folded = word | word >> 6U | word >> 12U | word >> 18U;
    quads[k / 4] = static_cast<GlyphQuad>(folded);
    quads[k / 4 + 1] = static_cast<GlyphQuad>(folded >> 32U);
  }
#endif
  for (; k < width; k += 4) {
    unsigned quad = 0;
    for (std::size_t cell = 0; cell < 4 && k + cell < width; ++cell) {
      quad |= static_cast<unsigned>(cells[k + cell]) << (2 * cell);
    }
    quads[k / 4] = static_cast<GlyphQuad>(quad);
  }
}

// Takes a run of glyph numbers and where to spell them in each file; spells them in code page
// 932, without the route for Maze.txt and with it for Ans.txt.
void spellFiles(const GlyphNumber* cells, std::size_t count, char* mazeAt, char* answerAt) {
  std::size_t i = 0;
#if defined(MAZE_SSE2)
  // Each glyph's first byte is the same; the second is picked by comparisons, 16 cells at once.
  const __m128i lead = _mm_set1_epi8(fileGlyphs[0][0]);
  for (; i + 16 <= count; i += 16) {
    const __m128i glyph = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i));
    const __m128i wall = _mm_cmpeq_epi8(glyph, _mm_setzero_si128());
    const __m128i route = _mm_cmpeq_epi8(glyph, _mm_set1_epi8(2));
    const __m128i mazeTrail = _mm_or_si128(_mm_and_si128(wall, _mm_set1_epi8(fileGlyphs[0][1])),
                                           _mm_andnot_si128(wall, _mm_set1_epi8(fileGlyphs[1][1])));
    const __m128i answerTrail = _mm_or_si128(_mm_andnot_si128(route, mazeTrail),
                                             _mm_and_si128(route, _mm_set1_epi8(fileGlyphs[2][1])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mazeAt + 2 * i),
                     _mm_unpacklo_epi8(lead, mazeTrail));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mazeAt + 2 * i + 16),
                     _mm_unpackhi_epi8(lead, mazeTrail));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(answerAt + 2 * i),
                     _mm_unpacklo_epi8(lead, answerTrail));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(answerAt + 2 * i + 16),
                     _mm_unpackhi_epi8(lead, answerTrail));
  }
#endif
  for (; i < count; ++i) {
    std::memcpy(mazeAt + 2 * i, fileGlyphs[std::min<GlyphNumber>(cells[i], 1)], 2);
    std::memcpy(answerAt + 2 * i, fileGlyphs[cells[i]], 2);
  }
}

// Takes a line's quads, the first of its cells to spell and how many, where to spell them and
// the spelling; spells them a quad at a time, and the cells of a quad cut by the run singly.
// Writes up to 16 bytes past the run's end.
void spellQuads(const GlyphQuad* quads, std::size_t first, std::size_t count, char* at,
                const QuadSpelling& spelling) {
  const std::size_t end = first + count;
  for (std::size_t cell = first; cell < end;) {
    if (cell % 4 == 0 && end - cell >= 4) {
      std::memcpy(at, spelling.bytes[quads[cell / 4]], sizeof spelling.bytes[0]);
      at += 4 * spelling.glyphBytes;
      cell += 4;
    } else {
      // A quad's number with one glyph in it starts with that glyph's spelling.
      const unsigned glyph = quads[cell / 4] >> (2 * (cell % 4)) & 3U;
      std::memcpy(at, spelling.bytes[glyph], spelling.glyphBytes);
      at += spelling.glyphBytes;
      ++cell;
    }
  }
}

// A line to spell: its glyph numbers for the files, its quads for the view and the UTF-8 files.
struct Line {
  const GlyphNumber* cells;
  const GlyphQuad* quads;
};

// Takes a line, the first of its cells to spell and how many, the buffers and a sweep with room
// for them; spells them out at the ends of the sweep's outputs.
void spellOut(Line line, std::size_t first, std::size_t count, const TextBuffers& buffers,
              Sweep& sweep) {
  if (sweep.count == 2 && buffers.fileSpellings[0] != nullptr) {
    for (std::size_t i = 0; i < 2; ++i) {
      Output& file = sweep.outputs[i];
      spellQuads(line.quads, first, count, file.bytes.data() + file.used,
                 *buffers.fileSpellings[i]);
      file.used += buffers.fileSpellings[i]->glyphBytes * count;
    }
  } else if (sweep.count == 2) {
    Output& maze = sweep.outputs[0];
    Output& answer = sweep.outputs[1];
    spellFiles(line.cells + first, count, maze.bytes.data() + maze.used,
               answer.bytes.data() + answer.used);
    maze.used += 2 * count;
    answer.used += 2 * count;
  } else {
    Output& view = sweep.outputs[0];
    spellQuads(line.quads, first, count, view.bytes.data() + view.used, *buffers.viewSpelling);
    view.used += buffers.viewSpelling->glyphBytes * count;
  }
}

// Takes an output; adds the line end.
void endLine(Output& output) {
  const std::size_t lineEndBytes = std::strlen(textLineEnd);
  std::memcpy(output.bytes.data() + output.used, textLineEnd, lineEndBytes);
  output.used += lineEndBytes;
}

// Takes a line, the buffers and a sweep; spells the line out into the sweep's outputs, in
// pieces when it is longer than a buffer, writing the buffers out whenever they are full.
void spellLine(Line line, const TextBuffers& buffers, Sweep& sweep) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  for (std::size_t done = 0; done < width;) {
    if (sweep.chunkUsed >= chunkCells) {
      writeOut(sweep);
    }
    const std::size_t count = std::min(width - done, chunkCells - sweep.chunkUsed);
    spellOut(line, done, count, buffers, sweep);
    sweep.chunkUsed += count;
    done += count;
  }
  for (std::size_t i = 0; i < sweep.count; ++i) {
    endLine(sweep.outputs[i]);
  }
  ++sweep.chunkUsed;
}

// Takes both grids and the buffers with the files open; writes both files whole, and with --svg
// both pictures, keeping the view's quads. Returns false when a write failed: they are written
// on regardless, so that the others come out whole.
bool writeFiles(MazeGrid mazeGrid, MazeGrid answerGrid, TextBuffers& buffers) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto height = static_cast<std::size_t>(mazeHeight);
  const OutputOptions& options = buffers.options;
  Sweep files{buffers.files, 2};
  bool drawn = true;
  if (options.pictures) {
    drawn = startPicture(false, options.paper, buffers.pictures[0]);
    drawn = startPicture(true, options.paper, buffers.pictures[1]) && drawn;
  }
  for (std::size_t top = 0; top < height; top += textBandLines) {
    reportProgress(Stage::Files, top, height);
    const std::size_t lines = readBand(mazeGrid, answerGrid, top, buffers.band);
    for (std::size_t line = 0; line < lines; ++line) {
      const GlyphNumber* const cells = buffers.band.data() + line * width;
      GlyphQuad* quads = nullptr;
      if (options.view) {
        quads = buffers.quads + (top + line) * buffers.quadsPerLine;
      } else if (options.utf8Files) {
        quads = buffers.lineQuads.data();
      }
      if (quads != nullptr) {
        packQuads(cells, width, quads);
      }
      spellLine({cells, quads}, buffers, files);
      if (options.pictures) {
        const GlyphNumber* const above = line > 0  ? cells - width
                                         : top > 0 ? buffers.above.data()
                                                   : nullptr;
        drawn =
            drawPictureLines(cells, above, top + line, buffers.pictures[0], buffers.pictures[1]) &&
            drawn;
      }
    }
    if (options.pictures) {
      std::memcpy(buffers.above.data(), buffers.band.data() + (lines - 1) * width, width);
    }
  }
  writeOut(files);
  if (options.pictures) {
    for (Output& picture : buffers.pictures) {
      drawn = endPicture(picture) && drawn;
      drawn = writeOut(picture) && drawn;
    }
  }
  return files.written && drawn;
}

// Takes the buffers with the quads the files' sweep kept; writes the view, stopping at a failed
// write, since nothing more of it can be shown.
void writeView(TextBuffers& buffers) {
  Sweep view{&buffers.view, 1};
  const std::size_t end = static_cast<std::size_t>(mazeHeight) * buffers.quadsPerLine;
  for (std::size_t at = 0; at < end && view.written; at += buffers.quadsPerLine) {
    spellLine({nullptr, buffers.quads + at}, buffers, view);
  }
  writeOut(view);
}

}  // namespace

const char mazeFileName[] = "Maze.txt";
const char answerFileName[] = "Ans.txt";
const char* const passFileNames[4] = {mazeFileName, answerFileName, mazePictureName,
                                      answerPictureName};

void renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid) {
  renderMaze(mazeGrid, answerGrid, OutputOptions{}, consoleEncoding());
}

RenderResult renderMaze(MazeGrid mazeGrid, MazeGrid answerGrid, const OutputOptions& options,
                        ConsoleEncoding encoding, bool writeBehind) {
  return renderMazeMadeMeanwhile(mazeGrid, answerGrid, options, encoding, writeBehind, 0,
                                 [] { return static_cast<std::vector<std::uint8_t>*>(nullptr); });
}

RenderResult renderMazeMadeMeanwhile(MazeGrid mazeGrid, MazeGrid answerGrid,
                                     const OutputOptions& options, ConsoleEncoding encoding,
                                     bool writeBehind, std::size_t spareBytes,
                                     const std::function<std::vector<std::uint8_t>*()>& make) {
  const bool quadsGiven = options.view && spareBytes >= quadBytes();
  TextBuffers buffers = makeTextBuffers(options, encoding, quadsGiven);
  // None is emptied before all are open, so that a failure keeps an earlier maze; the first
  // that cannot be opened leaves the rest unopened.
  Output* const outputs[] = {&buffers.files[0], &buffers.files[1], &buffers.pictures[0],
                             &buffers.pictures[1]};
  const std::size_t count = passFileCount(options);
  // Named before any is opened, so that a shortage of memory for the names touches no file.
  std::string paths[4];
  for (std::size_t i = 0; i < count; ++i) {
    paths[i] = pathIn(options.folder, passFileNames[i]);
  }
  bool opened = true;
  for (std::size_t i = 0; i < count && opened; ++i) {
    outputs[i]->file = openKeepingContents(paths[i].c_str());
    opened = outputs[i]->file != nullptr;
  }
  // Emptying a file waits for what an earlier pass wrote to it to reach the disk: it runs beside
  // the making of the maze, on a thread of its own, or before it where no thread can be had.
  const auto emptyAll = [&] {
    bool emptied = opened;
    for (std::size_t i = 0; i < count && emptied; ++i) {
      emptied = emptyFile(outputs[i]->file);
    }
    return emptied;
  };
  bool emptied = false;
  std::thread emptier;
  try {
    emptier = std::thread([&] { emptied = emptyAll(); });
  } catch (const std::system_error&) {
    emptied = emptyAll();
  }
  std::vector<std::uint8_t>* spare = nullptr;
  try {
    spare = make();
  } catch (...) {
    if (emptier.joinable()) {
      emptier.join();
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (outputs[i]->file != nullptr) {
        closeFile(outputs[i]->file);
      }
    }
    throw;
  }
  if (emptier.joinable()) {
    emptier.join();
  }
  opened = emptied;
  if (quadsGiven) {
    buffers.quads = spare->data();
  }
  if (!opened) {
    for (std::size_t i = 0; i < count; ++i) {
      if (outputs[i]->file != nullptr) {
        closeFile(outputs[i]->file);
      }
    }
    reportProgress(Stage::Done);
    writeConsole("Can not Open \n");
    return RenderResult::NotOpened;
  }
  if (writeBehind) {
    for (std::size_t i = 0; i < count; ++i) {
      outputs[i]->behind = startWriteBehind(outputs[i]->file);
    }
    if (options.view) {
      buffers.view.behind = startWriteBehind(stderr);
    }
  }
  // The files are the output and the view only shows them: all are written whole and closed
  // first, so that a view cut short (by a reader that goes away, by Ctrl-C in a slow terminal)
  // costs them nothing.
  bool written = writeFiles(mazeGrid, answerGrid, buffers);
  for (std::size_t i = 0; i < count; ++i) {
    written = closeFile(outputs[i]->file) && written;
  }
  reportProgress(Stage::Done);
  if (options.view) {
    writeView(buffers);
  }
  if (!written) {
    // A file cut short must not pass for a whole maze.
    writeConsole("Can not Write \n");
    return RenderResult::NotWritten;
  }
  return RenderResult::Written;
}

std::size_t passFileCount(const OutputOptions& options) {
  return options.pictures ? 4 : 2;
}
