/*
 * Runs the maze program in a child process under conditions a test chooses, and turns its output
 * into text the tests can compare. A run writes the input to a file, forks, arranges streams,
 * mounts, limits, user and environment in the child, and then replaces the child with the program,
 * while the parent drains two pipes, collects the exit and normalises line ends. The same code
 * serves a native binary and a Windows one under wine; the command chosen decides which line end
 * is expected. Further helpers check the error stream piece by piece and translate the maze file
 * into the glyphs shown on the console.
 */
#include "run_maze.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "expected_texts.h"
#include "test_support.h"

// Builds each locale only where its LC_CTYPE file is absent, so later runs reuse the folder beside
// the binary. The returned folder is what LOCPATH gets in the child.
std::string japaneseLocales() {
  std::string path = std::filesystem::path(MAZE_BINARY).parent_path() / "test-locales";
  for (const auto& [charmap, name] :
       {std::pair{"SHIFT_JIS", "ja_JP.SJIS"}, std::pair{"UTF-8", "ja_JP.UTF-8"}}) {
    const std::string locale = joined({path, "/", name});
    if (std::filesystem::exists(locale + "/LC_CTYPE")) {
      continue;
    }
    std::filesystem::create_directories(path);
    // -c: Shift_JIS is not ASCII-compatible at 0x5C and 0x7E, which localedef warns of.
    const std::string command = joined({"localedef -c -i ja_JP -f ", charmap, " '", locale, "'"});
    // Apart from -1, the exit status is not consulted: whether LC_CTYPE exists decides, so a
    // localedef that warns but still writes its output passes.
    if (std::system(joined({command, " >/dev/null 2>&1"}).c_str()) == -1 ||
        !std::filesystem::exists(locale + "/LC_CTYPE")) {
      ADD_FAILURE() << "could not make the locale: " << command;
    }
  }
  return path;
}

// Takes the words by value because execvp wants writable char pointers; the extra element stays
// null and ends the list. execvp returns only on failure, and _exit then leaves without flushing
// stdio buffers or running exit handlers inherited from the test process.
void execute(std::vector<std::string> command) {
  std::vector<char*> argv(command.size() + 1, nullptr);
  std::transform(command.begin(), command.end(), argv.begin(),
                 [](std::string& word) { return word.data(); });
  execvp(argv[0], argv.data());
  _exit(127);
}

// Gives -1 both when the wait fails and when a signal ended the child, so a caller cannot tell
// those two apart.
int exitStatusOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string withNewlines(const std::string& programBytes) {
  return withNewlines(programBytes, programLineEnd());
}

// Turns each line end into a single line feed. With "\r\n", the bytes "a\r\nb" match at 1, the
// index moves to 2 and the loop steps on to 3, giving "a\nb". A line feed without its carriage
// return is a test failure but stays in the result; a lone carriage return is kept without
// complaint.
std::string withNewlines(const std::string& programBytes, const std::string& lineEnd) {
  if (lineEnd == "\n") {
    return programBytes;
  }
  std::string converted;
  for (std::size_t at = 0; at < programBytes.size(); ++at) {
    if (programBytes.compare(at, lineEnd.size(), lineEnd) == 0) {
      converted += '\n';
      at += lineEnd.size() - 1;
      continue;
    }
    if (programBytes[at] == '\n') {
      ADD_FAILURE() << "a bare line feed at byte " << at << " of \"" << programBytes.substr(0, 80)
                    << "\"";
    }
    converted += programBytes[at];
  }
  return converted;
}

namespace {

// The folder the tests were started in, read before any test moves into a folder of its own.
const std::filesystem::path startFolder = std::filesystem::current_path();

}  // namespace

// Two words mean wine and one means the native binary; SuitePreconditions and lineEndOf rely on
// that. The path is joined to the start folder because the child changes folder before it executes
// the command.
std::vector<std::string> programUnderTest() {
  const char* windowsProgram = std::getenv("MAZE_WINDOWS_PROGRAM");
  if (windowsProgram != nullptr && *windowsProgram != '\0') {
    // A relative name, as typed where the tests were started.
    return {"wine", (startFolder / windowsProgram).string()};
  }
  return {MAZE_BINARY};
}

namespace {

// The free disk space the end-to-end tests need where their folders are made: their largest
// runs write a few hundred megabytes beside old files of as many.
constexpr std::uintmax_t suiteDiskBytes = std::uintmax_t{2} << 30U;

// What the end-to-end tests take for granted of the machine, checked once before any runs: the
// suite's own wine prefix for maze.exe, made and ready, and free disk space. Where either is
// missing, every test says "skipped" and why, rather than failing on the machine's state.
class SuitePreconditions : public testing::Environment {
 public:
  void SetUp() override {
    if (programUnderTest().size() > 1) {
      const char* prefix = std::getenv("WINEPREFIX");
      if (prefix == nullptr || *prefix == '\0' ||
          !std::filesystem::exists(std::filesystem::path(prefix) / "system.reg")) {
        GTEST_SKIP() << "maze.exe needs a wine prefix of the suite's own, made and ready, named "
                        "by WINEPREFIX (.ci/setup makes one): else wine makes one in the middle "
                        "of a test and writes its own lines into the program's output";
      }
    }
    std::error_code error;
    const std::filesystem::space_info space =
        std::filesystem::space(std::filesystem::temp_directory_path(), error);
    // If the free space cannot be read, the tests go ahead rather than being skipped.
    if (!error && space.available < suiteDiskBytes) {
      GTEST_SKIP() << "the tests need " << (suiteDiskBytes >> 20U) << " MiB free in "
                   << std::filesystem::temp_directory_path() << ", which has "
                   << (space.available >> 20U) << " MiB";
    }
  }
};

// Initialising this pointer registers the environment before main runs. GoogleTest owns the object
// from then on, so nothing here may delete it.
testing::Environment* const preconditions =
    testing::AddGlobalTestEnvironment(new SuitePreconditions);  // NOLINT(cert-err58-cpp)

}  // namespace

// Worked out at the first call and kept, so a later change of MAZE_WINDOWS_PROGRAM does not alter
// it.
const std::string& programLineEnd() {
  static const std::string lineEnd = lineEndOf(programUnderTest());
  return lineEnd;
}

std::string lineEndOf(const std::vector<std::string>& command) {
  return command.size() > 1 && command.front() == "wine" ? "\r\n" : "\n";
}

namespace {

// Takes the two pipes' read ends and where the error stream's reader quits; reads both until
// the program closes them, into the run.
void readOutputs(int out, int err, std::size_t errorReaderQuitsAfter, MazeRun& run) {
  std::string* const texts[2] = {&run.out, &run.err};
  // Both pipes are polled together: reading one to its end first could leave the program blocked
  // on the other once that one is full. A descriptor of -1 is ignored by poll and marks a finished
  // stream.
  pollfd ends[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  while (ends[0].fd != -1 || ends[1].fd != -1) {
    if (poll(ends, 2, -1) == -1) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN, since a closed pipe may report only a hang-up;
      // the read then returns 0 and ends that stream.
      if (ends[i].fd == -1 || ends[i].revents == 0) {
        continue;
      }
      char block[65536];
      const ssize_t got = read(ends[i].fd, block, sizeof block);
      if (got > 0) {
        texts[i]->append(block, static_cast<std::size_t>(got));
      }
      // Applies to the error stream alone, and 0 means reading to the end. The size is tested
      // after a whole block is appended, so the text may run past the limit.
      const bool quits =
          i == 1 && errorReaderQuitsAfter != 0 && texts[i]->size() >= errorReaderQuitsAfter;
      if (got <= 0 || quits) {
        close(ends[i].fd);
        ends[i].fd = -1;
      }
    }
  }
}

}  // namespace

MazeRun runMaze(const std::string& input, const std::string& directory,
                const Surroundings& surroundings) {
  return runMazeProgram(programUnderTest(), input, directory, surroundings);
}

// Exit codes 125 and 126 come from the child's own preparation: 125 when a mount or the change of
// user fails, 126 when the folder cannot be entered. The order of the steps in the child matters,
// as privileged ones must come before the user is changed.
MazeRun runMazeProgram(const std::vector<std::string>& program, const std::string& input,
                       const std::string& directory, const Surroundings& surroundings) {
  const std::string lineEnd = lineEndOf(program);
  // Both files lie beside the folder, not in it: for "x" they are "x.in" and "x.peak". The program
  // thus does not meet them in its working folder, and a file system mounted there does not hide
  // them.
  const std::string inputPath = directory + ".in";
  const std::string peakPath = directory + ".peak";
  writeFile(inputPath, input);
  const std::string locales = surroundings.japanese ? japaneseLocales() : "";
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    ADD_FAILURE() << "no pipes";
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    // Joined before the program starts, because membership carries over exec and so covers the
    // program from its first instruction.
    if (!surroundings.controlGroup.empty()) {
      writeFile(surroundings.controlGroup + "/cgroup.procs", std::to_string(getpid()));
    }
    const int in = open(inputPath.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // The originals must go once duplicated. A read end left open here would keep the program from
    // noticing that its reader has quit, and a spare write end would hold back the end of the
    // stream.
    for (const int fd : {in, outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
      close(fd);
    }
    // A mount namespace of its own, made private, keeps the mounts from spreading to the test
    // process. The empty tmpfs then covers /dev, and the null device with it.
    if (surroundings.noNullDevice &&
        (unshare(CLONE_NEWNS) != 0 ||
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0)) {
      _exit(125);
    }
    // The folder is bound onto itself so that it becomes a mount that can be made read-only alone.
    // That takes a second call, as the first bind ignores the read-only flag.
    const char* const locked = surroundings.readOnlyFolder.c_str();
    if (!surroundings.readOnlyFolder.empty() &&
        (unshare(CLONE_NEWNS) != 0 ||
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         mount(locked, locked, nullptr, MS_BIND, nullptr) != 0 ||
         mount(nullptr, locked, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)) {
      _exit(125);
    }
    // The size is in bytes, so 1048576 gives "size=1048576". The mount covers the folder, which is
    // why chdir comes later: entering earlier would leave the program in the folder underneath.
    const std::string size = "size=" + std::to_string(surroundings.fileSystemBytes);
    if (surroundings.fileSystemBytes != 0 &&
        (unshare(CLONE_NEWNS) != 0 ||
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         mount("tmpfs", directory.c_str(), "tmpfs", 0, size.c_str()) != 0)) {
      _exit(125);
    }
    if (surroundings.errorStreamClosed) {
      close(2);
    }
    // Opened before the change of user and folder, so a relative name counts from the test
    // process's folder. The file replaces the pipe, and run.err stays empty.
    if (!surroundings.errorStreamFile.empty()) {
      const int file =
          open(surroundings.errorStreamFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(file, 2);
      close(file);
    }
    // Zero leaves a limit as inherited. A value of 4096 sets both soft and hard limit to 4096;
    // with softLimitsOnly the hard one keeps its inherited value, so the program may raise its own
    // limit again. For RLIMIT_NOFILE the value counts descriptors, not bytes.
    for (const auto& [resource, bytes] : {std::pair{RLIMIT_AS, surroundings.addressSpaceLimit},
                                          std::pair{RLIMIT_FSIZE, surroundings.fileSizeLimit},
                                          std::pair{RLIMIT_STACK, surroundings.stackLimit},
                                          std::pair{RLIMIT_NOFILE, surroundings.openFilesLimit}}) {
      if (bytes != 0) {
        rlimit limit{bytes, bytes};
        if (surroundings.softLimitsOnly) {
          getrlimit(resource, &limit);
          limit.rlim_cur = bytes;
        }
        setrlimit(resource, &limit);
      }
    }
    // The user goes last: once setuid has given up root, the groups could no longer be changed.
    if (surroundings.user != 0 && (setgroups(0, nullptr) != 0 || setgid(surroundings.group) != 0 ||
                                   setuid(surroundings.user) != 0)) {
      _exit(125);
    }
    if (chdir(directory.c_str()) != 0) {
      _exit(126);
    }
    setenv("LC_ALL", "C.UTF-8", 1);
    if (surroundings.japanese) {
      setenv("LOCPATH", locales.c_str(), 1);
      // LC_ALL outranks LANG, so under wine it has to be removed before LANG can take effect.
      if (lineEnd == "\n") {
        setenv("LC_ALL", "ja_JP.SJIS", 1);
      } else {
        unsetenv("LC_ALL");
        setenv("LANG", "ja_JP.UTF-8", 1);
      }
    }
    // Applied after the locale settings, so a test's own value for LC_ALL or LANG wins.
    for (const auto& [name, value] : surroundings.environment) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    // A pending alarm survives exec, so a run that overstays is ended by SIGALRM, which shows in
    // run.signal; 0 sets no deadline.
    alarm(surroundings.deadlineSeconds);
    std::vector<std::string> command = program;
    command.insert(command.end(), surroundings.arguments.begin(), surroundings.arguments.end());
    // The command becomes the starter, the peak file, the program and then its arguments.
    if (surroundings.peakMemory) {
      command.insert(command.begin(), {PEAK_STARTER_BINARY, peakPath});
    }
    execute(command);
  }
  // While the parent held these write ends, readOutputs would never see the streams end.
  close(outPipe[1]);
  close(errPipe[1]);
  MazeRun run;
  readOutputs(outPipe[0], errPipe[0], surroundings.errorReaderQuitsAfter, run);
  int status = 0;
  // Waiting comes after reading, since a program blocked on a full pipe would never exit. A normal
  // exit leaves signal at 0; a death by signal sets status to -1.
  if (waitpid(child, &status, 0) == child) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  if (surroundings.peakMemory) {
    const std::string peak = readFile(peakPath);
    run.peakResidentBytes = peak == "<missing>" ? 0 : std::stoull(peak);
    unlink(peakPath.c_str());
  }
  run.out = withNewlines(run.out, lineEnd);
  if (surroundings.errorReaderQuitsAfter == 0) {
    run.err = withNewlines(run.err, lineEnd);  // A piece cut anywhere may end inside a line end.
  }
  unlink(inputPath.c_str());
  return run;
}

Expect text(const std::string& bytes) {
  return Expect{bytes, 0, 0};
}

// The nonzero width is what tells expectDialogue to read a maze here instead of comparing text.
Expect maze(int width, int height) {
  return Expect{"", width, height};
}

// Walks the error stream with one byte position through all pieces. A mismatch that loses the
// position ends the walk and returns the mazes completed so far; a wrong border cell is reported
// and the walk goes on.
std::vector<std::string> expectDialogue(const std::string& err, const std::vector<Expect>& pieces) {
  std::vector<std::string> mazes;
  std::size_t at = 0;
  for (const Expect& piece : pieces) {
    if (piece.width == 0) {
      if (err.compare(at, piece.text.size(), piece.text) != 0) {
        ADD_FAILURE() << "expected \"" << piece.text << "\" at byte " << at << ", found \""
                      << err.substr(at, piece.text.size() + 40) << "\"";
        return mazes;
      }
      at += piece.text.size();
      continue;
    }
    std::string view;
    for (int y = 0; y < piece.height; ++y) {
      for (int x = 0; x < piece.width; ++x) {
        const std::string glyph = err.substr(at, 3);
        const bool border = x == 0 || y == 0 || x == piece.width - 1 || y == piece.height - 1;
        // In a 5 by 5 maze the openings are cells 1,0 and 3,4.
        const bool opening = (x == 1 && y == 0) || (x == piece.width - 2 && y == piece.height - 1);
        if (glyph != wallGlyph && glyph != openGlyph && glyph != routeGlyph) {
          ADD_FAILURE() << "no maze glyph at byte " << at << ": \"" << err.substr(at, 40) << "\"";
          return mazes;
        }
        // Equal values are the two wrong cases: a wall where an opening belongs, or no wall on the
        // rest of the border.
        if (border && (glyph == wallGlyph) == opening) {
          ADD_FAILURE() << "border cell " << x << "," << y << " is " << glyph;
        }
        view += glyph;
        at += 3;
      }
      // Each glyph takes 3 bytes, so a row of width 5 must have its line feed 15 bytes after its
      // start.
      if (err.compare(at, 1, "\n") != 0) {
        ADD_FAILURE() << "maze line " << y << " does not end at byte " << at;
        return mazes;
      }
      view += '\n';
      ++at;
    }
    mazes.push_back(view);
  }
  EXPECT_EQ(at, err.size()) << "more follows: \"" << err.substr(at, 80) << "\"";
  return mazes;
}

// Reads the file as two-byte glyphs and line feeds, and yields the three-byte glyphs of the
// console, so the result compares directly with a view from expectDialogue. An unknown pair, or a
// single byte left at the end, becomes "?".
std::string consoleViewOf(const std::string& programBytes) {
  const std::string fileBytes = withNewlines(programBytes);
  std::string view;
  for (std::size_t i = 0; i < fileBytes.size();) {
    if (fileBytes[i] == '\n') {
      view += '\n';
      ++i;
      continue;
    }
    const std::string glyph = fileBytes.substr(i, 2);
    view += glyph == "\x81\xA1"   ? wallGlyph
            : glyph == "\x81\x40" ? openGlyph
            : glyph == "\x81\x45" ? routeGlyph
                                  : "?";
    i += 2;
  }
  return view;
}
