#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What one run of the built program did.
struct MazeRun {
  int status = -1;  // Exit status, or -1 when it did not exit normally.
  int signal = 0;   // The signal that ended it, or 0.
  std::string out;  // Standard output, with "\n" for each line end.
  std::string err;  // The error stream, the whole dialogue, with "\n" for each line end.
  // The most memory it held resident at once, with Surroundings::peakMemory; else 0.
  std::uint64_t peakResidentBytes = 0;
};

// How the shell around the program differs from the usual one.
struct Surroundings {
  std::uint64_t addressSpaceLimit = 0;  // As `ulimit -v`, in bytes; 0 for none.
  std::uint64_t fileSizeLimit = 0;      // As `ulimit -f`, in bytes; 0 for none.
  std::uint64_t stackLimit = 0;         // As `ulimit -s`, in bytes; 0 for none.
  std::uint64_t openFilesLimit = 0;     // As `ulimit -n`; 0 for none.
  bool softLimitsOnly = false;          // As `ulimit -S`: the hard limits stay as they are.
  bool errorStreamClosed = false;       // As `2>&-`.
  std::string errorStreamFile;          // As `2>FILE`; "" for the pipe the test reads.
  // An empty /dev, in a mount namespace of its own; the run exits 125 where none can be made.
  bool noNullDevice = false;
  // As `2>&1 | head -c N`: the error stream's reader goes away after N bytes; 0 for never.
  std::size_t errorReaderQuitsAfter = 0;
  // A folder made read-only for the run, bound onto itself in a mount namespace of its own; the
  // run exits 125 where none can be made. "" for none.
  std::string readOnlyFolder;
  // A file system of this many bytes (a tmpfs) mounted on the run's folder, in a mount
  // namespace of its own, gone with the run; the run exits 125 where none can be made. 0 for none.
  std::uint64_t fileSystemBytes = 0;
  bool japanese = false;     // A Japanese locale: Shift_JIS, or code page 932 under wine.
  std::string controlGroup;  // A folder of a control group to run in; "" for none.
  // Another user to run as, with that group and no others, as `setpriv --reuid --regid
  // --clear-groups` would; 0 for this one. It takes root: the run exits 125 elsewhere.
  uid_t user = 0;
  gid_t group = 0;
  std::vector<std::string> arguments;  // After the program's name.
  // Variables set for the program beside the usual ones: LD_PRELOAD, say, for a library loaded
  // before all others.
  std::vector<std::pair<std::string, std::string>> environment;
  // When a run that would otherwise never end is stopped, in seconds.
  unsigned deadlineSeconds = 60;
  // Whether to take the program's peak memory, through a starter of its own, so that none of
  // the test process's memory, which a forked child carries into its peak, is taken with it.
  bool peakMemory = false;
};

// Returns a directory of Japanese locales made for the tests: ja_JP.SJIS for Linux, and the
// ja_JP.UTF-8 from which wine takes code page 932. Made by localedef beside the built program
// the first time, and kept.
std::string japaneseLocales();

// Takes a command line; in a child process, replaces it with that command, found on PATH.
// Never returns: exits with 127 when the command cannot be started.
[[noreturn]] void execute(std::vector<std::string> command);

// Takes a child process; waits for it to end. Returns its exit status, or -1 when it did not
// exit normally.
int exitStatusOf(pid_t child);

// The program under test is build/maze, or, when MAZE_WINDOWS_PROGRAM names a maze.exe (its
// path absolute, or relative to the folder the tests were started in), that program under wine.
// Returns its command line.
std::vector<std::string> programUnderTest();

// Returns the line end of the program under test: "\r\n" on Windows.
const std::string& programLineEnd();

// Takes a command line; returns its program's line end: "\r\n" for a program under wine.
std::string lineEndOf(const std::vector<std::string>& command);

// Takes the program's standard input, a directory and the surroundings; runs the built maze
// there under a UTF-8 locale, with standard output and the error stream read through pipes,
// killing it if it outlives a generous deadline, and returns what it did.
MazeRun runMaze(const std::string& input, const std::string& directory,
                const Surroundings& surroundings = {});

// The same with the program's command line given: the build for Linux, say, beside maze.exe.
MazeRun runMazeProgram(const std::vector<std::string>& program, const std::string& input,
                       const std::string& directory, const Surroundings& surroundings = {});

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

// Takes text the program wrote; returns it with "\n" for each of its line ends, and fails the
// test where a line end is not the program's (or the one given).
std::string withNewlines(const std::string& programBytes);
std::string withNewlines(const std::string& programBytes, const std::string& lineEnd);

// Takes a file the program wrote in code page 932; returns its text with the console's UTF-8
// glyphs and "\n" line ends, and fails the test where a line end is not the program's.
std::string consoleViewOf(const std::string& programBytes);
