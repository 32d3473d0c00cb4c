#include "output/maze_pdf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "maze/grid.h"
#include "output/cell_runs.h"
#include "output/maze_picture.h"
#include "output/page_font.h"
#include "output/page_text.h"
#include "output/spelled.h"
#include "util/saturating.h"

const char mazeDocumentName[] = "Maze.pdf";
const char answerDocumentName[] = "Ans.pdf";

namespace {

constexpr double pointsPerMm = 72 / 25.4;

// The page's content is compressed a buffer at a time; a line's piece is never longer than this.
constexpr std::size_t contentBufferBytes = std::size_t{1} << 16U;
constexpr std::size_t pieceBytes = 128;
// The embedded font goes into the output buffer in pieces of this.
constexpr std::size_t pieceOfFont = 4096;

// Fixed objects, and the three of each page.
constexpr unsigned catalogObject = 1;
constexpr unsigned pagesObject = 2;
constexpr unsigned fontObject = 3;
constexpr unsigned infoObject = 4;
constexpr unsigned fontDescriptorObject = 5;
constexpr unsigned fontFileObject = 6;
constexpr unsigned firstPageObject = 7;

// The embedded font's name: a subset's, six capitals and a plus before the family's.
constexpr char fontName[] = "MAZEPF+DejaVuSans";

// Takes a document and bytes no longer than its buffer; adds them to the file.
void putBytes(PdfDocument& document, const char* bytes, std::size_t length) {
  document.written.note(put(document.output, bytes, length));
  document.position += length;
}

// Takes a document and text no longer than its buffer; adds it to the file.
void putText(PdfDocument& document, const std::string& text) {
  putBytes(document, text.data(), text.size());
}

// Takes a document and an object's number; notes that it begins here, and begins it.
void beginObject(PdfDocument& document, unsigned number) {
  document.offsets[number] = document.position;
  putText(document, std::to_string(number) + " 0 obj\n");
}

// Takes where to write, a number and the most decimals to write; writes it with no trailing
// zeros, from its units of the last decimal in whole numbers, so that every machine writes the
// same.
char* fixed(char* at, double value, int places = 3) {
  long long unit = 1;
  double scale = 1;  // Powers of ten to 10^15 are exact.
  for (int i = 0; i < places; ++i) {
    unit *= 10;
    scale *= 10;
  }
  long long units = std::llround(value * scale);
  if (units < 0) {
    *at++ = '-';
    units = -units;
  }
  at = decimal(at, static_cast<std::uint64_t>(units / unit));
  long long rest = units % unit;
  if (rest != 0) {
    char digits[16] = {};
    for (int i = places - 1; i >= 0; --i) {
      digits[i] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    auto kept = static_cast<std::size_t>(places);
    while (digits[kept - 1] == '0') {
      --kept;
    }
    *at++ = '.';
    at = std::copy_n(digits, kept, at);
  }
  return at;
}

// Takes where to write and a number; writes it with three decimals, or more where it is small,
// so that five digits of it show: a cell of a maze millions of cells wide is a small part of a
// point.
char* significant(char* at, double value) {
  int places = 3;
  double shown = std::fabs(value) * 1000;
  while (places < 15 && shown < 1e4 && shown != 0) {
    ++places;
    shown *= 10;
  }
  return fixed(at, value, places);
}

// Takes a document; compresses its content buffer into the file, finishing the stream when
// `finish`.
void compressContent(PdfDocument& document, bool finish) {
  giveToDeflate(*document.stream, document.content.data(), document.contentUsed);
  Output& output = document.output;
  for (;;) {
    const std::size_t room = output.bytes.size() - output.used;
    bool ended = false;
    const std::size_t made =
        deflateInto(*document.stream, output.bytes.data() + output.used, room, finish, ended);
    output.used += made;
    document.position += made;
    if (made == room) {
      document.written.note(writeOut(output));
      continue;
    }
    if (!finish || ended) {
      break;
    }
  }
  document.contentUsed = 0;
}

// Takes a document and a piece of content spelled in a buffer of pieceBytes; adds it.
void addContent(PdfDocument& document, const char* piece, const char* end) {
  const auto bytes = static_cast<std::size_t>(end - piece);
  if (document.content.size() - document.contentUsed < bytes) {
    compressContent(document, false);
  }
  std::memcpy(document.content.data() + document.contentUsed, piece, bytes);
  document.contentUsed += bytes;
}

// Takes a document and a piece of content of a few bytes; adds it.
void addContent(PdfDocument& document, const char* piece) {
  addContent(document, piece, piece + std::strlen(piece));
}

// Takes a document and content of any length; adds it a buffer at a time.
void addAllContent(PdfDocument& document, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t piece = std::min(text.size() - at, document.content.size());
    addContent(document, text.data() + at, text.data() + at + piece);
    at += piece;
  }
}

// Takes the options, a size and whether the page shows the route; returns where its pages put
// their mazes.
PageLayout documentLayout(const OutputOptions& options, MazeSize size, bool route) {
  return pageLayout(size.width, size.height, options.paper, options.orientation,
                    pageHeadsOf(options, route), mazesOnPage(options, route));
}

// Takes a page's layout and a point in the first maze's cells, y downwards; returns where it
// stands on the page, in points from its bottom left corner.
std::pair<double, double> pointOf(const PageLayout& page, double x, double y) {
  const double pageHeight = (page.heightMm + 2 * page.marginMm) * pointsPerMm;
  return {(page.marginMm + (x - page.left) * page.cellMm) * pointsPerMm,
          pageHeight - (page.marginMm + (y - page.top) * page.cellMm) * pointsPerMm};
}

// Takes a page's layout and a maze's place on the page; returns how far its box stands from the
// first's, in points, right and down.
std::pair<double, double> boxOffset(const PageLayout& page, unsigned place) {
  const double cell = page.cellMm * pointsPerMm;
  const unsigned column = place % page.columns;
  const unsigned row = place / page.columns;
  return {column * page.boxWidth * cell, row * page.boxHeight * cell};
}

// Takes a document, a line of text in WinAnsiEncoding, its letters' size in points and where
// the middle of its baseline stands on the page, in points from its bottom left corner; sets it
// there.
void addTextLine(PdfDocument& document, const std::string& winAnsi, double size, double x,
                 double y) {
  const double left = x - pageTextEms(winAnsi) * size / 2;
  char text[pieceBytes];
  char* at = copied(text, "BT /F1 ");
  at = copied(fixed(at, size), " Tf ");
  at = copied(fixed(copied(fixed(at, left), " "), y), " Td (");
  addContent(document, text, at);
  addAllContent(document, pdfStringOf(winAnsi));
  addContent(document, ") Tj ET\n");
}

// Takes where to write, a cell's x and y; writes its middle as "x.5 y.5 " and returns the end.
char* middle(char* at, std::size_t x, std::size_t y) {
  return copied(decimal(copied(decimal(at, x), ".5 "), y), ".5 ");
}

// Takes a line's cells, the line above's (or null), its y, a glyph and a document; adds a line
// through the middles of the line's cells of that glyph, as the pictures draw them: along each
// run of two or more, and up from each cell below another. Returns whether any was added.
bool addMiddleLines(const GlyphNumber* cells, const GlyphNumber* above, std::size_t width,
                    std::size_t y, GlyphNumber glyph, PdfDocument& document) {
  bool added = false;
  char piece[pieceBytes];
  forEachRun(
      width, [&](std::size_t x) { return cells[x] == glyph; },
      [&](std::size_t x, std::size_t length) {
        if (length > 1) {
          char* at = copied(middle(piece, x, y), "m ");
          addContent(document, piece, copied(middle(at, x + length - 1, y), "l\n"));
          added = true;
        }
      });
  for (std::size_t x = 0; x < width && above != nullptr; ++x) {
    if (cells[x] == glyph && above[x] == glyph) {
      char* at = copied(middle(piece, x, y), "m ");
      addContent(document, piece, copied(middle(at, x, y - 1), "l\n"));
      added = true;
    }
  }
  return added;
}

// Takes a line's cells, the line above's (or null), its y and a document; adds the line's runs
// of walls as filled cells, and over each run of walls below walls a cell high across the edge
// between the lines, so that no renderer leaves a light seam where two lines' cells meet.
void addSolidWalls(const GlyphNumber* cells, const GlyphNumber* above, std::size_t width,
                   std::size_t y, PdfDocument& document) {
  char piece[pieceBytes];
  bool added = false;
  for (const bool joints : {false, true}) {
    if (joints && above == nullptr) {
      break;
    }
    forEachRun(
        width, [&](std::size_t x) { return cells[x] == 0 && (!joints || above[x] == 0); },
        [&](std::size_t x, std::size_t length) {
          char* at = copied(decimal(piece, x), " ");
          at = joints ? copied(decimal(at, y - 1), ".5 ") : copied(decimal(at, y), " ");
          addContent(document, piece, copied(decimal(at, length), " 1 re\n"));
          added = true;
        });
  }
  if (added) {
    addContent(document, "f\n");
  }
}

// Takes a line's cells, the line above's, its y, how walls are drawn and a document; adds the
// line's walls, and in Ans.pdf its route.
void addLine(const GlyphNumber* cells, const GlyphNumber* above, std::size_t width, std::size_t y,
             Walls walls, PdfDocument& document) {
  static constexpr char stroke[] = "S\n";
  // A red light enough that a grey print shows it halfway between the walls and the paper.
  static constexpr char route[] = "1 .251 .251 RG .3 w\n";
  if (walls == Walls::Thin) {
    addContent(document, document.thinWalls);
    if (addMiddleLines(cells, above, width, y, 0, document)) {
      addContent(document, stroke);
    }
  } else {
    addSolidWalls(cells, above, width, y, document);
  }
  if (document.route) {
    addContent(document, route);
    if (addMiddleLines(cells, above, width, y, 2, document)) {
      addContent(document, stroke);
    }
  }
}

// Returns the creation date SOURCE_DATE_EPOCH asks for, as PDF writes dates, or "" for none.
std::string creationDate() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == '\0') {
    return "";
  }
  char* end = nullptr;
  const long long seconds = std::strtoll(epoch, &end, 10);
  if (*end != '\0' || seconds < 0) {
    return "";
  }
  // Days to a civil date, after Howard Hinnant's days_from_civil, so that no time zone or C
  // library is asked.
  const long long days = seconds / 86400;
  const long long inDay = seconds % 86400;
  const long long z = days + 719468;
  const long long era = z / 146097;
  const long long dayOfEra = z - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long mp = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char date[64];
  std::snprintf(date, sizeof date, "D:%04lld%02lld%02lld%02lld%02lld%02lldZ", year, month, day,
                inDay / 3600, inDay / 60 % 60, inDay % 60);
  return date;
}

}  // namespace

void makePdfDocument(PdfDocument& document, bool route, const OutputOptions& options) {
  const unsigned pages = pagesOf(options, route);
  document.route = route;
  document.output.bytes.resize(contentBufferBytes);
  document.content.resize(contentBufferBytes);
  document.offsets.assign(firstPageObject + 3 * static_cast<std::size_t>(pages), 0);
  // The content is short lines of few digits, which even the fastest level packs well.
  document.stream = makeDeflateStream(DeflateStrategy::Repeats);
}

bool startPdf(PdfDocument& document) {
  // A comment of bytes beyond ASCII marks the file as binary for those that copy it.
  putText(document, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  beginObject(document, catalogObject);
  putText(document, "<</Type/Catalog/Pages 2 0 R>>\nendobj\n");
  beginObject(document, fontObject);
  std::string font = std::string("<</Type/Font/Subtype/TrueType/BaseFont/") + fontName +
                     "/FirstChar 32/LastChar 255/Widths[";
  for (std::size_t code = 0; code < 224; ++code) {
    font += (code == 0 ? "" : " ") + std::to_string(pageFontWidths[code]);
  }
  font += "]/FontDescriptor 5 0 R/Encoding/WinAnsiEncoding>>\nendobj\n";
  putText(document, font);
  beginObject(document, fontDescriptorObject);
  const PageFontMetrics& metrics = pageFontMetrics;
  // Flags 32: the font's characters are of the standard Latin set, which WinAnsiEncoding names.
  putText(document,
          std::string("<</Type/FontDescriptor/FontName/") + fontName + "/Flags 32/FontBBox[" +
              std::to_string(metrics.box[0]) + " " + std::to_string(metrics.box[1]) + " " +
              std::to_string(metrics.box[2]) + " " + std::to_string(metrics.box[3]) +
              "]/ItalicAngle 0/Ascent " + std::to_string(metrics.ascent) + "/Descent " +
              std::to_string(metrics.descent) + "/CapHeight " + std::to_string(metrics.capHeight) +
              "/StemV 80/FontFile2 6 0 R>>\nendobj\n");
  beginObject(document, fontFileObject);
  putText(document, "<</Length " + std::to_string(pageFontFileBytes) + "/Length1 " +
                        std::to_string(pageFontLength) + "/Filter/FlateDecode>>\nstream\n");
  // Compressed when it was cut, so that it is the same bytes wherever it is written.
  for (std::size_t at = 0; at < pageFontFileBytes; at += pieceOfFont) {
    putBytes(document, reinterpret_cast<const char*>(pageFontFile) + at,
             std::min(pieceOfFont, pageFontFileBytes - at));
  }
  putText(document, "\nendstream\nendobj\n");
  return document.written.allWritten();
}

bool startPdfMaze(PdfDocument& document, const OutputOptions& options, MazeSize size) {
  const PageLayout page = documentLayout(options, size, document.route);
  char text[512];
  char* at = text;
  const double pageWidth = (page.widthMm + 2 * page.marginMm) * pointsPerMm;
  const double pageHeight = (page.heightMm + 2 * page.marginMm) * pointsPerMm;
  const double cell = page.cellMm * pointsPerMm;
  const auto [x0, y0] = pointOf(page, 0, 0);
  if (document.onPage == 0) {
    const unsigned first = firstPageObject + 3 * document.pages;
    beginObject(document, first);
    at = copied(at, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 ");
    at = copied(fixed(copied(fixed(at, pageWidth), " "), pageHeight),
                "]/Resources<</Font<</F1 3 0 R>>>>/Contents ");
    at = copied(decimal(at, first + 1), " 0 R>>\nendobj\n");
    putBytes(document, text, static_cast<std::size_t>(at - text));
    beginObject(document, first + 1);
    at = copied(text, "<</Length ");
    at = copied(decimal(at, first + 2), " 0 R/Filter/FlateDecode>>\nstream\n");
    putBytes(document, text, static_cast<std::size_t>(at - text));
    document.streamStart = document.position;
    restartDeflate(*document.stream);
    // The heads, over the middle of the printable part.
    const double middle = page.left + page.width / 2;
    if (page.titleSize > 0) {
      const auto [x, y] = pointOf(page, middle, page.titleY);
      addTextLine(document, winAnsiOf(options.title), page.titleSize * cell, x, y);
    }
    if (page.nameSize > 0) {
      const auto [x, y] = pointOf(page, middle, page.nameY);
      addTextLine(document, nameLineText, page.nameSize * cell, x, y);
    }
  }
  // The maze's cells, y downwards, from its box's place; then the arrows.
  const auto [right, down] = boxOffset(page, document.onPage);
  const double a = page.arrow;
  at = copied(text, "q\n");
  at = copied(significant(at, cell), " 0 0 ");
  at = copied(significant(at, -cell), " ");
  at = copied(fixed(copied(fixed(at, x0 + right), " "), y0 - down), " cm\n");
  const double arrows[2][2] = {{1.5, -1.5 * a}, {size.width - 1.5, size.height + a / 2}};
  for (int i = 0; i < 2; ++i) {
    const double tipY = arrows[i][1] + a;
    at = copied(fixed(copied(fixed(at, arrows[i][0] - a / 2), " "), arrows[i][1]), " m ");
    at = copied(fixed(copied(fixed(at, arrows[i][0] + a / 2), " "), arrows[i][1]), " l ");
    at = copied(fixed(copied(fixed(at, arrows[i][0]), " "), tipY), " l h\n");
  }
  at = copied(at, "f\n1 J 1 j\n");
  addContent(document, text, at);
  *copied(fixed(copied(document.thinWalls, "0 G "), page.thinWall), " w\n") = '\0';
  return document.written.allWritten();
}

void drawPdfLines(const GlyphNumber* cells, const GlyphNumber* above, std::size_t width,
                  std::size_t y, Walls walls, PdfDocument* maze, PdfDocument* answer) {
  for (PdfDocument* document : {maze, answer}) {
    if (document != nullptr) {
      addLine(cells, above, width, y, walls, *document);
    }
  }
}

namespace {

// Takes a document with a page open; ends the page's content and its objects.
void endPage(PdfDocument& document) {
  compressContent(document, true);
  const std::uint64_t length = document.position - document.streamStart;
  const unsigned first = firstPageObject + 3 * document.pages;
  putText(document, "\nendstream\nendobj\n");
  beginObject(document, first + 2);
  putText(document, std::to_string(length) + "\nendobj\n");
  ++document.pages;
  document.onPage = 0;
}

}  // namespace

bool endPdfMaze(PdfDocument& document, const OutputOptions& options, MazeSize maze,
                const std::string& caption) {
  const PageLayout page = documentLayout(options, maze, document.route);
  const auto [right, down] = boxOffset(page, document.onPage);
  const auto [x, y] = pointOf(page, maze.width / 2.0, page.captionY);
  addContent(document, "Q\n");
  addTextLine(document, winAnsiOf(caption),
              captionSizeOf(page, caption) * page.cellMm * pointsPerMm, x + right, y - down);
  if (++document.onPage == mazesOnPage(options, document.route)) {
    endPage(document);
  }
  return document.written.allWritten();
}

bool endPdf(PdfDocument& document) {
  if (document.onPage > 0) {
    endPage(document);
  }
  beginObject(document, pagesObject);
  putText(document, "<</Type/Pages/Count " + std::to_string(document.pages) + "/Kids[");
  for (unsigned page = 0; page < document.pages; ++page) {
    putText(document, std::string(page == 0 ? "" : " ") +
                          std::to_string(firstPageObject + 3 * page) + " 0 R");
  }
  putText(document, "]>>\nendobj\n");
  beginObject(document, infoObject);
  const std::string date = creationDate();
  putText(document, "<</Producer(maze)" +
                        (date.empty() ? std::string() : "/CreationDate(" + date + ")") +
                        ">>\nendobj\n");
  const std::uint64_t table = document.position;
  const unsigned objects = firstPageObject + 3 * document.pages;
  putText(document, "xref\n0 " + std::to_string(objects) + "\n0000000000 65535 f \n");
  for (unsigned object = 1; object < objects; ++object) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                  static_cast<unsigned long long>(document.offsets[object]));
    putBytes(document, entry, 20);
  }
  putText(document, "trailer\n<</Size " + std::to_string(objects) +
                        "/Root 1 0 R/Info 4 0 R>>\nstartxref\n" + std::to_string(table) +
                        "\n%%EOF\n");
  document.written.note(writeOut(document.output));
  return document.written.allWritten();
}

std::uint64_t pdfBytesAtMost(std::int32_t width, std::int32_t height, bool route, Walls walls,
                             unsigned mazes, unsigned pages, std::size_t titleBytes) {
  const auto cells = static_cast<std::uint64_t>(width);
  const std::uint64_t xDigits = std::to_string(width).size();
  const std::uint64_t yDigits = std::to_string(height).size();
  // A run of walls "x y n 1 re\n" covers a cell and the one after it at least, and so does its
  // joint with the line above, "x y.5 n 1 re\n". A line through
  // the middles "x.5 y.5 m x.5 y.5 l\n" runs along two cells and the one after them at least,
  // or goes up from one cell, which walls may do from every cell, the route from every other.
  const std::uint64_t run = 2 * xDigits + yDigits + 9;
  const std::uint64_t middles = 4 * xDigits + 4 * yDigits + 16;
  const std::uint64_t solid = (cells + 1) / 2 * (2 * run + 2) + 4;
  const std::uint64_t thin = (cells + 2) / 3 * middles + cells * middles + 16;
  const std::uint64_t routeBytes =
      route ? (cells + 2) / 3 * middles + (cells + 1) / 2 * middles + 24 : 0;
  const std::uint64_t line = (walls == Walls::Thin ? thin : solid) + routeBytes;
  const std::uint64_t content =
      saturatingPlus(1024, saturatingTimes(line, static_cast<std::uint64_t>(height)));
  // What deflate makes of it at the most, as zlib's compressBound says.
  const std::uint64_t compressed =
      saturatingPlus(content, (content >> 12U) + (content >> 14U) + (content >> 25U) + 13 + 6);
  // A maze's box: its content, and its caption and the setting of its place within 512 bytes.
  // A page's objects, its heads (the title's bytes each escaped in two at the most) and what
  // deflate adds to them within twice that; the document's own, with an entry of the table for
  // each page, the font's widths and descriptor within 2048 bytes more, and the font itself.
  const std::uint64_t maze = saturatingPlus(compressed, 512);
  const std::uint64_t page =
      saturatingPlus(512, saturatingTimes(2, saturatingPlus(512, saturatingTimes(2, titleBytes))));
  return saturatingPlus(saturatingPlus(4096 + pageFontFileBytes, saturatingTimes(maze, mazes)),
                        saturatingTimes(page, pages));
}

std::uint64_t pdfMemoryBytes(unsigned pages) {
  // The output's and the content's buffers, the offsets, and the compressor.
  return 2 * contentBufferBytes + 8 * (firstPageObject + 3 * std::uint64_t{pages}) +
         deflateStreamBytes();
}
