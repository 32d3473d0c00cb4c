// Writes Maze.txt and Ans.txt: Shift_JIS (code page 932) text, or with --utf-8 UTF-8, a line
// of glyphs for each line of the maze, each line ended as the platform ends lines; walls are
// U+25A0 (81 A1), open cells U+3000 (81 40) and the route's cells U+30FB (81 45), whose UTF-8
// wall is U+2B1B instead. One fast path, from the carving's rooms on several threads, with
// vector and word tricks where the machine has them; the plain reference, from the grids on one,
// reads and spells every cell by itself, and the tests compare the two byte for byte.
#include "output/maze_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "maze/position.h"
#include "maze/progress.h"
#include "output/glyph_number.h"
#include "output/output_buffer.h"
#include "platform/console.h"
#include "platform/cpu.h"
#include "platform/files.h"
#include "util/saturating.h"

// After cpu.h, which tells whether it is wanted.
#if defined(MAZE_SSE2)
#include <emmintrin.h>
#endif

// The maze is stored by column, in grids or in the carving's rooms, and the text goes out by
// line, so the text is made a band of lines at a time: the band's glyph numbers are read from the
// columns into a table of a byte a cell, small enough to stay in the cache while the columns fill
// it, and each of its lines is spelled out into buffers that hold the band's text whole. Bands
// are spelled on several threads at once and written in turn, each after the one before it.
// Both files are made first, and closed; the view is made after them, from the glyph numbers the
// files' bands kept packed four to a byte, so that it reads a quarter of a byte a cell rather
// than the maze again. In a pass they are kept in the carving's way, which is no longer needed.

// What the four cells of each quad spell, in a block of 16 bytes, so that a quad is one load
// and one store; the next store covers the bytes beyond. Glyph number 3 never occurs.
struct QuadSpelling {
  std::size_t glyphBytes = 0;
  char bytes[256][16]{};
};

const char mazeFileName[] = "Maze.txt";
const char answerFileName[] = "Ans.txt";

namespace {

// The glyphs by glyph number: the files' in code page 932 (black square, ideographic space,
// katakana middle dot), and the same characters in UTF-8 for a UTF-8 console. There the wall
// is U+2B1B rather than U+25A0, which most terminals draw one column wide while the other two
// glyphs take two.
constexpr char fileGlyphs[3][2] = {{'\x81', '\xA1'}, {'\x81', '\x40'}, {'\x81', '\x45'}};
constexpr char utf8Glyphs[3][3] = {
    {'\xE2', '\xAC', '\x9B'}, {'\xE3', '\x80', '\x80'}, {'\xE3', '\x83', '\xBB'}};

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

// The view as it is spelled: its output, how many cells its buffer holds, line ends counted as
// cells, and whether every write went through.
struct ViewSweep {
  Output* output;
  std::size_t chunkUsed = 0;
  WriteOutcome written;
};

// Takes an output to be and its size in bytes; makes its buffer.
void makeBuffer(Output& output, std::uint64_t bytes) {
  output.bytes.resize(static_cast<std::size_t>(bytes));
}

static_assert(utf8View.glyphBytes == 3 && shiftJisView.glyphBytes == 2 &&
                  sizeof utf8View.bytes[0] == spellingOverrun,
              "the buffers' sizes are worked out from these");

// Takes the view's sweep; writes out and empties its buffer, noting a failed write.
void writeOut(ViewSweep& view) {
  view.written.note(writeOut(*view.output));
  view.chunkUsed = 0;
}

// Takes the size, both grids, the first line of a band, its lines and the band table; fills the
// table with the glyph numbers of the band's lines, line after line, a cell at a time.
void readGridBand(MazeSize size, MazeGrid mazeGrid, MazeGrid answerGrid, std::size_t top,
                  std::size_t lines, GlyphNumber* band) {
  const auto width = static_cast<std::size_t>(size.width);
  for (std::size_t line = 0; line < lines; ++line) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t y = top + line;
      GlyphNumber glyph = 0;
      if (mazeGrid[x][y] != Wall) {
        glyph = answerGrid[x][y] == OnPath ? 2 : 1;
      }
      band[line * width + x] = glyph;
    }
  }
}

// Takes two rooms' bytes and whether the link between them is open; returns the link's glyph
// number: on the route when both rooms are.
inline GlyphNumber linkGlyph(std::uint8_t first, std::uint8_t second, unsigned open) {
  return static_cast<GlyphNumber>(open + (open & (first & second) >> 7U));
}
static_assert(routeRoom == 0x80, "the route's bit is the byte's top one");

// Room columns whose pieces a band reads at a time: a few hundred kilobytes of the rooms' cache
// lines, which stay in the cache for all the band's lines.
constexpr std::size_t roomColumnsAtATime = 1024;

// Takes the carving's rooms with the route marked, the first line of a band, its lines and the
// band table; fills the table with the glyph numbers of the band's lines, line after line. A
// line of rooms, 2k + 1, spells each room and the link to its right; the line below it, 2k + 2,
// each link down from a room of line k to the one below it, the border's bytes standing for the
// rooms above the first line and below the last, which no move ever entered.
void readRoomBand(const CarvedRooms& rooms, std::size_t top, std::size_t lines, GlyphNumber* band) {
  const auto width = static_cast<std::size_t>(rooms.size.width);
  const std::size_t columns = (width - 1) / 2;
  const std::size_t stride = rooms.stride;
  const std::uint8_t* const bytes = rooms.bytes.data();
  for (std::size_t first = 0; first < columns; first += roomColumnsAtATime) {
    const std::size_t end = std::min(columns, first + roomColumnsAtATime);
    // The pieces stand a column apart, too far for the processor to guess: asked for all at
    // once, they load side by side.
    for (std::size_t c = first; c <= end; ++c) {
      prefetchForReading(bytes + (c + 1) * stride + top / 2);
      prefetchForReading(bytes + (c + 1) * stride + (top + lines) / 2 + 1);
    }
    for (std::size_t line = 0; line < lines; ++line) {
      const std::size_t y = top + line;
      GlyphNumber* const out = band + line * width;
      if (y % 2 != 0) {
        // Room (c, k) and the room to its right.
        const std::uint8_t* const room = bytes + stride + (y + 1) / 2;
        for (std::size_t c = first; c < end; ++c) {
          const std::uint8_t here = room[c * stride];
          const std::uint8_t right = room[(c + 1) * stride];
          const unsigned open =
              bit(enteredDirection(right) == Right) | bit(enteredDirection(here) == Left);
          out[2 * c + 1] = static_cast<GlyphNumber>(1 + (here >> 7U));
          out[2 * c + 2] = linkGlyph(here, right, open);
        }
      } else {
        // Room (c, k) and the room below it, k = y / 2 - 1.
        const std::uint8_t* const room = bytes + stride + y / 2;
        for (std::size_t c = first; c < end; ++c) {
          const std::uint8_t above = room[c * stride];
          const std::uint8_t below = room[c * stride + 1];
          const unsigned open =
              bit(enteredDirection(below) == Down) | bit(enteredDirection(above) == Up);
          out[2 * c + 1] = linkGlyph(above, below, open);
          out[2 * c + 2] = 0;
        }
      }
    }
  }
  const auto height = static_cast<std::size_t>(rooms.size.height);
  for (std::size_t line = 0; line < lines; ++line) {
    const std::size_t y = top + line;
    band[line * width] = 0;
    if (y == 0) {
      band[line * width + 1] = 2;  // The entrance.
    }
    if (y == height - 1) {
      band[line * width + width - 2] = 2;  // The exit.
    }
  }
}

// Takes where the text is read from, the first line of a band, its lines and the band table;
// fills the table with the band's glyph numbers.
void readBand(const TextSource& source, std::size_t top, std::size_t lines, GlyphNumber* band) {
  if (source.rooms != nullptr) {
    readRoomBand(*source.rooms, top, lines, band);
  } else {
    readGridBand(source.size, source.mazeGrid, source.answerGrid, top, lines, band);
  }
}

// Takes a line's glyph numbers, the first to pack, a multiple of 4, and where its quads go;
// packs them four to a byte, a cell at a time, the last quad's missing cells walls.
void packQuadsPlain(const GlyphNumber* cells, std::size_t first, std::size_t width,
                    GlyphQuad* quads) {
  for (std::size_t k = first; k < width; k += 4) {
    unsigned quad = 0;
    for (std::size_t cell = 0; cell < 4 && k + cell < width; ++cell) {
      quad |= static_cast<unsigned>(cells[k + cell]) << (2 * cell);
    }
    quads[k / 4] = static_cast<GlyphQuad>(quad);
  }
}

// The same from the line's first cell, eight cells at a time where words are little-endian.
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
  packQuadsPlain(cells, k, width, quads);
}

// Takes a run of glyph numbers and where to spell them in each file; spells them in code page
// 932, without the route for Maze.txt and with it for Ans.txt, a cell at a time.
void spellFilesPlain(const GlyphNumber* cells, std::size_t count, char* mazeAt, char* answerAt) {
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(mazeAt + 2 * i, fileGlyphs[std::min<GlyphNumber>(cells[i], 1)], 2);
    std::memcpy(answerAt + 2 * i, fileGlyphs[cells[i]], 2);
  }
}

// The same, 16 cells at a time where SSE2 is had.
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
  spellFilesPlain(cells + i, count - i, mazeAt + 2 * i, answerAt + 2 * i);
}

// Takes a line's quads, the first of its cells to spell and how many, where to spell them, the
// spelling and whether to spell it plainly; spells them a quad at a time, and the cells of a
// quad cut by the run singly, or plainly every cell singly. Writes up to 16 bytes past the run's
// end.
void spellQuads(const GlyphQuad* quads, std::size_t first, std::size_t count, char* at,
                const QuadSpelling& spelling, bool plain) {
  const std::size_t end = first + count;
  for (std::size_t cell = first; cell < end;) {
    if (!plain && cell % 4 == 0 && end - cell >= 4) {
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

// Takes an output; adds the line end.
void endLine(Output& output) {
  const std::size_t lineEndBytes = std::strlen(textLineEnd);
  std::memcpy(output.bytes.data() + output.used, textLineEnd, lineEndBytes);
  output.used += lineEndBytes;
}

// Takes a line's glyph numbers and its quads (which UTF-8 files are spelled from), the buffers
// and a speller's buffers of both files, with space for the line; spells the line and its line
// end at their ends.
void spellFileLine(const GlyphNumber* cells, const GlyphQuad* quads, const TextBuffers& buffers,
                   Output (&files)[2]) {
  const auto width = static_cast<std::size_t>(buffers.size.width);
  if (buffers.fileSpellings[0] != nullptr) {
    for (std::size_t i = 0; i < 2; ++i) {
      spellQuads(quads, 0, width, files[i].bytes.data() + files[i].used, *buffers.fileSpellings[i],
                 buffers.plain);
      files[i].used += buffers.fileSpellings[i]->glyphBytes * width;
    }
  } else {
    (buffers.plain ? spellFilesPlain : spellFiles)(
        cells, width, files[0].bytes.data() + files[0].used, files[1].bytes.data() + files[1].used);
    files[0].used += 2 * width;
    files[1].used += 2 * width;
  }
  endLine(files[0]);
  endLine(files[1]);
}

// Takes a line's quads, the buffers and the view's sweep; spells the line out into the view's
// buffer, in pieces when it is longer than the buffer, writing the buffer out whenever it is
// full.
void spellViewLine(const GlyphQuad* quads, const TextBuffers& buffers, ViewSweep& view) {
  const auto width = static_cast<std::size_t>(buffers.size.width);
  const QuadSpelling& spelling = *buffers.viewSpelling;
  Output& output = *view.output;
  for (std::size_t done = 0; done < width;) {
    if (view.chunkUsed >= chunkCells) {
      writeOut(view);
    }
    const std::size_t count = std::min(width - done, chunkCells - view.chunkUsed);
    spellQuads(quads, done, count, output.bytes.data() + output.used, spelling, buffers.plain);
    output.used += spelling.glyphBytes * count;
    view.chunkUsed += count;
    done += count;
  }
  endLine(output);
  ++view.chunkUsed;
}

// Takes a size and the bytes a glyph takes; returns the bytes of its text, line ends included.
std::uint64_t textBytes(std::int32_t width, std::int32_t height, std::uint64_t glyphBytes) {
  const std::uint64_t line = saturatingPlus(
      saturatingTimes(static_cast<std::uint64_t>(width), glyphBytes), std::strlen(textLineEnd));
  return saturatingTimes(line, static_cast<std::uint64_t>(height));
}

}  // namespace

std::uint64_t textFileBytes(std::int32_t width, std::int32_t height) {
  return textBytes(width, height, 2);
}

std::uint64_t viewBytes(std::int32_t width, std::int32_t height) {
  return textBytes(width, height, 3);  // Three bytes a glyph in UTF-8.
}

TextBuffers makeTextBuffers(const TextSource& source, const OutputOptions& options,
                            ConsoleEncoding encoding, const TextPlan& plan, bool quadsGiven) {
  const auto width = static_cast<std::size_t>(source.size.width);
  TextBuffers buffers;
  buffers.size = source.size;
  buffers.plain = source.rooms == nullptr;
  buffers.options = options;
  buffers.bandLines = plan.bandLines;
  buffers.aboveLines = plan.aboveLines;
  buffers.quadsPerLine = (width + 3) / 4;
  if (options.view) {
    if (!quadsGiven) {
      buffers.ownQuads.resize(static_cast<std::size_t>(plan.quadBytes));
      buffers.quads = buffers.ownQuads.data();
    }
    // A Shift_JIS console shows the bytes of Ans.txt.
    buffers.viewSpelling = encoding == ConsoleEncoding::Utf8 ? &utf8View : &shiftJisView;
    makeBuffer(buffers.view, viewBufferBytes);
  }
  if (options.utf8Files) {
    buffers.fileSpellings[0] = &utf8Maze;
    buffers.fileSpellings[1] = &utf8View;
  }
  buffers.spellers.resize(plan.spellers);
  for (Speller& speller : buffers.spellers) {
    speller.band.resize(static_cast<std::size_t>(plan.bandBytes));
    makeBuffer(speller.files[0], plan.fileBytes);
    makeBuffer(speller.files[1], plan.fileBytes);
    speller.lineQuads.resize(static_cast<std::size_t>(plan.lineQuadBytes));
  }
  return buffers;
}

BandLines spellBand(const TextSource& source, TextBuffers& buffers, Speller& speller,
                    std::size_t band) {
  const auto width = static_cast<std::size_t>(buffers.size.width);
  const auto height = static_cast<std::size_t>(buffers.size.height);
  const OutputOptions& options = buffers.options;
  const std::size_t top = band * buffers.bandLines;
  const std::size_t lines = std::min(buffers.bandLines, height - top);
  const std::size_t aboveLines = buffers.aboveLines;
  GlyphNumber* const table = speller.band.data();
  if (top >= aboveLines) {
    readBand(source, top - aboveLines, lines + aboveLines, table);
  } else {
    readBand(source, top, lines, table + width);
  }
  for (std::size_t line = 0; line < lines; ++line) {
    const GlyphNumber* const cells = table + (aboveLines + line) * width;
    GlyphQuad* quads = nullptr;
    if (options.view) {
      quads = buffers.quads + (top + line) * buffers.quadsPerLine;
    } else if (options.utf8Files) {
      quads = speller.lineQuads.data();
    }
    if (quads != nullptr) {
      if (buffers.plain) {
        packQuadsPlain(cells, 0, width, quads);
      } else {
        packQuads(cells, width, quads);
      }
    }
    spellFileLine(cells, quads, buffers, speller.files);
  }
  return {top, lines};
}

bool writeView(TextBuffers& buffers) {
  ViewSweep view{&buffers.view, 0, {}};
  const std::size_t end = static_cast<std::size_t>(buffers.size.height) * buffers.quadsPerLine;
  for (std::size_t at = 0; at < end && view.written.allWritten(); at += buffers.quadsPerLine) {
    spellViewLine(buffers.quads + at, buffers, view);
  }
  writeOut(view);
  return view.written.allWritten();
}
