#include "test_support.h"

#include <gtest/gtest.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "memory/pass_memory.h"
#include "platform/files.h"

void drawGrids(GridPair& grids, const std::vector<std::string>& picture) {
  for (std::int32_t y = 0; y < grids.size.height; ++y) {
    for (std::int32_t x = 0; x < grids.size.width; ++x) {
      const char c = picture.at(y).at(x);
      grids.maze[x][y] = c == '#' ? Wall : Passage;
      grids.answer[x][y] = c == '*' ? OnPath : 0;
    }
  }
}

std::vector<std::string> pictureOf(MazeSize size, MazeGrid grid) {
  std::vector<std::string> lines(static_cast<std::size_t>(size.height),
                                 std::string(static_cast<std::size_t>(size.width), '#'));
  for (std::int32_t y = 0; y < size.height; ++y) {
    for (std::int32_t x = 0; x < size.width; ++x) {
      if (grid[x][y] != 0) {
        lines[y][x] = '.';
      }
    }
  }
  return lines;
}

TempDir::TempDir() : previous_(std::filesystem::current_path().string()) {
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("maze-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
    }
  }
  if (path_.empty()) {
    ADD_FAILURE() << "cannot make a temporary directory";
    return;
  }
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  // A program the test ran may still be removing files of its own there: a removal that finds
  // one gone stops, and is made again.
  for (int attempt = 0; attempt < 50 && std::filesystem::exists(path_, ignored); ++attempt) {
    std::filesystem::remove_all(path_, ignored);
    if (std::filesystem::exists(path_, ignored)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

#if !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
// The sanitizers' own, present only in a sanitized build: where their reports go.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): their name
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));
#endif

namespace {

// Takes a descriptor; sends any sanitizer report there from now on (nothing without one).
void sendSanitizerReportsTo(int fd) {
#if !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
  if (__sanitizer_set_report_fd != nullptr) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the interface takes the descriptor so
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
  }
#else
  static_cast<void>(fd);
#endif
}

}  // namespace

std::string captureConsole(const std::function<void()>& body) {
  // A file of its own in the temporary folder, not tmpfile()'s: mingw's makes its files in the
  // drive's root, under names that a test running beside this one may take first, and then
  // gives none.
  std::random_device random;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("maze-console-" + std::to_string(random()) + "-" + std::to_string(random()));
  std::FILE* sink = std::fopen(path.string().c_str(), "w+b");
  if (sink == nullptr) {
    ADD_FAILURE() << "no file to take the console's text: " << path;
    body();
    return "";
  }
  std::fflush(stderr);
  const int saved = dup(fileno(stderr));
  dup2(fileno(sink), fileno(stderr));
  // A report raised inside must reach the test's log, not the captured text.
  sendSanitizerReportsTo(saved);
  body();
  sendSanitizerReportsTo(fileno(stderr));
  std::fflush(stderr);
  dup2(saved, fileno(stderr));
  close(saved);
  std::rewind(sink);
  std::string text;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, sink)) > 0;) {
    text.append(block, n);
  }
  std::fclose(sink);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return text;
}

std::string withPlatformLineEnds(const std::string& text) {
  std::string converted;
  for (const char c : text) {
    if (c == '\n') {
      converted += textLineEnd;
    } else {
      converted += c;
    }
  }
  return converted;
}

std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) {
    text += piece;
  }
  return text;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return "<missing>";
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) {
    return testing::AssertionSuccess();
  }
  const auto differ = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const auto at = static_cast<std::size_t>(differ.first - actual.begin());
  return testing::AssertionFailure()
         << "they differ from byte " << at << " on, of " << actual.size() << " and "
         << expected.size() << ": " << testing::PrintToString(actual.substr(at, 24)) << " against "
         << testing::PrintToString(expected.substr(at, 24));
}

std::uint64_t passMemoryBytes(std::int32_t width, std::int32_t height, const OutputOptions& options,
                              unsigned spellers) {
  return totalOf(measurePass(width, height, options, spellers).memory);
}
