#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "grid_pair.h"
#include "maze/grid.h"
#include "output/output_options.h"

// Whether this build runs under AddressSanitizer, whose shadow memory takes more address
// space than any limit a test could set.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool underAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool underAddressSanitizer = false;
#endif

// Takes lines of '#' (wall) and '.' (open), all of one length; returns grids of that size with
// the maze grid drawn from them and the answer grid all 0.
// Cells marked '*' are open in the maze grid and OnPath in the answer grid.
void drawGrids(GridPair& grids, const std::vector<std::string>& picture);

// Takes a grid; returns it as lines of '#' for 0 and '.' for anything else.
std::vector<std::string> pictureOf(MazeSize size, MazeGrid grid);

// A fresh empty directory that the test works in; the old working directory comes back after.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Takes a function; runs it with the error stream sent to a file and returns what it wrote.
// A sanitizer report raised meanwhile still goes to the real error stream, the test's log.
std::string captureConsole(const std::function<void()>& body);

// Takes text with "\n" line ends; returns it with the platform's text line end instead.
std::string withPlatformLineEnds(const std::string& text);

// Takes pieces of text; returns them one after the other.
std::string joined(std::initializer_list<std::string_view> pieces);

// Takes two texts, of megabytes perhaps; returns whether they are the same, and else where they
// first differ and how long each is, rather than both whole.
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected);

// Takes a path; returns the file's bytes, or "<missing>" when it cannot be read.
std::string readFile(const std::string& path);

// Takes a path and bytes; writes them as the whole file.
void writeFile(const std::string& path, const std::string& bytes);

// Takes a size, the options and how many threads spell the text; returns the bytes the memory
// check counts for one pass at its peak: the sum of its plan's terms.
std::uint64_t passMemoryBytes(std::int32_t width, std::int32_t height,
                              const OutputOptions& options = {}, unsigned spellers = 1);
