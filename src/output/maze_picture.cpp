#include "output/maze_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "maze/grid.h"
#include "output/cell_runs.h"
#include "output/page_text.h"
#include "output/spelled.h"
#include "util/saturating.h"

const char mazePictureName[] = "Maze.svg";
const char answerPictureName[] = "Ans.svg";
const char nameLineText[] = "Name ____________  Date ________";

namespace {

// The margins that printers and browsers keep by default, on every side of the paper.
constexpr double pageMarginMm = 10;

// The cells of white left around the maze on every side, space for the arrows, and the least
// that is left where cells are small.
constexpr double marginCells = 2;
constexpr double leastMarginMm = 5;
// An arrow is as wide and as long as this part of a cell, and never less than this on paper, so
// that it shows on a large maze too; it fits in the least margin, standing half its length off.
constexpr double arrowCells = 0.8;
constexpr double leastArrowMm = 3;
// A thin wall is this part of a cell wide, and never less than this on paper, so that it
// prints, but where that would take more than a third of the cell.
constexpr double thinWallCells = 0.1;
constexpr double leastThinWallMm = 0.25;
// The line under the maze: its band below the margin, its letters, and its baseline in the band.
constexpr double captionBandMm = 7;
constexpr double captionLetterMm = 3.5;
constexpr double captionBaselineMm = 4.5;
// A caption keeps this far from its box's sides, so that two side by side never touch.
constexpr double captionGapMm = 1;
// The heads over the mazes: the title's band, its letters at the most (smaller where it is long)
// and its baseline; the name line's, with room above its line for a child's hand.
constexpr double titleBandMm = 13;
constexpr double titleLetterMm = 8;
constexpr double titleBaselineMm = 9;
constexpr double nameBandMm = 14;
constexpr double nameLetterMm = 6;
constexpr double nameBaselineMm = 11;
// The heads take at most this part of the printable height, smaller on a small paper.
constexpr double headsPartAtMost = 1.0 / 3;

// The start of each line's path of walls and of its route. Each wall is a unit-wide stroke along
// the middle of a run of walls; the route is a round-capped line through the middle of its
// cells, a third of a cell wide.
constexpr char wallPathStart[] = "<path stroke=\"#000\" d=\"";
// A thin wall's width is the page's, which the picture sets for every path that names none.
constexpr char thinWallPathStart[] =
    "<path stroke=\"#000\" stroke-linecap=\"round\" fill=\"none\" d=\"";
// A red light enough that a grey print shows it halfway between the walls and the paper.
constexpr char routePathStart[] =
    "<path stroke=\"#ff4040\" stroke-width=\".3\" stroke-linecap=\"round\" fill=\"none\" d=\"";
constexpr char pathEnd[] = "\"/>\n";

// A piece of a path, a move and a line of a run: "m gap 0h n" or the first "M x y.5h n", at most
// this many bytes.
constexpr std::size_t pieceBytes = 80;

// The outputs one path is drawn in, one or two, whether it has started, and whether every write
// to them went through.
struct PathOutputs {
  Output* const* outputs;
  std::size_t count;
  const char* start;
  bool started = false;
  WriteOutcome written;
};

// Takes a path and a piece spelled in a buffer of pieceBytes; adds the piece to every output,
// the path's start before the first.
void addPiece(PathOutputs& path, const char (&piece)[pieceBytes], const char* end) {
  const auto bytes = static_cast<std::size_t>(end - piece);
  for (std::size_t i = 0; i < path.count; ++i) {
    Output& output = *path.outputs[i];
    if (!path.started) {
      path.written.note(put(output, path.start, std::strlen(path.start)));
    }
    if (output.bytes.size() - output.used < sizeof piece) {
      path.written.note(writeOut(output));
    }
    // Copied whole, a fixed size the compiler copies in a few moves, into space for it.
    std::memcpy(output.bytes.data() + output.used, piece, sizeof piece);
    output.used += bytes;
  }
  path.started = true;
}

// Takes a path; ends it in every output, if it has started. Returns whether every write went
// through.
bool endPath(PathOutputs& path) {
  for (std::size_t i = 0; i < path.count && path.started; ++i) {
    path.written.note(put(*path.outputs[i], pathEnd, std::strlen(pathEnd)));
  }
  return path.written.allWritten();
}

// Takes where to spell, whether the pen moves on from where it stands, how far across (from the
// pen, or from the line's start), the line's y, what stands between a cell's x and y (" " for
// its left edge, ".5 " for its middle) and how far a move on goes down (" 0" or " 1"); spells
// the move to a line's point, "m across down" or "M x y.5", and returns its end.
char* movedTo(char* at, bool movesOn, std::size_t across, std::size_t y, const char* beside,
              const char* down) {
  if (movesOn) {
    return copied(decimal(copied(at, "m"), across), down);
  }
  return copied(decimal(copied(decimal(copied(at, "M"), across), beside), y), ".5");
}

// Takes a line's cells, the line above's (or null) and its y, and the outputs to draw in (one
// or two); draws the line's runs of walls as one path in each, and along the edge between the
// lines each run of walls below walls, a cell high across it, so that no renderer leaves a
// light seam where two lines' cells meet. Returns false when a write failed.
bool drawWalls(const GlyphNumber* cells, const GlyphNumber* above, std::size_t width, std::size_t y,
               Output* const* outputs, std::size_t count) {
  PathOutputs path{outputs, count, wallPathStart, false, {}};
  std::size_t end = 0;  // Where the pen stands, after the last run.
  forEachRun(
      width, [&](std::size_t x) { return cells[x] == 0; },
      [&](std::size_t x, std::size_t length) {
        char piece[pieceBytes];
        char* const at = movedTo(piece, path.started, path.started ? x - end : x, y, " ", " 0");
        addPiece(path, piece, decimal(copied(at, "h"), length));
        end = x + length;
      });
  if (above == nullptr) {
    return endPath(path);
  }
  bool joined = false;  // Whether the pen stands on the edge yet.
  forEachRun(
      width, [&](std::size_t x) { return cells[x] == 0 && above[x] == 0; },
      [&](std::size_t x, std::size_t length) {
        char piece[pieceBytes];
        char* at = joined ? decimal(copied(piece, "m"), x - end)
                          : decimal(copied(decimal(copied(piece, "M"), x), " "), y);
        addPiece(path, piece, decimal(copied(at, joined ? " 0h" : "h"), length));
        joined = true;
        end = x + length;
      });
  return endPath(path);
}

// Takes a line's cells, the line above's (or null), its y, a glyph, the start of its path and the
// outputs to draw in (one or two); draws a line through the middles of the line's cells of that
// glyph as one path: along each run of two or more, then up from each cell below another. Every
// route cell, and every wall of a perfect maze, has one of its glyph beside it or above or below
// it, so each is on some line of the path. Returns false when a write failed.
bool drawMiddleLines(const GlyphNumber* cells, const GlyphNumber* above, std::size_t width,
                     std::size_t y, GlyphNumber glyph, const char* start, Output* const* outputs,
                     std::size_t count) {
  PathOutputs path{outputs, count, start, false, {}};
  std::size_t pen = 0;  // The x of the cell whose middle the pen stands on.
  forEachRun(
      width, [&](std::size_t x) { return cells[x] == glyph; },
      [&](std::size_t x, std::size_t length) {
        if (length > 1) {
          char piece[pieceBytes];
          char* const at = movedTo(piece, path.started, path.started ? x - pen : x, y, ".5 ", " 0");
          addPiece(path, piece, decimal(copied(at, "h"), length - 1));
          pen = x + length - 1;
        }
      });
  bool up = false;  // Whether the pen has gone up from a cell of this line yet.
  for (std::size_t x = 0; x < width && above != nullptr; ++x) {
    if (cells[x] != glyph || above[x] != glyph) {
      continue;
    }
    char piece[pieceBytes];
    char* const at = movedTo(piece, up, up ? x - pen : x, y, ".5 ", " 1");
    addPiece(path, piece, copied(at, "v-1"));
    up = true;
    pen = x;
  }
  return endPath(path);
}

// Takes a size and a box's sides; returns the side of a cell that fills the box with the maze,
// its margins and its caption's band.
double cellIn(double w, double h, double boxWidthMm, double boxHeightMm) {
  const double mazeHighMm = boxHeightMm - captionBandMm;
  const double cellMm =
      std::min(boxWidthMm / (w + 2 * marginCells), mazeHighMm / (h + 2 * marginCells));
  if (cellMm * marginCells < leastMarginMm) {
    return std::min((boxWidthMm - 2 * leastMarginMm) / w, (mazeHighMm - 2 * leastMarginMm) / h);
  }
  return cellMm;
}

// Takes a size, the paper's sides as it stands, the heads and the mazes on the page; returns
// where the page puts them.
PageLayout layoutOn(std::int32_t width, std::int32_t height, double paperWidthMm,
                    double paperHeightMm, const PageHeads& heads, unsigned mazes) {
  const auto w = static_cast<double>(width);
  const auto h = static_cast<double>(height);
  PageLayout layout;
  layout.widthMm = paperWidthMm - 2 * pageMarginMm;
  layout.heightMm = paperHeightMm - 2 * pageMarginMm;
  layout.marginMm = pageMarginMm;
  const double titleMm = heads.titleEms > 0 ? titleBandMm : 0;
  const double headsMm = titleMm + (heads.nameLine ? nameBandMm : 0);
  const double headsScale =
      headsMm > 0 ? std::min(1.0, layout.heightMm * headsPartAtMost / headsMm) : 1;
  // The grid whose boxes give the largest cells, the fewest columns where two give the same.
  const double gridHeightMm = layout.heightMm - headsMm * headsScale;
  double boxWidthMm = 0;
  double boxHeightMm = 0;
  for (unsigned columns = 1; columns <= std::max(mazes, 1U); ++columns) {
    const unsigned rows = (std::max(mazes, 1U) + columns - 1) / columns;
    const double boxWidth = layout.widthMm / columns;
    const double boxHeight = gridHeightMm / rows;
    const double cellMm = cellIn(w, h, boxWidth, boxHeight);
    if (columns == 1 || cellMm > layout.cellMm) {
      layout.cellMm = cellMm;
      layout.columns = columns;
      layout.rows = rows;
      boxWidthMm = boxWidth;
      boxHeightMm = boxHeight;
    }
  }
  const double margin = std::max(marginCells, leastMarginMm / layout.cellMm);
  const double band = captionBandMm / layout.cellMm;
  layout.width = layout.widthMm / layout.cellMm;
  layout.height = layout.heightMm / layout.cellMm;
  layout.boxWidth = boxWidthMm / layout.cellMm;
  layout.boxHeight = boxHeightMm / layout.cellMm;
  layout.left = (w - layout.boxWidth) / 2;
  layout.top = (h + band - layout.boxHeight) / 2 - headsMm * headsScale / layout.cellMm;
  layout.arrow = std::max(arrowCells, leastArrowMm / layout.cellMm);
  layout.thinWall = std::max(thinWallCells, std::min(leastThinWallMm / layout.cellMm, 1.0 / 3));
  layout.captionSize = captionLetterMm / layout.cellMm;
  layout.captionY = h + margin + captionBaselineMm / layout.cellMm;
  // A head too long for the printable width is set smaller, to fit it.
  const double cell = layout.cellMm;
  if (heads.titleEms > 0) {
    layout.titleSize = std::min(titleLetterMm * headsScale, layout.widthMm / heads.titleEms) / cell;
    layout.titleY = layout.top + titleBaselineMm * headsScale / cell;
  }
  if (heads.nameLine) {
    const double nameEms = pageTextEms(nameLineText);
    layout.nameSize = std::min(nameLetterMm * headsScale, layout.widthMm / nameEms) / cell;
    layout.nameY = layout.top + (titleMm + nameBaselineMm) * headsScale / cell;
  }
  return layout;
}

// Takes room for 32 bytes and a length in millimetres, to a thousandth; writes it with no
// trailing zeros, "190", "186.375", so that it is as long as the page and no longer.
void millimetres(char* at, double mm) {
  const int length = std::snprintf(at, 32, "%.3f", mm);
  char* end = at + length;
  while (end[-1] == '0') {
    --end;
  }
  if (end[-1] == '.') {
    --end;
  }
  *end = '\0';
}

}  // namespace

PageLayout pageLayout(std::int32_t width, std::int32_t height, const Paper& paper,
                      Orientation orientation, const PageHeads& heads, unsigned mazes) {
  const double shortMm = std::min(paper.widthUm, paper.heightUm) / 1000.0;
  const double longMm = std::max(paper.widthUm, paper.heightUm) / 1000.0;
  const PageLayout upright = layoutOn(width, height, shortMm, longMm, heads, mazes);
  if (orientation == Orientation::Portrait) {
    return upright;
  }
  const PageLayout onItsSide = layoutOn(width, height, longMm, shortMm, heads, mazes);
  if (orientation == Orientation::Landscape || onItsSide.cellMm > upright.cellMm) {
    return onItsSide;
  }
  return upright;
}

double captionSizeOf(const PageLayout& page, const std::string& caption) {
  const double room = page.boxWidth - 2 * captionGapMm / page.cellMm;
  const double ems = pageTextEms(winAnsiOf(caption));
  return ems * page.captionSize > room ? room / ems : page.captionSize;
}

PageHeads pageHeadsOf(const OutputOptions& options, bool route) {
  return {pageTextEms(winAnsiOf(options.title)), options.nameLine && !route};
}

std::string captionOf(std::int32_t width, std::int32_t height, const MazeTicket& maze,
                      unsigned sheets, bool route) {
  std::string caption = std::string(route ? "Answer \u00B7 " : "") + std::to_string(width) + " x " +
                        std::to_string(height);
  if (maze.seed) {
    caption += " \u00B7 seed " + std::to_string(*maze.seed);
  }
  if (sheets > 0) {
    caption += " \u00B7 " + std::to_string(maze.sheet) + "/" + std::to_string(sheets);
  }
  return caption;
}

bool startPicture(bool route, const OutputOptions& options, MazeSize size,
                  const std::string& caption, Output& output) {
  const PageLayout page = pageLayout(size.width, size.height, options.paper, options.orientation,
                                     pageHeadsOf(options, route));
  const double a = page.arrow;
  char widthMm[32];
  char heightMm[32];
  char paperWidthMm[32];
  char paperHeightMm[32];
  millimetres(widthMm, page.widthMm);
  millimetres(heightMm, page.heightMm);
  millimetres(paperWidthMm, page.widthMm + 2 * page.marginMm);
  millimetres(paperHeightMm, page.heightMm + 2 * page.marginMm);
  // Thin walls take their width from the picture's, which no other path takes.
  char pen[48] = "";
  if (options.walls == Walls::Thin) {
    std::snprintf(pen, sizeof pen, " stroke-width=\"%.3f\"", page.thinWall);
  }
  char start[1536];
  const int bytes = std::snprintf(
      start, sizeof start,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%smm\" height=\"%smm\" "
      "viewBox=\"%.3f %.3f %.3f %.3f\" shape-rendering=\"crispEdges\"%s>\n"
      "<title>A maze of %d x %d cells%s</title>\n"
      "<style>@page{size:%smm %smm;margin:%.0fmm}</style>\n"
      "<rect x=\"%.3f\" y=\"%.3f\" width=\"%.3f\" height=\"%.3f\" fill=\"#fff\"/>\n"
      // An arrow into the entrance above it and one out of the exit below it.
      "<path d=\"M%.3f %.3fh%.3fl%.3f %.3fzM%.3f %.3fh%.3fl%.3f %.3fz\"/>\n"
      "<text x=\"%.3f\" y=\"%.3f\" font-family=\"DejaVu Sans, sans-serif\" "
      "font-size=\"%.3f\" text-anchor=\"middle\">%s</text>\n",
      widthMm, heightMm, page.left, page.top, page.width, page.height, pen, size.width, size.height,
      route ? ", with its route" : "", paperWidthMm, paperHeightMm, page.marginMm, page.left,
      page.top, page.width, page.height, 1.5 - a / 2, -1.5 * a, a, -a / 2, a,
      size.width - 1.5 - a / 2, size.height + a / 2, a, -a / 2, a, size.width / 2.0, page.captionY,
      captionSizeOf(page, caption), caption.c_str());
  WriteOutcome written;
  written.note(put(output, start, static_cast<std::size_t>(bytes)));
  // The heads, each as wide as the pages' font sets it, whatever font draws it.
  const auto head = [&](double size, double y, const std::string& text) {
    char at[256];
    std::snprintf(at, sizeof at,
                  "<text x=\"%.3f\" y=\"%.3f\" font-family=\"DejaVu Sans, sans-serif\" "
                  "font-size=\"%.3f\" text-anchor=\"middle\" textLength=\"%.3f\" "
                  "lengthAdjust=\"spacingAndGlyphs\">",
                  page.left + page.width / 2, y, size, size * pageTextEms(winAnsiOf(text)));
    const std::string element = at + xmlTextOf(text) + "</text>\n";
    written.note(putAll(output, element.data(), element.size()));
  };
  if (page.titleSize > 0) {
    head(page.titleSize, page.titleY, options.title);
  }
  if (page.nameSize > 0) {
    head(page.nameSize, page.nameY, nameLineText);
  }
  return written.allWritten();
}

bool drawPictureLines(const GlyphNumber* cells, const GlyphNumber* above, std::size_t width,
                      std::size_t y, Walls walls, Output& maze, Output& answer) {
  Output* const both[] = {&maze, &answer};
  Output* const answerOnly[] = {&answer};
  WriteOutcome drawn;
  if (walls == Walls::Thin) {
    drawn.note(drawMiddleLines(cells, above, width, y, 0, thinWallPathStart, both, 2));
  } else {
    drawn.note(drawWalls(cells, above, width, y, both, 2));
  }
  drawn.note(drawMiddleLines(cells, above, width, y, 2, routePathStart, answerOnly, 1));
  return drawn.allWritten();
}

bool endPicture(Output& output) {
  return put(output, "</svg>\n", 7);
}

std::uint64_t pictureBytesAtMost(std::int32_t width, std::int32_t height, bool route, Walls walls,
                                 std::size_t titleBytes) {
  const auto cells = static_cast<std::uint64_t>(width);
  // A run "m g 0h n" covers g + n cells, two or more, in 4 + digits(g) + digits(n) bytes: at
  // most three a cell. Solid walls are such runs, and their joints with the line above are
  // more, after a first "M x y". Lines through the middles add ways up "m g 1v-1", at most
  // seven and a half bytes a cell for walls, which may stand in every column, and three and a
  // half for the route, which stands in odd ones. A path's start and end, with the first run's
  // numbers, take 160 more. The heads take 512 bytes and the title's, each of which may be an
  // entity of five.
  const std::uint64_t solid = 160 + 64 + 6 * cells;
  const std::uint64_t wallsLine = walls == Walls::Thin ? solid + 160 + (15 * cells + 1) / 2 : solid;
  const std::uint64_t line = route ? wallsLine + 160 + 3 * cells + (7 * cells + 1) / 2 : wallsLine;
  const std::uint64_t heads = saturatingPlus(512, saturatingTimes(5, titleBytes));
  return saturatingPlus(2048 + heads, saturatingTimes(line, static_cast<std::uint64_t>(height)));
}
