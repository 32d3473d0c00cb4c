// The program in a real terminal: tmux runs it, send-keys types at it, capture-pane reads the
// screen, scrollback included. tmux is a requirement here, not an option: without it the
// test fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "expected_texts.h"
#include "run_maze.h"
#include "test_support.h"

namespace {

// Returns the program under test as a shell command line.
std::string commandLine() {
  std::string line;
  for (const std::string& word : programUnderTest()) {
    line += (line.empty() ? "'" : " '") + word + "'";
  }
  return line;
}

struct Command {
  int status;
  std::string out;
};

// Takes a command line; runs it without a shell and returns its exit status and output.
Command run(const std::vector<std::string>& argv) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    return {-1, ""};
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    setenv("LC_ALL", "C.UTF-8", 1);
    execute(argv);
  }
  close(pipeEnds[1]);
  Command result{-1, ""};
  char block[4096];
  for (ssize_t n; (n = read(pipeEnds[0], block, sizeof block)) > 0;) {
    result.out.append(block, static_cast<std::size_t>(n));
  }
  close(pipeEnds[0]);
  result.status = exitStatusOf(child);
  return result;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

// The two questions as the screen shows them, a line each.
const std::vector<std::string> repeatLines = linesOf(repeatQuestion);
const std::vector<std::string> startOverLines = linesOf(startOverQuestion);

// The maze program, or another command line, running in a tmux session of its own.
class Terminal {
 public:
  explicit Terminal(const std::string& directory, const std::string& command = commandLine())
      : socket_("maze-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions)),
        statusFile_(directory + "/.exit-status") {
    const Command session =
        tmux({"new-session", "-d", "-x", "100", "-y", "40",
              // The trap keeps the shell, like a user's, alive after Ctrl-C ends the program,
              // and the pane stays to be read for as long as the test lives, however it ends.
              // The status arrives by a rename, whole, as a file being written reads empty.
              "trap : INT; cd '" + directory + "' && " + command +
                  "; s=$?; echo \"EXIT:$s\"; echo $s >'" + statusFile_ + ".new' && mv '" +
                  statusFile_ + ".new' '" + statusFile_ + "'; while kill -0 " +
                  std::to_string(getpid()) + " 2>/dev/null; do sleep 1; done"});
    started_ = session.status == 0;
    if (started_) {
      // The server leaves its socket behind when it is killed.
      socketPath_ = tmux({"display-message", "-p", "#{socket_path}"}).out;
      socketPath_.erase(socketPath_.find_last_not_of('\n') + 1);
      // The pane's shell leads a process group of its own, the program in it.
      const std::string pane = tmux({"display-message", "-p", "#{pane_pid}"}).out;
      panePid_ = static_cast<pid_t>(std::atol(pane.c_str()));
    }
    if (session.status == 127) {
      ADD_FAILURE() << "tmux is needed for this test and was not found";
    } else if (!started_) {
      ADD_FAILURE() << "tmux could not start a session";
    }
  }
  ~Terminal() {
    tmux({"kill-server"});
    if (!socketPath_.empty()) {
      unlink(socketPath_.c_str());
    }
    // The shell and the program end on the hang-up, and may still write into the folder as
    // they go: they are waited for, up to ten seconds, so that the folder goes after them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (panePid_ > 0 && kill(-panePid_, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  bool started() const { return started_; }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes a line; types it and presses Enter.
  void type(const std::string& line) {
    tmux({"send-keys", "-l", line});
    tmux({"send-keys", "Enter"});
  }

  // Presses Ctrl-C.
  void interrupt() { tmux({"send-keys", "C-c"}); }

  // Takes a path; appends to it from now on every byte the program writes to the terminal.
  void record(const std::string& path) { tmux({"pipe-pane", "-o", "cat >>'" + path + "'"}); }

  // Returns whether the program has ended.
  bool ended() const { return readFile(statusFile_) != "<missing>"; }

  // Waits for the program to end, up to 20 seconds, however far the terminal is behind in
  // drawing what it wrote. Returns its exit status, or -1.
  int exitStatus() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string status = readFile(statusFile_);
    while (status == "<missing>" && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      status = readFile(statusFile_);
    }
    return status == "<missing>" ? -1 : std::stoi(status);
  }

  // Closes the terminal, as closing its window does.
  void close() { tmux({"kill-server"}); }

  // Returns the scrollback and the screen, one entry a line, without the empty lines below.
  std::vector<std::string> screen() { return linesOf(tmux({"capture-pane", "-p", "-S", "-"}).out); }

  // Takes a condition on the screen and how long to wait for it; waits until it holds, or that
  // long. Returns the screen.
  std::vector<std::string> waitFor(
      const std::function<bool(const std::vector<std::string>&)>& ready,
      std::chrono::seconds longest = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + longest;
    std::vector<std::string> lines = screen();
    while (!ready(lines) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      lines = screen();
    }
    return lines;
  }

 private:
  Command tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-u", "-f", "/dev/null", "-L", socket_});
    return run(args);
  }

  static inline int sessions = 0;  // A server of its own for each, as one may still be ending.
  std::string socket_;
  std::string socketPath_;
  std::string statusFile_;
  pid_t panePid_ = 0;
  bool started_ = false;
};

bool endsWith(const std::vector<std::string>& lines, const std::vector<std::string>& last) {
  return lines.size() >= last.size() && std::equal(last.rbegin(), last.rend(), lines.rbegin());
}

bool contains(const std::vector<std::string>& lines, const std::string& piece) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(piece) != std::string::npos;
  });
}

// Takes the screen and a count of maze lines ending just above the question; returns them as
// text, each with its line end, to hold against the console view of "Ans.txt".
std::string mazeAbove(const std::vector<std::string>& lines, std::size_t height) {
  std::string view;
  if (lines.size() < height + 2) {
    return view;
  }
  for (std::size_t i = lines.size() - 2 - height; i < lines.size() - 2; ++i) {
    view += lines[i] + "\n";
  }
  return view;
}

TEST(Terminal, ShowsTheDialogueAndTheMazesAndClearsWhereItShould) {
  TempDir dir;
  Terminal terminal(dir.path());
  ASSERT_TRUE(terminal.started());
  auto lines = terminal.waitFor([](const auto& l) { return contains(l, widthPrompt); });
  ASSERT_EQ(lines, std::vector<std::string>{widthPrompt});

  // The first maze comes straight below the size dialogue.
  terminal.type("9 7");
  lines = terminal.waitFor([](const auto& l) { return endsWith(l, repeatLines); });
  ASSERT_EQ(lines.size(), 2U + 7U + 2U);
  EXPECT_EQ(lines[0], widthPrompt + "9 7");
  EXPECT_EQ(lines[1], heightPrompt + "9,7");
  std::string view = mazeAbove(lines, 7);
  EXPECT_EQ(view, consoleViewOf(readFile("Ans.txt")));
  EXPECT_NE(view.find("・"), std::string::npos) << "the route is drawn";

  // Another maze of the same size, on a cleared screen.
  terminal.type("1");
  lines = terminal.waitFor(
      [&](const auto& l) { return endsWith(l, repeatLines) && !contains(l, widthPrompt); });
  ASSERT_EQ(lines.size(), 7U + 2U) << "the screen and its scrollback were cleared";
  EXPECT_EQ(mazeAbove(lines, 7), consoleViewOf(readFile("Ans.txt")));

  // Starting over clears the screen before the size questions.
  terminal.type("0");
  lines = terminal.waitFor([](const auto& l) { return endsWith(l, startOverLines); });
  terminal.type("1");
  lines = terminal.waitFor(
      [](const auto& l) { return !contains(l, startOverLines[0]) && contains(l, widthPrompt); });
  EXPECT_EQ(lines, std::vector<std::string>{widthPrompt});

  // At the end the last maze stays on the screen.
  terminal.type("7 7");
  lines = terminal.waitFor([](const auto& l) { return endsWith(l, repeatLines); });
  terminal.type("0");
  lines = terminal.waitFor([](const auto& l) { return endsWith(l, startOverLines); });
  terminal.type("5");
  lines = terminal.waitFor([](const auto& l) { return contains(l, "EXIT:"); });
  ASSERT_EQ(lines.size(), 2U + 7U + 2U + 2U + 1U);
  EXPECT_EQ(lines.back(), "EXIT:0");
  std::string last;
  for (std::size_t i = 2; i < 9; ++i) {
    last += lines[i] + "\n";
  }
  EXPECT_EQ(last, consoleViewOf(readFile("Ans.txt")));
}

// Takes a file's bytes and a size; returns whether they are a whole maze of that size.
bool holdsOneMaze(const std::string& bytes, std::size_t width, std::size_t height) {
  const std::string view = consoleViewOf(bytes);
  return bytes.size() == height * (2 * width + programLineEnd().size()) &&
         view.find('?') == std::string::npos && view.compare(0, 3, wallGlyph) == 0;
}

TEST(Terminal, CtrlCOrAClosedTerminalDuringASlowViewLeaveBothFilesWhole) {
  // The view of a 2001 x 2001 maze, 12 MB, takes the terminal seconds to draw.
  for (const bool ctrlC : {true, false}) {
    SCOPED_TRACE(ctrlC ? "Ctrl-C" : "closed");
    TempDir dir;
    writeFile("Maze.txt", "an earlier maze\n");
    Terminal terminal(dir.path());
    ASSERT_TRUE(terminal.started());
    terminal.waitFor([](const auto& l) { return contains(l, widthPrompt); });
    terminal.type("2001 2001");
    terminal.waitFor([](const auto& l) { return contains(l, wallGlyph); });
    if (ctrlC) {
      terminal.interrupt();
      const int status = terminal.exitStatus();
      // A Windows program ends with Windows' own status for Ctrl-C.
      if (programUnderTest().size() == 1) {
        EXPECT_EQ(status, 130);
      }
    } else {
      terminal.close();
    }
    EXPECT_TRUE(holdsOneMaze(readFile("Maze.txt"), 2001, 2001));
    EXPECT_TRUE(holdsOneMaze(readFile("Ans.txt"), 2001, 2001));
  }
}

TEST(Terminal, APassThatRunsOutOfMemoryLeavesItsReasonOnTheScreen) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "the program that runs out of memory on purpose is a Linux one";
  }
  TempDir dir;
  // The first pass's text buffers cannot be had; nothing else before them is as large.
  Terminal terminal(dir.path(), "MAZE_FAIL_AT_LEAST=100000 '" FAILING_ALLOCATION_BINARY "'");
  ASSERT_TRUE(terminal.started());
  terminal.waitFor([](const auto& l) { return contains(l, widthPrompt); });
  terminal.type("7 7");
  const std::string reason = outOfMemory.substr(0, outOfMemory.size() - 1);
  auto lines = terminal.waitFor([&](const auto& l) { return endsWith(l, {reason, widthPrompt}); });
  EXPECT_EQ(lines, (std::vector<std::string>{widthPrompt + "7 7", heightPrompt + "7,7", reason,
                                             widthPrompt}));
  // Memory is to be had again: the same size makes its maze below.
  terminal.type("7 7");
  lines = terminal.waitFor([](const auto& l) { return endsWith(l, repeatLines); });
  EXPECT_EQ(lines.size(), 3U + 2U + 7U + 2U);
  EXPECT_EQ(mazeAbove(lines, 7), consoleViewOf(readFile("Ans.txt")));
}

TEST(Terminal, ALongPassShowsHowFarItHasGotAndErasesItBeforeItsMaze) {
  TempDir dir;
  Terminal terminal(dir.path());
  ASSERT_TRUE(terminal.started());
  terminal.record(dir.path() + "/bytes");
  terminal.waitFor([](const auto& l) { return contains(l, widthPrompt); });
  // Seconds on any machine: carving, the route search and the files each take part of them.
  // On two busy processors, or under wine, far more than most tests wait for anything.
  terminal.type("12001 12001");
  // Once the maze begins, the rest of its view is not waited for: only its first wall, not
  // lines, which a console may add or wrap.
  const auto lines = terminal.waitFor([](const auto& l) { return contains(l, wallGlyph); },
                                      std::chrono::seconds(180));
  terminal.interrupt();
  ASSERT_TRUE(contains(lines, wallGlyph)) << "no maze in three minutes";
  EXPECT_FALSE(contains(lines, "%"));
  terminal.exitStatus();
  // What the program wrote: the line, shown and erased, then the maze.
  const std::string bytes = readFile(dir.path() + "/bytes");
  const std::size_t mazeStart = bytes.find(wallGlyph);
  const std::size_t lastShown = bytes.rfind('%', mazeStart);
  ASSERT_NE(lastShown, std::string::npos) << "no progress before the maze";
  // Which stage the line first shows depends on how soon its delay ends on a busy machine.
  const std::size_t named =
      std::min(bytes.find("迷路を作成中"), bytes.find("ファイルに書き込み中"));
  EXPECT_LT(named, lastShown) << "the stage named in the dialogue's language";
  if (programUnderTest().size() == 1) {  // Wine draws its console with sequences of its own.
    EXPECT_LT(bytes.find("\r\x1b[K", lastShown), mazeStart) << "not erased before the maze";
  }
}

// Takes a file's path; returns its first megabyte, or less: what a terminal's recording holds
// before a large maze's view.
std::string beginningOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(std::size_t{1} << 20U, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

TEST(Terminal, CtrlCWhileTheProgressLineShowsLeavesNoRemnantOfIt) {
  // With new files that have no names, and with those that have names to remove as the program
  // ends (which AddressSanitizer's place keeps from being made so).
  std::vector<std::pair<const char*, std::string>> makings = {{"unnamed", ""}};
  if (programUnderTest().size() == 1 && !underAddressSanitizer) {
    makings.emplace_back("named", std::string("LD_PRELOAD='") + NO_UNNAMED_FILES_LIBRARY + "' ");
  }
  for (const auto& [what, environment] : makings) {
    SCOPED_TRACE(what);
    // A busy machine may draw the line and take it away before it is seen: a pass whose line
    // was not seen tells nothing, and another is made.
    bool interrupted = false;
    std::string seen;
    for (int attempt = 0; attempt < 3 && !interrupted; ++attempt) {
      TempDir dir;
      // It starts once what it writes is recorded.
      Terminal terminal(dir.path(), "(until [ -e go ]; do sleep 0.05; done; " + environment +
                                        "exec " + commandLine() + ")");
      ASSERT_TRUE(terminal.started());
      terminal.record(dir.path() + "/bytes");
      writeFile(dir.path() + "/go", "");
      terminal.waitFor([](const auto& l) { return contains(l, widthPrompt); });
      terminal.type("12001 12001");
      // Ctrl-C once the line is in the bytes written, until the maze follows it.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      std::string bytes = beginningOf(dir.path() + "/bytes");
      while (bytes.find('%') == std::string::npos && bytes.find(wallGlyph) == std::string::npos &&
             !terminal.ended() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        bytes = beginningOf(dir.path() + "/bytes");
      }
      if (bytes.find('%') == std::string::npos || bytes.find(wallGlyph) != std::string::npos) {
        seen = bytes.substr(0, 400);
        continue;
      }
      interrupted = true;
      terminal.interrupt();
      terminal.exitStatus();
      const auto lines = terminal.waitFor([](const auto& l) { return contains(l, "EXIT:"); });
      EXPECT_FALSE(contains(lines, "%")) << lines.back();
    }
    EXPECT_TRUE(interrupted) << "no progress line seen before the maze in three passes; "
                             << "the last recorded: " << seen;
  }
}

TEST(Terminal, CtrlCIgnoredAsByABackgroundJobIsIgnoredWhileTheProgressLineShows) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "what is ignored and how is the build machine's";
  }
  TempDir dir;
  // As a shell starts a job in the background, with SIGINT ignored, which the program keeps,
  // also while its new files have names to remove (which AddressSanitizer's place keeps from
  // being made so).
  const std::string named =
      underAddressSanitizer ? "" : std::string("LD_PRELOAD='") + NO_UNNAMED_FILES_LIBRARY + "' ";
  // It starts once what it writes is recorded, which a busy machine may take a while to begin.
  Terminal terminal(dir.path(), "(trap '' INT; until [ -e go ]; do sleep 0.05; done; " + named +
                                    "exec " + commandLine() + " -q 12001 12001)");
  ASSERT_TRUE(terminal.started());
  terminal.record(dir.path() + "/bytes");
  writeFile(dir.path() + "/go", "");
  // Once the line is in the bytes written, which a busy machine's screen may show too briefly
  // for a look at it to see, Ctrl-C a few times while the pass goes on; then its end, however
  // long a busy machine or a sanitizer makes it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  const auto shown = [&] { return readFile(dir.path() + "/bytes").find('%') != std::string::npos; };
  while (!shown() && !terminal.ended() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (int presses = 0; presses < 3 && !terminal.ended(); ++presses) {
    terminal.interrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  while (!terminal.ended() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(terminal.exitStatus(), 0);
  // The recording may come some way behind the terminal.
  for (int waited = 0; waited < 200 && !shown(); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(readFile(dir.path() + "/bytes").find('%'), std::string::npos) << "no progress line";
  EXPECT_EQ(readFile(dir.path() + "/Ans.txt").size(),
            std::size_t{12001} * (std::size_t{2} * 12001 + programLineEnd().size()));
}

TEST(Terminal, QuietShowsTheDialogueWithoutTheMaze) {
  TempDir dir;
  Terminal terminal(dir.path(), commandLine() + " -q");
  ASSERT_TRUE(terminal.started());
  terminal.waitFor([](const auto& l) { return contains(l, widthPrompt); });
  terminal.type("9 7");
  const auto lines = terminal.waitFor([](const auto& l) { return endsWith(l, repeatLines); });
  EXPECT_EQ(lines, (std::vector<std::string>{widthPrompt + "9 7", heightPrompt + "9,7",
                                             repeatLines[0], repeatLines[1]}));
  EXPECT_TRUE(holdsOneMaze(readFile(dir.path() + "/Ans.txt"), 9, 7));
  terminal.type("0");
  terminal.type("0");
  EXPECT_EQ(terminal.exitStatus(), 0);
}

TEST(Terminal, ADumbTerminalGetsNoEscapeSequence) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "wine draws its console with escape sequences of its own";
  }
  TempDir dir;
  for (const bool dumb : {true, false}) {
    SCOPED_TRACE(dumb ? "TERM=dumb" : "TERM as tmux sets it");
    const std::string bytes = dir.path() + (dumb ? "/dumb" : "/live");
    Terminal terminal(dir.path(), (dumb ? "TERM=dumb " : "") + commandLine());
    ASSERT_TRUE(terminal.started());
    terminal.record(bytes);
    terminal.waitFor([](const auto& l) { return contains(l, widthPrompt); });
    // A repeat clears, and so does a start over; a long pass shows its progress.
    terminal.type("7 7");
    terminal.waitFor([](const auto& l) { return endsWith(l, repeatLines); });
    terminal.type("1");
    terminal.waitFor([](const auto& l) { return endsWith(l, repeatLines); });
    terminal.type("0");
    terminal.waitFor([](const auto& l) { return endsWith(l, startOverLines); });
    terminal.type("1");
    terminal.type("8001 8001");
    // Once its maze begins, its progress would have been shown: a line of it fills the width,
    // where the 7 x 7 mazes' take 14 columns.
    terminal.waitFor([](const auto& l) {
      return std::any_of(l.begin(), l.end(), [](const std::string& line) {
        return line.size() > 30 * wallGlyph.size() && line.find(wallGlyph) != std::string::npos;
      });
    });
    terminal.interrupt();
    terminal.exitStatus();
    EXPECT_EQ(readFile(bytes).find('\x1b') == std::string::npos, dumb);
  }
}

TEST(Terminal, WindowsTerminalGetsWallsDrawnWideOnCodePage932) {
  if (programUnderTest().size() == 1) {
    GTEST_SKIP() << "the Windows build's, under wine";
  }
  for (const bool windowsTerminal : {true, false}) {
    SCOPED_TRACE(windowsTerminal ? "WT_SESSION set" : "the classic console");
    TempDir dir;
    // Wine takes code page 932 from a Japanese locale.
    Terminal terminal(dir.path(), "env -u LC_ALL LOCPATH='" + japaneseLocales() +
                                      "' LANG=ja_JP.UTF-8 " +
                                      (windowsTerminal ? "WT_SESSION=1 " : "") + commandLine());
    ASSERT_TRUE(terminal.started());
    terminal.waitFor([](const auto& l) { return contains(l, widthPrompt); });
    terminal.type("7 7");
    const auto lines = terminal.waitFor([](const auto& l) { return endsWith(l, repeatLines); });
    const std::string wall = windowsTerminal ? wallGlyph : "■";
    EXPECT_EQ(mazeAbove(lines, 7).substr(0, wall.size()), wall);
    EXPECT_EQ(consoleViewOf(readFile("Ans.txt")).substr(0, wallGlyph.size()), wallGlyph)
        << "the file is code page 932 either way";
  }
}

TEST(Terminal, TheWindowsConsoleKeepsItsModeThroughAClear) {
  if (programUnderTest().size() == 1) {
    GTEST_SKIP() << "the Windows build's, under wine";
  }
  // Built beside the program, in the Windows build's tests.
  const std::filesystem::path program = programUnderTest()[1];
  const std::string probe = (program.parent_path() / "tests" / "console_mode_probe.exe").string();
  ASSERT_TRUE(std::filesystem::exists(probe)) << probe;
  TempDir dir;
  Terminal terminal(dir.path(), "wine '" + probe + "' modes");
  ASSERT_TRUE(terminal.started());
  ASSERT_EQ(terminal.exitStatus(), 0) << "the probe runs in a console";
  std::istringstream modes(readFile("modes"));
  std::string before;
  std::string after;
  modes >> before >> after;
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(after, before);
}

}  // namespace

namespace {

// What a program wrote to its terminal, byte for byte, and when each piece came.
struct TerminalBytes {
  std::string bytes;
  std::vector<std::pair<std::size_t, double>> arrivals;  // Where a piece starts, and its second.
};

// Takes the program's arguments, its input and a folder; runs it there on a pseudo-terminal of
// its own, TERM=xterm and without echo, and returns all it wrote to the terminal.
TerminalBytes onPseudoTerminal(const std::vector<std::string>& arguments, const std::string& input,
                               const std::string& folder) {
  TerminalBytes written;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master == -1 || grantpt(master) != 0 || unlockpt(master) != 0) {
    return written;
  }
  const std::string slave = ptsname(master);
  // Without echo from the start, so that the input typed ahead does not show.
  const int held = open(slave.c_str(), O_RDWR | O_NOCTTY);
  termios modes{};
  tcgetattr(held, &modes);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(held, TCSANOW, &modes);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int terminal = open(slave.c_str(), O_RDWR);
    close(held);
    dup2(terminal, 0);
    dup2(terminal, 1);
    dup2(terminal, 2);
    close(master);
    if (chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    setenv("TERM", "xterm", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    alarm(60);  // Ends a run that would otherwise never end.
    std::vector<std::string> command = programUnderTest();
    command.insert(command.end(), arguments.begin(), arguments.end());
    execute(command);
  }
  close(held);
  // Typed ahead: the terminal keeps it until the program reads it.
  if (write(master, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    ADD_FAILURE() << "the input could not be typed";
  }
  char block[65536];
  // Until the program has gone and the terminal with it.
  for (ssize_t got = 0; (got = read(master, block, sizeof block)) > 0;) {
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start;
    written.arrivals.emplace_back(written.bytes.size(), since.count());
    written.bytes.append(block, static_cast<std::size_t>(got));
  }
  close(master);
  exitStatusOf(child);
  return written;
}

TEST(Terminal, TheProgressLineComesLateSeldomInItsStagesOrderAndGoesBeforeWhatFollows) {
  if (programUnderTest().size() > 1) {
    GTEST_SKIP() << "wine's console is not a pseudo-terminal's byte stream";
  }
  const std::string carving = "\r迷路を作成中";
  const std::string files = "\rファイルに書き込み中";
  const std::string erase = "\r\x1b[K";
  struct Case {
    const char* what;
    std::string input;
    bool unopenable;
    std::string after;  // What follows the pass, which the line is erased before: a line of it.
  };
  const Case cases[] = {
      {"a short pass", "7 7\n0\n0\n", false, repeatQuestion.substr(0, repeatQuestion.find('\n'))},
      {"a long pass", "15001 15001\n0\n0\n", false,
       repeatQuestion.substr(0, repeatQuestion.find('\n'))},
      {"a long pass whose files cannot be opened", "15001 15001\n0\n0\n", true, "Can not Open "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.unopenable) {
      ASSERT_TRUE(std::filesystem::create_directory("Ans.txt"));
    }
    const TerminalBytes written = onPseudoTerminal({"-q"}, c.input, dir.path());
    const std::string& bytes = written.bytes;
    const std::size_t follows = bytes.find(c.after);
    ASSERT_NE(follows, std::string::npos) << bytes.substr(0, 400);
    std::vector<std::size_t> draws;
    for (const std::string& stage : {carving, files}) {
      for (std::size_t at = bytes.find(stage); at != std::string::npos;
           at = bytes.find(stage, at + 1)) {
        draws.push_back(at);
      }
    }
    std::sort(draws.begin(), draws.end());
    if (c.input[0] == '7') {
      EXPECT_TRUE(draws.empty()) << "a pass shorter than the line's delay draws it";
      continue;
    }
    ASSERT_FALSE(draws.empty());
    // The stages in their order, the carving, then the files; never back.
    bool filesBegun = false;
    for (const std::size_t at : draws) {
      const bool isFiles = bytes.compare(at, files.size(), files) == 0;
      EXPECT_TRUE(isFiles || bytes.compare(at, carving.size(), carving) == 0);
      EXPECT_FALSE(filesBegun && !isFiles) << "the carving after the files";
      filesBegun = filesBegun || isFiles;
    }
    // At most four draws a second of the run, which on a busy machine only lasts longer than
    // the bytes show when they are read late; and the line erased after the last draw and
    // before what follows.
    const double run = written.arrivals.back().second;
    EXPECT_LE(static_cast<double>(draws.size()), run * 4 + 2);
    const std::size_t erased = bytes.find(erase, draws.back() + 1);
    EXPECT_LT(erased, follows);
    EXPECT_LT(draws.back(), follows) << "drawn again after";
  }
}

}  // namespace
