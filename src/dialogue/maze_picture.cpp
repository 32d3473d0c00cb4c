#include "dialogue/maze_picture.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "dialogue/saturating.h"
#include "maze/grid.h"

const char mazePictureName[] = "Maze.svg";
const char answerPictureName[] = "Ans.svg";
const char routeColour[] = "#e00000";

namespace {

// Each line is a path of unit-wide strokes along its middle, one for each run of cells of a
// kind: "M x y.5" to the first run's start, "h n" along it, "m gap 0" to the next run. A run,
// with the path's start, takes at most this many bytes.
constexpr std::size_t runBytes = 128;

// Pixels a cell when the picture is opened: a few, and the whole picture within a screen for
// mazes up to a few hundred cells.
constexpr std::size_t pixelsPerCell(std::size_t longestSide) {
  return std::clamp<std::size_t>(800 / longestSide, 1, 16);
}

// Takes where to write and text; copies the text there and returns the end.
char* copied(char* at, const char* text) {
  return std::copy_n(text, std::strlen(text), at);
}

// Takes where to write and a number; writes it in decimal and returns the end. The runs'
// numbers, mostly of one digit, are written once or twice a run, too often for printf's
// reading of a format each time.
inline char* decimal(char* at, std::size_t number) {
  if (number < 10) {
    *at = static_cast<char>('0' + number);
    return at + 1;
  }
  return std::to_chars(at, at + 20, number).ptr;
}

// Takes a line's cells, its y, the glyph number drawn, the path's colour, and the outputs to
// draw in (one or two); draws the line's runs of that glyph as one path in each, or nothing when
// it has none. Returns false when a write failed.
bool drawRuns(const GlyphNumber* cells, std::size_t y, GlyphNumber glyph, const char* colour,
              Output* const* outputs, std::size_t count) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  bool written = true;
  std::size_t end = 0;  // Where the path's pen stands, after the last run.
  bool started = false;
  for (std::size_t x = 0; x < width;) {
    if (cells[x] != glyph) {
      ++x;
      continue;
    }
    std::size_t length = 1;
    while (x + length < width && cells[x + length] == glyph) {
      ++length;
    }
    // Spelled once for all the outputs.
    char run[runBytes];
    char* at = run;
    if (started) {
      at = decimal(copied(at, "m"), x - end);
    } else {
      at = decimal(copied(copied(copied(at, "<path stroke=\""), colour), "\" d=\"M"), x);
      at = decimal(copied(at, " "), y);
      at = copied(at, ".5");
    }
    at = decimal(copied(at, started ? " 0h" : "h"), length);
    // Copied whole, a fixed size the compiler copies in a few moves, into room for it.
    const auto spelled = static_cast<std::size_t>(at - run);
    for (std::size_t i = 0; i < count; ++i) {
      Output& output = *outputs[i];
      if (output.bytes.size() - output.used < sizeof run) {
        written = writeOut(output) && written;
      }
      std::memcpy(output.bytes.data() + output.used, run, sizeof run);
      output.used += spelled;
    }
    started = true;
    end = x + length;
    x = end;
  }
  for (std::size_t i = 0; i < count && started; ++i) {
    written = put(*outputs[i], "\"/>\n", 4) && written;
  }
  return written;
}

}  // namespace

bool startPicture(bool route, Output& output) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto height = static_cast<std::size_t>(mazeHeight);
  const std::size_t pixels = pixelsPerCell(std::max(width, height));
  char start[512];
  const int bytes = std::snprintf(start, sizeof start,
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%zu\" "
                                  "height=\"%zu\" viewBox=\"0 0 %zu %zu\" "
                                  "shape-rendering=\"crispEdges\">\n"
                                  "<title>A maze of %zu x %zu cells%s</title>\n"
                                  "<rect width=\"%zu\" height=\"%zu\" fill=\"#fff\"/>\n",
                                  width * pixels, height * pixels, width, height, width, height,
                                  route ? ", with its route" : "", width, height);
  return put(output, start, static_cast<std::size_t>(bytes));
}

bool drawPictureLines(const GlyphNumber* cells, std::size_t y, Output& maze, Output& answer) {
  Output* const both[] = {&maze, &answer};
  const bool walls = drawRuns(cells, y, 0, "#000", both, 2);
  return drawRuns(cells, y, 2, routeColour, both + 1, 1) && walls;
}

bool endPicture(Output& output) {
  return put(output, "</svg>\n", 7);
}

std::uint64_t pictureBytesAtMost(std::int32_t width, std::int32_t height, bool route) {
  // A run "m g 0h n" covers g + n cells, two or more, in 4 + digits(g) + digits(n) bytes: at
  // most three a cell. A path's start and end, with the first run's numbers, take 80 more.
  const std::uint64_t path = 80 + 3 * static_cast<std::uint64_t>(width);
  const std::uint64_t line = route ? 2 * path : path;
  const auto lines = static_cast<std::uint64_t>(height);
  return saturatingPlus(512, saturatingTimes(line, lines));
}
