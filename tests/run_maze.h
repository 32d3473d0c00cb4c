#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What one run of the built program did.
struct MazeRun {
  int status = -1;  // Exit status, or -1 when it did not exit normally.
  std::string out;  // Standard output.
  std::string err;  // The error stream: the whole dialogue.
};

// How the shell around the program differs from the usual one.
struct Surroundings {
  std::uint64_t addressSpaceLimit = 0;  // As `ulimit -v`, in bytes; 0 for none.
  bool errorStreamClosed = false;       // As `2>&-`.
};

// Takes the program's standard input, a directory and the surroundings; runs the built maze
// there under a UTF-8 locale, killing it if it outlives a generous deadline, and returns what
// it did.
MazeRun runMaze(const std::string& input, const std::string& directory,
                const Surroundings& surroundings = {});

// One piece of an expected dialogue: exact text, or a console maze of the given size.
struct Expect {
  std::string text;
  int width = 0;
  int height = 0;
};
Expect text(const std::string& bytes);
Expect maze(int width, int height);

// Takes the error stream and the expected pieces; checks that it is exactly those pieces, each
// maze made of UTF-8 glyphs with walls all round but for its openings. Returns the mazes.
std::vector<std::string> expectDialogue(const std::string& err, const std::vector<Expect>& pieces);

// Takes a file in code page 932; returns its text with the console's UTF-8 glyphs.
std::string consoleViewOf(const std::string& fileBytes);
