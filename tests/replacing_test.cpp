// A pass's files replace the last maze's only once all are whole: what a stop, a failed write,
// another run in the same folder and a small disk leave, end to end on the built program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "expected_texts.h"
#include "memory/pass_headroom.h"
#include "memory/pass_memory.h"
#include "output/maze_pdf.h"
#include "output/maze_picture.h"
#include "output/maze_png.h"
#include "run_maze.h"
#include "test_support.h"

namespace {

const std::string askSize = widthPrompt + heightPrompt;
const char* const pair[2] = {"Maze.txt", "Ans.txt"};

// Takes a folder; returns the names in it, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::transform(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator(),
                 std::back_inserter(names),
                 [](const auto& entry) { return entry.path().filename().string(); });
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the names in the current folder, sorted.
std::vector<std::string> folderNames() {
  return namesIn(".");
}

const std::vector<std::string> justThePair = {"Ans.txt", "Maze.txt"};

// Returns the bytes of Maze.txt and Ans.txt in the current folder.
std::vector<std::string> pairNow() {
  return {readFile(pair[0]), readFile(pair[1])};
}

// Takes the arguments; returns the pair that a run with them writes into a folder of its own.
std::vector<std::string> pairMadeBy(const std::vector<std::string>& arguments) {
  TempDir dir;
  Surroundings surroundings;
  surroundings.arguments = arguments;
  EXPECT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  return pairNow();
}

// Every file in a folder, by name in order, and the bytes of each.
struct FolderFiles {
  std::vector<std::string> names;
  std::vector<std::string> bytes;
};

// Takes the arguments; returns the files that a run with them leaves in a folder of its own.
FolderFiles folderMadeBy(const std::vector<std::string>& arguments) {
  TempDir dir;
  Surroundings surroundings;
  surroundings.arguments = arguments;
  EXPECT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  FolderFiles files{folderNames(), {}};
  std::transform(files.names.begin(), files.names.end(), std::back_inserter(files.bytes), readFile);
  return files;
}

// Writes an earlier maze's pair into the current folder and returns it.
std::vector<std::string> writeEarlierPair() {
  writeFile(pair[0], "an earlier Maze.txt\n");
  writeFile(pair[1], "an earlier Ans.txt\n");
  return pairNow();
}

// Every signal that ends the program unless it is handled, and the one that cannot be.
const int stoppingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGKILL};

// Takes the arguments, the surroundings' environment, what to wait for while the program runs,
// the signal to stop it with and the stack limit (0 for the usual one); runs it in the current
// folder, its streams on /dev/null, and stops it. Returns whether it ended as a stopped program
// must: by that signal, or done before it came, with status 0.
bool runAndStop(const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& environment,
                const std::function<void()>& waitForTheMoment, int signal,
                std::uint64_t stackLimit = 0) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 2);
    // A test runner may have Ctrl-C ignored, or a closed terminal (nohup), which its children
    // inherit.
    for (const int ending : stoppingSignals) {
      if (ending != SIGKILL) {
        std::signal(ending, SIG_DFL);
      }
    }
    // Ctrl-\ dumps a core, which is no file of the program's.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (stackLimit != 0) {
      const rlimit stack{stackLimit, stackLimit};
      setrlimit(RLIMIT_STACK, &stack);
    }
    for (const auto& [name, value] : environment) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::string> command = programUnderTest();
    command.insert(command.end(), arguments.begin(), arguments.end());
    execute(command);
  }
  waitForTheMoment();
  kill(child, signal);
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    return false;
  }
  return (WIFSIGNALED(status) && WTERMSIG(status) == signal) ||
         (WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// As above, stopping the program a while after it starts.
bool runAndStop(const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& environment,
                std::chrono::milliseconds after, int signal, std::uint64_t stackLimit = 0) {
  return runAndStop(
      arguments, environment, [after] { std::this_thread::sleep_for(after); }, signal, stackLimit);
}

bool onLinux() {
  return programUnderTest().size() == 1;
}

// The ways new files are made: with no name, and, where the file system cannot do that, under
// temporary names.
struct Making {
  const char* what;
  std::vector<std::pair<std::string, std::string>> environment;
  // The stack limit, 0 for the usual one: one too small for the program's first thread (ulimit
  // -s 16) has it run on a thread of its own.
  std::uint64_t stackLimit = 0;
};

std::vector<Making> makings() {
  return {{"unnamed", {}}, {"named", {{"LD_PRELOAD", NO_UNNAMED_FILES_LIBRARY}}}};
}

// The renames of a slow file system, 20 ms each, where a signal sent at any moment of a pass's
// end finds them going on: on the usual stack, and on a stack too small for the program's first
// thread (20 KiB: at 16 the loader, loading one library more, fails now and then before main).
std::vector<Making> slowMakings() {
  return {{"slow renames", {{"LD_PRELOAD", SLOW_RENAMES_LIBRARY}}},
          {"slow renames, ulimit -s 20", {{"LD_PRELOAD", SLOW_RENAMES_LIBRARY}}, 20 << 10}};
}

// A file system of its own, an image made by a mkfs and mounted on a folder for as long as it
// lives; where it cannot be made (no root, no loop devices, no such mkfs), `mounted` is false.
class DiskFolder {
 public:
  // Takes where the image and the folder go, its size and the command that makes a file system
  // on it, to which the image's path is added.
  DiskFolder(const std::string& image, const std::string& folder, unsigned kib,
             const std::string& mkfs)
      : folder_(folder) {
    std::filesystem::create_directory(folder);
    // In a mount namespace of the test process's own, which the programs it runs share and which
    // takes the mounts with it however the process ends, a crash too.
    static const bool ownMounts = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                                  mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    static_cast<void>(ownMounts);
    const std::string make = "truncate -s " + std::to_string(kib) + "K " + image + " && " + mkfs +
                             " " + image + " >/dev/null 2>&1 && mount -o loop " + image + " " +
                             folder + " 2>/dev/null";
    mounted_ = geteuid() == 0 && std::system(make.c_str()) == 0;
  }
  ~DiskFolder() {
    if (mounted_) {
      umount2(folder_.c_str(), MNT_DETACH);
    }
  }
  DiskFolder(const DiskFolder&) = delete;
  DiskFolder& operator=(const DiskFolder&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// Takes its block and how many inodes it has (0 for mkfs's choice); returns the command that
// makes such an ext4.
std::string ext4(unsigned block, unsigned inodes = 0) {
  return "mkfs.ext4 -q -F -b " + std::to_string(block) +
         (inodes == 0 ? "" : " -N " + std::to_string(inodes));
}

// Takes the arguments, the ways of making the files, the signals and how long to let each run go
// at the most, and by what steps; stops a run each way, with each signal after each delay, in a
// folder with an earlier pair. Checks that every run ended as a stopped one must and left the
// earlier pair or its own whole, and no other file: what a kill leaves, the next run clears.
void expectEveryStopLeavesOnePair(const std::vector<std::string>& arguments,
                                  const std::vector<Making>& ways, const std::vector<int>& signals,
                                  int longest, int step) {
  const std::vector<std::string> whole = pairMadeBy(arguments);
  for (const Making& making : ways) {
    for (const int signal : signals) {
      for (int delay = 0; delay <= longest; delay += step) {
        SCOPED_TRACE(std::string(making.what) + ", signal " + std::to_string(signal) + " after " +
                     std::to_string(delay) + " ms");
        TempDir dir;
        const std::vector<std::string> old = writeEarlierPair();
        EXPECT_TRUE(runAndStop(arguments, making.environment, std::chrono::milliseconds(delay),
                               signal, making.stackLimit))
            << "not ended by the signal";
        const std::vector<std::string> left = pairNow();
        EXPECT_TRUE(left == old || left == whole)
            << left[0].size() << " and " << left[1].size() << " bytes: not one maze's pair";
        if (signal == SIGKILL) {
          Surroundings next;
          next.environment = making.environment;
          next.arguments = {"-q", "7", "7"};
          EXPECT_EQ(runMaze("", dir.path(), next).status, 0);
        }
        EXPECT_EQ(folderNames(), justThePair);
      }
    }
  }
}

TEST(Replacing, AStopAnywhereLeavesOneMazesWholePairAndNothingElse) {
  if (!onLinux() || underAddressSanitizer) {
    GTEST_SKIP() << "the signals and a library loaded first are the build machine's";
  }
  // 2001 x 2001: 8 MB a file, a tenth of a second or so, carving and writing alike.
  expectEveryStopLeavesOnePair({"-q", "--seed", "2", "2001", "2001"}, makings(),
                               {std::begin(stoppingSignals), std::end(stoppingSignals)}, 150, 15);
}

TEST(Replacing, AStopWhileTheNamesChangeWaitsForThemAll) {
  if (!onLinux() || underAddressSanitizer) {
    GTEST_SKIP() << "the signals and a library loaded first are the build machine's";
  }
  // 1001 x 1001 is written in some milliseconds; its renames then take 40 more, or 20 with the
  // old files left under the names, where a stop must wait for both.
  expectEveryStopLeavesOnePair({"-q", "--seed", "2", "1001", "1001"}, slowMakings(),
                               {SIGHUP, SIGINT, SIGQUIT, SIGTERM}, 60, 4);
}

TEST(Replacing, AFileSystemThatCannotExchangeNamesIsAskedOnce) {
  if (!onLinux() || underAddressSanitizer) {
    GTEST_SKIP() << "a library loaded first is the build machine's, and AddressSanitizer's place";
  }
  // Three sheets with their pictures, each file with an old one in its place: twelve renames.
  const std::vector<std::string> arguments = {"-q",      "--svg", "--seed", "3",
                                              "--count", "3",     "21",     "15"};
  const FolderFiles made = folderMadeBy(arguments);
  const std::vector<std::string>& names = made.names;
  const std::vector<std::string>& whole = made.bytes;
  TempDir dir;
  for (const std::string& name : names) {
    writeFile(name, "an earlier " + name);
  }
  Surroundings surroundings;
  surroundings.arguments = arguments;
  surroundings.environment = {{"LD_PRELOAD", SLOW_RENAMES_LIBRARY},
                              {"MAZE_NO_EXCHANGE", dir.path() + ".asked"}};
  EXPECT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  const std::string asked = readFile(dir.path() + ".asked");
  std::filesystem::remove(dir.path() + ".asked");
  EXPECT_EQ(std::count(asked.begin(), asked.end(), '\n'), 1) << asked;
  EXPECT_EQ(folderNames(), names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(readFile(names[i]), whole[i]) << names[i];
  }
}

TEST(Replacing, ARenameRefusedAfterOthersPutsThemBack) {
  if (!onLinux() || underAddressSanitizer) {
    GTEST_SKIP() << "a library loaded first is the build machine's, and AddressSanitizer's place";
  }
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* failing;  // The rename that fails, from 1.
    const char* file;
  };
  const Case cases[] = {
      {"the second of two", {"-q", "21", "15"}, "2", "Ans.txt"},
      {"the last of four", {"-q", "--svg", "21", "15"}, "4", "Ans.svg"},
  };
  for (const Case& c : cases) {
    for (const Making& making : makings()) {
      SCOPED_TRACE(std::string(c.what) + ", " + making.what);
      TempDir dir;
      for (const char* name : {"Maze.txt", "Ans.txt", "Maze.svg", "Ans.svg"}) {
        writeFile(name, std::string("an earlier ") + name);
      }
      Surroundings surroundings;
      surroundings.arguments = c.arguments;
      surroundings.environment = making.environment;
      const std::string slow = SLOW_RENAMES_LIBRARY;
      if (surroundings.environment.empty()) {
        surroundings.environment.emplace_back("LD_PRELOAD", slow);
      } else {
        surroundings.environment.front().second += " " + slow;
      }
      surroundings.environment.emplace_back("MAZE_FAILING_RENAME", c.failing);
      const MazeRun run = runMaze("", dir.path(), surroundings);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, std::string("maze: cannot write '") + c.file + "': Input/output error\n");
      for (const char* name : {"Maze.txt", "Ans.txt", "Maze.svg", "Ans.svg"}) {
        EXPECT_EQ(readFile(name), std::string("an earlier ") + name) << name;
      }
      EXPECT_EQ(folderNames(),
                (std::vector<std::string>{"Ans.svg", "Ans.txt", "Maze.svg", "Maze.txt"}));
    }
  }
}

TEST(Replacing, AFileTheSystemKeepsAsItIsOrAnotherIsMountedOnIsNeverHalfReplaced) {
  if (!onLinux() || geteuid() != 0) {
    GTEST_SKIP() << "chattr and mount take root, on the build machine";
  }
  TempDir dir;
  const DiskFolder disk(dir.path() + "/image", dir.path() + "/disk", 4 * 1024, ext4(1024));
  if (!disk.mounted()) {
    GTEST_SKIP() << "no ext4 can be mounted here (it takes root and loop devices)";
  }
  // Append-only or immutable: neither replaced nor emptied, so neither file changes.
  for (const char* attribute : {"+a", "+i"}) {
    for (const char* kept : pair) {
      SCOPED_TRACE(std::string(kept) + " " + attribute);
      writeFile("disk/Maze.txt", "an earlier Maze.txt\n");
      writeFile("disk/Ans.txt", "an earlier Ans.txt\n");
      const std::string path = std::string("disk/") + kept;
      ASSERT_EQ(std::system(("chattr " + std::string(attribute) + " " + path).c_str()), 0);
      Surroundings surroundings;
      surroundings.arguments = {"-q", "-C", "disk", "21", "15"};
      MazeRun run = runMaze("", dir.path(), surroundings);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "maze: cannot open '" + path + "': Operation not permitted\n");
      surroundings.arguments = {"-C", "disk"};
      run = runMaze("21 15\n0\n0\n", dir.path(), surroundings);
      expectDialogue(run.err, {text(askSize + "21,15\n"), text("Can not Open \n"),
                               text(repeatQuestion), text(startOverQuestion)});
      EXPECT_EQ(std::system(("chattr -a -i " + path).c_str()), 0);
      EXPECT_EQ(readFile("disk/Maze.txt"), "an earlier Maze.txt\n");
      EXPECT_EQ(readFile("disk/Ans.txt"), "an earlier Ans.txt\n");
      EXPECT_EQ(namesIn("disk"), (std::vector<std::string>{"Ans.txt", "Maze.txt", "lost+found"}));
    }
  }
  // Another file mounted on Ans.txt: written through, as a link is.
  writeFile("elsewhere", "an earlier maze elsewhere\n");
  ASSERT_EQ(mount("elsewhere", "disk/Ans.txt", nullptr, MS_BIND, nullptr), 0);
  Surroundings surroundings;
  surroundings.arguments = {"-q", "--seed", "5", "-C", "disk", "21", "15"};
  const MazeRun run = runMaze("", dir.path(), surroundings);
  const std::string through = readFile("elsewhere");
  umount2("disk/Ans.txt", MNT_DETACH);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> whole = pairMadeBy({"-q", "--seed", "5", "21", "15"});
  EXPECT_EQ(readFile(dir.path() + "/disk/Maze.txt"), whole[0]);
  EXPECT_EQ(through, whole[1]);
}

TEST(Replacing, AFileWrittenInPlaceKeepsItsTextWhileTheMazeIsCarved) {
  if (!onLinux()) {
    GTEST_SKIP() << "hard links and signals of the build machine";
  }
  // A file with another name cannot be replaced: it is written over, but only once the maze
  // is carved. 10001 x 10001 takes a few tenths of a second to carve.
  for (const int delay : {30, 60, 120}) {
    SCOPED_TRACE(delay);
    TempDir dir;
    const std::vector<std::string> old = writeEarlierPair();
    ASSERT_EQ(link(pair[0], "another name"), 0);
    EXPECT_TRUE(
        runAndStop({"-q", "10001", "10001"}, {}, std::chrono::milliseconds(delay), SIGTERM));
    EXPECT_EQ(pairNow(), old);
  }
}

TEST(Replacing, AStopInARunOfSheetsLeavesEachFileOldOrNewWholeAndNothingElse) {
  if (!onLinux() || underAddressSanitizer) {
    GTEST_SKIP() << "the signals and a library loaded first are the build machine's";
  }
  // Four sheets of 1001 x 1001, their pictures and the run's PDFs: some tenths of a second.
  const std::vector<std::string> arguments = {"-q",      "--svg", "--pdf", "--seed", "2",
                                              "--count", "4",     "1001",  "1001"};
  const FolderFiles made = folderMadeBy(arguments);
  const std::vector<std::string>& names = made.names;
  const std::vector<std::string>& whole = made.bytes;
  ASSERT_EQ(names.size(), 4U * 4 + 2);
  for (const Making& making : makings()) {
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
      for (int delay = 0; delay <= 400; delay += 50) {
        SCOPED_TRACE(std::string(making.what) + ", signal " + std::to_string(signal) + " after " +
                     std::to_string(delay) + " ms");
        TempDir dir;
        writeFile("Maze.pdf", "an earlier Maze.pdf");
        writeFile("Ans.pdf", "an earlier Ans.pdf");
        EXPECT_TRUE(runAndStop(arguments, making.environment, std::chrono::milliseconds(delay),
                               signal, making.stackLimit))
            << "not ended by the signal";
        for (const std::string& name : folderNames()) {
          const auto at = std::find(names.begin(), names.end(), name);
          ASSERT_NE(at, names.end()) << "left behind: " << name;
          const std::string bytes = readFile(name);
          EXPECT_TRUE(bytes == whole[static_cast<std::size_t>(at - names.begin())] ||
                      bytes == "an earlier " + name)
              << name << ": " << bytes.size() << " bytes, neither old nor new";
        }
      }
    }
  }
}

TEST(Replacing, AFailedWriteKeepsTheOldPairAndLeavesNoNewFile) {
  if (!onLinux() || underAddressSanitizer) {
    GTEST_SKIP() << "limits and a library loaded first are the build machine's";
  }
  struct Case {
    const char* what;
    Surroundings surroundings;
    const char* error;  // What the one-maze mode names.
  };
  Surroundings limited;
  limited.fileSizeLimit = std::uint64_t{100} * 1024;  // A file of 301 x 301 takes 181 KB.
  Surroundings closing;
  closing.environment = {{"LD_PRELOAD", FAILING_CLOSE_LIBRARY}};
  Surroundings filling;
  // The first write of all is Maze.txt's first band.
  filling.environment = {{"LD_PRELOAD", FLAKY_DISK_LIBRARY}, {"MAZE_FAILING_WRITE", "1"}};
  // The same, its write counted short: half of it is not all of it.
  Surroundings shortened = filling;
  shortened.environment.emplace_back("MAZE_SHORT_WRITE", "1");
  const Case cases[] = {
      {"a file size limit", limited, "File too large"},
      {"a close that fails", closing, "Input/output error"},
      {"a disk filled and freed", filling, "No space left on device"},
      {"a write cut short", shortened, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::vector<std::string> old = writeEarlierPair();
    Surroundings dialogue = c.surroundings;
    MazeRun run = runMaze("301 301\n0\n0\n", dir.path(), dialogue);
    EXPECT_EQ(run.status, 0);
    expectDialogue(run.err, {text(askSize + "301,301\n"), maze(301, 301), text("Can not Write \n"),
                             text(repeatQuestion), text(startOverQuestion)});
    EXPECT_EQ(pairNow(), old);
    EXPECT_EQ(folderNames(), justThePair);
    Surroundings given = c.surroundings;
    given.arguments = {"-q", "301", "301"};
    run = runMaze("", dir.path(), given);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("maze: cannot write 'Maze.txt': ") + c.error + "\n");
    EXPECT_EQ(pairNow(), old);
    EXPECT_EQ(folderNames(), justThePair);
  }
}

TEST(Replacing, AFileWrittenInPlaceIsCutAtItsFirstFailedWriteWithNoHole) {
  if (!onLinux() || underAddressSanitizer) {
    GTEST_SKIP() << "hard links and a library loaded first are the build machine's";
  }
  // 1001 x 1001 takes 16 bands' writes a file; Maze.txt's third finds the disk full, the rest
  // do not. Cut short, half of that write is on the disk, and goes: two bands are left.
  const std::vector<std::string> arguments = {"-q", "--seed", "5", "1001", "1001"};
  const std::vector<std::string> whole = pairMadeBy(arguments);
  const std::size_t twoBands = 2 * measurePass(1001, 1001).text.bandLines * (2 * 1001 + 1);
  for (const bool cutShort : {false, true}) {
    SCOPED_TRACE(cutShort ? "a write cut short" : "a write that writes nothing");
    TempDir dir;
    const std::vector<std::string> old = writeEarlierPair();
    ASSERT_EQ(link(pair[0], "another name"), 0);
    Surroundings filling;
    filling.arguments = arguments;
    filling.environment = {{"LD_PRELOAD", FLAKY_DISK_LIBRARY},
                           {"MAZE_FAILING_WRITE", "3"},
                           {"MAZE_FAILING_FILE", "/Maze.txt"}};
    if (cutShort) {
      filling.environment.emplace_back("MAZE_SHORT_WRITE", "1");
    }
    const MazeRun run = runMaze("", dir.path(), filling);
    EXPECT_EQ(run.status, 1);
    const std::string cut = readFile(pair[0]);
    EXPECT_EQ(cut.size(), twoBands) << "the bands written whole, and no byte of the third";
    EXPECT_EQ(whole[0].compare(0, cut.size(), cut), 0) << "a beginning of the new maze";
    EXPECT_EQ(readFile("another name"), cut);
    EXPECT_EQ(readFile(pair[1]), old[1]) << "the file that could be replaced is not";
  }
}

TEST(Replacing, AFileWrittenInPlaceEndsAsTheNewMazeHoweverLongItWas) {
  if (!onLinux()) {
    GTEST_SKIP() << "hard links of the build machine";
  }
  const std::vector<std::string> arguments = {"-q", "--seed", "6", "21", "11"};
  const std::vector<std::string> whole = pairMadeBy(arguments);
  // Each file linked elsewhere is written in place; the other, replaced.
  for (const std::vector<int>& linked : {std::vector<int>{0}, {1}, {0, 1}}) {
    SCOPED_TRACE(linked.size() == 2 ? "both" : pair[linked.front()]);
    TempDir dir;
    const std::string longer(100000, 'x');
    writeFile(pair[0], longer);
    writeFile(pair[1], longer);
    for (const int file : linked) {
      ASSERT_EQ(link(pair[file], (std::string("another name of ") + pair[file]).c_str()), 0);
    }
    Surroundings surroundings;
    surroundings.arguments = arguments;
    const MazeRun run = runMaze("", dir.path(), surroundings);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(sameBytes(readFile(pair[0]), whole[0]));
    EXPECT_TRUE(sameBytes(readFile(pair[1]), whole[1]));
    for (const int file : linked) {
      EXPECT_EQ(readFile(std::string("another name of ") + pair[file]), whole[file]);
    }
  }
}

// Returns the user nobody's user and group, or none where there is no such user, or this
// process cannot run the program as another user (it is not root).
std::optional<std::pair<uid_t, gid_t>> nobody() {
  const passwd* const user = getpwnam("nobody");
  if (user == nullptr || geteuid() != 0) {
    return std::nullopt;
  }
  return std::pair{user->pw_uid, user->pw_gid};
}

TEST(Replacing, AnotherUsersFileReplacedByRootKeepsItsOwnerGroupAndMode) {
  const auto other = nobody();
  if (!onLinux() || !other) {
    GTEST_SKIP() << "it takes root and the user nobody, of the build machine";
  }
  const std::vector<std::string> arguments = {"-q", "--seed", "7", "21", "11"};
  const std::vector<std::string> whole = pairMadeBy(arguments);
  TempDir dir;
  writeEarlierPair();
  for (const char* name : pair) {
    ASSERT_EQ(chown(name, other->first, other->second), 0);
    ASSERT_EQ(chmod(name, 0640), 0);
  }
  Surroundings surroundings;
  surroundings.arguments = arguments;
  ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  EXPECT_EQ(pairNow(), whole);
  for (const char* name : pair) {
    SCOPED_TRACE(name);
    struct stat status {};
    ASSERT_EQ(stat(name, &status), 0);
    EXPECT_EQ(status.st_uid, other->first);
    EXPECT_EQ(status.st_gid, other->second);
    EXPECT_EQ(status.st_mode & 07777, 0640U);
  }
  EXPECT_EQ(folderNames(), justThePair);
}

// Takes a path and an attribute's name; returns its value, or "<none>".
std::string attributeOf(const std::string& path, const char* name) {
  char value[256];
  const ssize_t bytes = getxattr(path.c_str(), name, value, sizeof value);
  return bytes < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(bytes));
}

// Takes a user; returns an access list, as a file's system.posix_acl_access holds it, that
// gives the owner and that user read and write, the group read, and others nothing.
std::string accessListFor(uid_t user) {
  struct Entry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
  };
  constexpr std::uint32_t none = 0xFFFFFFFFU;
  const Entry entries[] = {
      {0x01, 6, none}, {0x02, 6, user}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 0, none}};
  std::string list(4, '\0');
  list[0] = 2;  // The format's version, little-endian as the kernel keeps it.
  for (const Entry& entry : entries) {
    const unsigned char bytes[8] = {
        static_cast<unsigned char>(entry.tag),         static_cast<unsigned char>(entry.tag >> 8U),
        static_cast<unsigned char>(entry.permissions), 0,
        static_cast<unsigned char>(entry.id),          static_cast<unsigned char>(entry.id >> 8U),
        static_cast<unsigned char>(entry.id >> 16U),   static_cast<unsigned char>(entry.id >> 24U)};
    list.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  return list;
}

TEST(Replacing, AReplacedFileKeepsItsAccessListAndAttributes) {
  const auto other = nobody();
  if (!onLinux() || !other) {
    GTEST_SKIP() << "it takes root and the user nobody, of the build machine";
  }
  const std::vector<std::string> arguments = {"-q", "--seed", "9", "21", "11"};
  const std::vector<std::string> whole = pairMadeBy(arguments);
  TempDir dir;
  writeEarlierPair();
  ASSERT_EQ(chmod(pair[1], 0640), 0);
  const std::string list = accessListFor(other->first);
  if (setxattr(pair[1], "system.posix_acl_access", list.data(), list.size(), 0) != 0 ||
      setxattr(pair[0], "user.note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "the test's folder holds no access lists or attributes";
  }
  struct stat before {};
  ASSERT_EQ(stat(pair[1], &before), 0);
  Surroundings surroundings;
  surroundings.arguments = arguments;
  ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  EXPECT_EQ(pairNow(), whole);
  EXPECT_EQ(attributeOf(pair[1], "system.posix_acl_access"), list);
  EXPECT_EQ(attributeOf(pair[0], "user.note"), "kept");
  struct stat after {};
  ASSERT_EQ(stat(pair[1], &after), 0);
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << "the group gains nothing";
}

TEST(Replacing, AFileWhoseGroupTheUserCannotGiveIsWrittenInPlace) {
  const auto other = nobody();
  if (!onLinux() || !other) {
    GTEST_SKIP() << "it takes root, to run as the user nobody of the build machine";
  }
  // Ans.txt is the user's, in root's group, which the user is not in: a new file could not be
  // given that group, and one in the user's own would let another group read it.
  const std::vector<std::string> arguments = {"-q", "--seed", "10", "21", "11"};
  const std::vector<std::string> whole = pairMadeBy(arguments);
  TempDir dir;
  ASSERT_EQ(chown(dir.path().c_str(), other->first, other->second), 0);
  writeEarlierPair();
  ASSERT_EQ(chown(pair[0], other->first, other->second), 0);
  ASSERT_EQ(chown(pair[1], other->first, 0), 0);
  ASSERT_EQ(chmod(pair[1], 0640), 0);
  struct stat before {};
  ASSERT_EQ(stat(pair[1], &before), 0);
  Surroundings asNobody;
  asNobody.user = other->first;
  asNobody.group = other->second;
  asNobody.arguments = arguments;
  const MazeRun run = runMaze("", dir.path(), asNobody);
  if (run.status == 126 || run.status == 127) {
    GTEST_SKIP() << "the user nobody cannot reach the built program or the test's folder";
  }
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(pairNow(), whole);
  struct stat after {};
  ASSERT_EQ(stat(pair[1], &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, not written in place";
  EXPECT_EQ(after.st_gid, 0U);
  EXPECT_EQ(after.st_mode & 07777, 0640U);
  EXPECT_EQ(folderNames(), justThePair);
}

TEST(Replacing, AFileTheUserMayNotWriteIsNeitherReplacedNorWritten) {
  const auto other = nobody();
  if (!onLinux() || !other) {
    GTEST_SKIP() << "it takes root, to run as the user nobody of the build machine";
  }
  struct Case {
    const char* what;
    const char* file;  // The one the user may not write; the other is the user's own.
    bool users;        // Whether the file is the user's own, read-only, or root's.
  };
  const Case cases[] = {
      {"Maze.txt, the user's own, read-only", "Maze.txt", true},
      {"Ans.txt, the user's own, read-only", "Ans.txt", true},
      {"Ans.txt, root's, which the user may only read", "Ans.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(chown(dir.path().c_str(), other->first, other->second), 0);
    const std::vector<std::string> old = writeEarlierPair();
    for (const char* name : pair) {
      const bool users = name != std::string(c.file) || c.users;
      ASSERT_EQ(chown(name, users ? other->first : 0, users ? other->second : 0), 0);
      ASSERT_EQ(chmod(name, name == std::string(c.file) ? 0444 : 0644), 0);
    }
    Surroundings asNobody;
    asNobody.user = other->first;
    asNobody.group = other->second;
    asNobody.arguments = {"-q", "21", "11"};
    MazeRun run = runMaze("", dir.path(), asNobody);
    if (run.status == 126 || run.status == 127) {
      GTEST_SKIP() << "the user nobody cannot reach the built program or the test's folder";
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("maze: cannot open '") + c.file + "': Permission denied\n");
    EXPECT_EQ(pairNow(), old);
    asNobody.arguments = {};
    run = runMaze("21 11\n0\n0\n", dir.path(), asNobody);
    EXPECT_EQ(run.status, 0);
    expectDialogue(run.err, {text(askSize + "21,11\n"), text("Can not Open \n"),
                             text(repeatQuestion), text(startOverQuestion)});
    EXPECT_EQ(pairNow(), old);
    EXPECT_EQ(folderNames(), justThePair);
  }
}

TEST(Replacing, ANameThatIsNoPlainFileOfItsOwnIsWrittenThroughAndKeepsWhatItIs) {
  if (!onLinux()) {
    GTEST_SKIP() << "links and modes of the build machine";
  }
  const std::vector<std::string> arguments = {"-q", "--seed", "3", "21", "11"};
  const std::vector<std::string> whole = pairMadeBy(arguments);
  TempDir dir;
  writeEarlierPair();
  ASSERT_TRUE(std::filesystem::create_directory("elsewhere"));
  writeFile("elsewhere/target", "an earlier maze\n");
  std::filesystem::remove(pair[0]);
  ASSERT_EQ(symlink("elsewhere/target", pair[0]), 0);
  ASSERT_EQ(chmod(pair[1], 0640), 0);
  Surroundings surroundings;
  surroundings.arguments = arguments;
  ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  struct stat status {};
  ASSERT_EQ(lstat(pair[0], &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays a link";
  EXPECT_EQ(readFile("elsewhere/target"), whole[0]);
  ASSERT_EQ(stat(pair[1], &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640U) << "a replaced file keeps the old one's mode";
  EXPECT_EQ(readFile(pair[1]), whole[1]);
}

TEST(Replacing, RunsAtOnceInOneFolderLeaveOnePairOfOneMaze) {
  if (!onLinux()) {
    GTEST_SKIP() << "wine runs one server for all its programs";
  }
  TempDir dir;
  writeEarlierPair();
  // Each run either puts its own whole pair in place or says that another holds the folder.
  constexpr int runs = 6;
  std::vector<MazeRun> done(runs);
  std::vector<std::thread> threads;
  threads.reserve(runs);
  for (int i = 0; i < runs; ++i) {
    threads.emplace_back([&, i] {
      Surroundings surroundings;
      surroundings.arguments = {"-q", "--seed", std::to_string(i), "1001", "1001"};
      done[static_cast<std::size_t>(i)] = runMaze("", dir.path(), surroundings);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  int written = 0;
  for (const MazeRun& run : done) {
    if (run.status == 0) {
      ++written;
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "maze: 'Maze.txt' is being written by another maze\n");
    }
  }
  EXPECT_GE(written, 1);
  // The pair is the whole pair of one of the runs.
  const std::vector<std::string> left = pairNow();
  bool oneMazes = false;
  for (int i = 0; i < runs && !oneMazes; ++i) {
    oneMazes = pairMadeBy({"-q", "--seed", std::to_string(i), "1001", "1001"}) == left;
  }
  EXPECT_TRUE(oneMazes) << left[0].size() << " and " << left[1].size() << " bytes";
  EXPECT_EQ(folderNames(), justThePair);
}

TEST(Replacing, AFolderAnotherMazeIsWritingIsLeftToIt) {
  if (!onLinux()) {
    GTEST_SKIP() << "a FIFO of the build machine is no Windows file";
  }
  // With --pdf the run holds the folder as it opens its PDFs, else by itself.
  for (const bool pdf : {false, true}) {
    SCOPED_TRACE(pdf ? "with the run's PDFs" : "the text files alone");
    TempDir dir;
    const std::vector<std::string> old = writeEarlierPair();
    // A run of sheets holds its folder from start to end. Its first sheet's Maze-1.txt is a FIFO
    // read only once the other runs are over, so that it is writing all that time; the others'
    // files are not its own.
    ASSERT_EQ(mkfifo("Maze-1.txt", 0644), 0);
    const int reader = open("Maze-1.txt", O_RDONLY | O_NONBLOCK);
    ASSERT_NE(reader, -1);
    MazeRun first;
    std::thread firstRun([&] {
      Surroundings sheets;
      sheets.arguments = {"-q", "--count", "1", "301", "301"};
      if (pdf) {
        sheets.arguments.insert(sheets.arguments.begin(), "--pdf");
      }
      first = runMaze("", dir.path(), sheets);
    });
    // The FIFO fills: the run is writing, and waits.
    for (int waited = 0; waited < 2000; ++waited) {
      int queued = 0;
      if (ioctl(reader, FIONREAD, &queued) == 0 && queued >= 32768) {
        break;
      }
      usleep(5000);
    }
    Surroundings given;
    given.arguments = {"-q", "7", "7"};
    const MazeRun second = runMaze("", dir.path(), given);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "maze: 'Maze.txt' is being written by another maze\n");
    const MazeRun asked = runMaze("7 7\n0\n0\n", dir.path());
    expectDialogue(asked.err, {text(askSize + "7,7\n"), text("Can not Open \n"),
                               text(repeatQuestion), text(startOverQuestion)});
    EXPECT_EQ(pairNow(), old);
    fcntl(reader, F_SETFL, 0);
    char block[65536];
    while (read(reader, block, sizeof block) > 0) {
    }
    close(reader);
    firstRun.join();
    EXPECT_EQ(first.status, 0) << first.err;
  }
}

TEST(Replacing, AFolderIsHeldAsWhatItIsNotByHowItIsNamed) {
  if (onLinux() && underAddressSanitizer) {
    GTEST_SKIP() << "a library loaded first is the build machine's, and AddressSanitizer's place";
  }
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("CaseX"));
  ASSERT_TRUE(std::filesystem::create_directory("casex"));
  std::filesystem::create_directory_symlink("CaseX", "link");
  // A long pass into CaseX, its new files named as they are opened, so that it is seen to hold
  // the folder: a few seconds' carving and writing.
  MazeRun first;
  std::thread firstRun([&] {
    Surroundings surroundings;
    surroundings.arguments = {"-q", "-C", "CaseX", "12001", "12001"};
    if (onLinux()) {
      surroundings.environment = {{"LD_PRELOAD", NO_UNNAMED_FILES_LIBRARY}};
    }
    first = runMaze("", dir.path(), surroundings);
  });
  const auto writing = [] {
    const std::vector<std::string> names = namesIn("CaseX");
    return std::any_of(names.begin(), names.end(), [](const std::string& name) {
      return name.compare(0, 15, ".Maze.txt.maze-") == 0;
    });
  };
  for (int waited = 0; waited < 3000 && !writing(); ++waited) {
    usleep(10000);
  }
  const bool holding = writing();
  Surroundings other;
  other.arguments = {"-q", "-C", "casex", "7", "7"};
  const MazeRun another = runMaze("", dir.path(), other);
  other.arguments = {"-q", "-C", "link", "7", "7"};
  const MazeRun through = runMaze("", dir.path(), other);
  const bool stillHeld = writing();
  firstRun.join();
  ASSERT_TRUE(holding && stillHeld) << "the long pass was not seen writing throughout";
  EXPECT_EQ(another.status, 0) << "another folder, whose name differs in case: " << another.err;
  EXPECT_EQ(through.status, 1);
  const std::string held = onLinux() ? "link/Maze.txt" : "link\\Maze.txt";
  EXPECT_EQ(through.err, "maze: '" + held + "' is being written by another maze\n");
  EXPECT_EQ(first.status, 0) << first.err;
}

TEST(Replacing, ATemporaryNameAnotherProgramTookIsLeftToIt) {
  if (!onLinux() || underAddressSanitizer) {
    GTEST_SKIP() << "a library loaded first is the build machine's, and AddressSanitizer's place";
  }
  const std::vector<std::string> arguments = {"-q", "--seed", "8", "21", "11"};
  const std::vector<std::string> whole = pairMadeBy(arguments);
  TempDir dir;
  writeEarlierPair();
  const std::string others = "another program's file\n";
  Surroundings surroundings;
  surroundings.arguments = arguments;
  surroundings.environment = {{"LD_PRELOAD", NO_UNNAMED_FILES_LIBRARY},
                              {"MAZE_TAKEN_NAME", others}};
  const MazeRun run = runMaze("", dir.path(), surroundings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(pairNow(), whole);
  const std::vector<std::string> names = folderNames();
  ASSERT_EQ(names.size(), 3U);
  EXPECT_EQ(names[0].compare(0, 15, ".Maze.txt.maze-"), 0) << names[0];
  EXPECT_EQ(readFile(names[0]), others);
}

TEST(Replacing, ARunsPdfsThatCannotBeWrittenKeepTheOldOnesAndLeaveNoNewFile) {
  if (!onLinux() || underAddressSanitizer) {
    GTEST_SKIP() << "limits and a library loaded first are the build machine's";
  }
  struct Case {
    const char* what;
    std::uint64_t fileSizeLimit;  // Over every sheet's text file, under the PDFs.
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      // 645 bytes a text file, 2 KB a PDF, written as the run ends.
      {"at the run's end", 1024, {"--count", "2", "21", "15"}},
      // 182 KB a text file, 73 KB a page, written as they come.
      {"in the middle of the run", 200 << 10, {"--count", "4", "301", "301"}},
  };
  for (const Case& c : cases) {
    for (const Making& making : makings()) {
      SCOPED_TRACE(std::string(c.what) + ", " + making.what);
      TempDir dir;
      writeFile("Maze.pdf", "an earlier Maze.pdf");
      writeFile("Ans.pdf", "an earlier Ans.pdf");
      Surroundings limited;
      limited.fileSizeLimit = c.fileSizeLimit;
      limited.environment = making.environment;
      limited.arguments = {"-q", "--pdf"};
      limited.arguments.insert(limited.arguments.end(), c.arguments.begin(), c.arguments.end());
      const MazeRun run = runMaze("", dir.path(), limited);
      EXPECT_EQ(run.status, 1);
      // Ans.pdf, the larger, may reach the limit a page before Maze.pdf does.
      EXPECT_TRUE(run.err == "maze: cannot write 'Maze.pdf': File too large\n" ||
                  run.err == "maze: cannot write 'Ans.pdf': File too large\n")
          << run.err;
      EXPECT_EQ(readFile("Maze.pdf"), "an earlier Maze.pdf");
      EXPECT_EQ(readFile("Ans.pdf"), "an earlier Ans.pdf");
      for (const std::string& name : folderNames()) {
        EXPECT_NE(name[0], '.') << "left behind: " << name;
      }
    }
  }
}

TEST(Replacing, FilesThatCannotBeOpenedAreNamedWithTheirReason) {
  if (!onLinux()) {
    GTEST_SKIP() << "/proc and modes of the build machine";
  }
  TempDir dir;
  Surroundings proc;
  proc.arguments = {"-q", "-C", "/proc", "21", "11"};
  MazeRun run = runMaze("", dir.path(), proc);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "maze: cannot write files into '/proc': Operation not supported\n");
  // In the dialogue, as for any file that cannot be opened.
  proc.arguments = {"-C", "/proc"};
  run = runMaze("7 7\n0\n0\n", dir.path(), proc);
  EXPECT_EQ(run.status, 0);
  expectDialogue(run.err, {text(askSize + "7,7\n"), text("Can not Open \n"), text(repeatQuestion),
                           text(startOverQuestion)});
  ASSERT_TRUE(std::filesystem::create_directory(pair[1]));
  Surroundings blocked;
  blocked.arguments = {"-q", "21", "11"};
  run = runMaze("", dir.path(), blocked);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "maze: cannot open 'Ans.txt': Is a directory\n");
  EXPECT_EQ(folderNames(), std::vector<std::string>{"Ans.txt"});
}

TEST(DiskCheck, TheLargestSizeAcceptedOnASmallExt4IsWrittenWholeAndLeavesRoom) {
  if (!onLinux()) {
    GTEST_SKIP() << "wine's files are written by its server, outside the mount";
  }
  TempDir dir;
  // 1 KiB blocks, whose indirect blocks a file's size does not show.
  const DiskFolder disk(dir.path() + "/image", dir.path() + "/disk", 16 * 1024, ext4(1024));
  if (!disk.mounted()) {
    GTEST_SKIP() << "no ext4 can be mounted here (it takes root and loop devices)";
  }
  const auto run = [&](std::int32_t height) {
    Surroundings surroundings;
    surroundings.arguments = {"-q", "-C", "disk", "7", std::to_string(height)};
    return runMaze("", dir.path(), surroundings);
  };
  // The files of 7 x N take 15 N bytes each: the largest accepted lies below 16 MiB / 30.
  const std::uint64_t free = std::filesystem::space("disk").available;
  std::int32_t accepted = 7;
  std::int32_t refused = 16 * 1024 * 1024 / 30 / 2 * 2 + 1;
  ASSERT_EQ(run(refused).status, 1);
  while (refused - accepted > 2) {
    const std::int32_t middle = (accepted + refused) / 4 * 2 + 1;
    (run(middle).status == 0 ? accepted : refused) = middle;
  }
  // Both files in their 1 KiB blocks and those that map them, and the reserve: the larger of 16
  // blocks and 64 KiB.
  const auto need = [](std::int32_t height) {
    return 2 * diskBytesOf(15U * static_cast<std::uint64_t>(height), 1024) + (64 << 10);
  };
  EXPECT_LE(need(accepted), free);
  EXPECT_GT(need(accepted + 2), free) << "two lines more fit too";
  const MazeRun largest = run(accepted);
  EXPECT_EQ(largest.status, 0) << largest.err;
  EXPECT_EQ(readFile("disk/Maze.txt").size(), 15U * static_cast<std::size_t>(accepted));
  EXPECT_EQ(readFile("disk/Ans.txt").size(), 15U * static_cast<std::size_t>(accepted));
  const std::uint64_t left = std::filesystem::space("disk").available;
  EXPECT_GT(left, 0U) << "the disk is never filled to its last byte";
  std::filesystem::remove("disk/Maze.txt");
  std::filesystem::remove("disk/Ans.txt");
  const MazeRun next = run(refused);
  EXPECT_EQ(next.status, 1);
  EXPECT_EQ(next.err, "maze: the files of a maze of 7 x " + std::to_string(refused) +
                          " cells need more disk space than is free\n");
}

TEST(DiskCheck, FilesThatFitOnlyInPlaceOfTheOldOnesAreWrittenThereToTheLastBlock) {
  if (!onLinux()) {
    GTEST_SKIP() << "wine's files are written by its server, outside the mount";
  }
  TempDir dir;
  const DiskFolder disk(dir.path() + "/image", dir.path() + "/disk", 4 * 1024, ext4(1024));
  if (!disk.mounted()) {
    GTEST_SKIP() << "no ext4 can be mounted here (it takes root and loop devices)";
  }
  Surroundings surroundings;
  surroundings.arguments = {"-q", "-C", "disk", "7", "2001"};
  ASSERT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  // The old files give their blocks back: the disk needs only the reserve and what the new ones
  // take beyond them, which it is left with to the block by files of another program's.
  std::uint64_t givenBack = 0;
  for (const char* name : pair) {
    struct stat status {};
    ASSERT_EQ(stat((std::string("disk/") + name).c_str(), &status), 0);
    givenBack += static_cast<std::uint64_t>(status.st_blocks) * 512;
  }
  const std::uint64_t need = 2 * diskBytesOf(std::uint64_t{15} * 2001, 1024) + (64 << 10);
  ASSERT_GT(need, givenBack);
  const auto free = [] { return std::filesystem::space("disk").available; };
  ASSERT_GT(free(), need - givenBack + (64 << 10));
  writeFile("disk/another program's", std::string(free() - (need - givenBack) - (64 << 10), 'x'));
  std::FILE* last = std::fopen("disk/another program's last", "w");
  ASSERT_NE(last, nullptr);
  for (int block = 0; free() > need - givenBack && block < 256; ++block) {
    std::fwrite(std::string(1024, 'x').data(), 1, 1024, last);
    std::fflush(last);
    fsync(fileno(last));
  }
  std::fclose(last);
  ASSERT_EQ(free(), need - givenBack) << "the disk cannot be left with so much free";
  struct stat before {};
  ASSERT_EQ(stat("disk/Ans.txt", &before), 0);
  const MazeRun inPlace = runMaze("", dir.path(), surroundings);
  EXPECT_EQ(inPlace.status, 0) << inPlace.err;
  struct stat after {};
  ASSERT_EQ(stat("disk/Ans.txt", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, where only in place it fits";
  writeFile("disk/another program's one more", std::string(1024, 'x'));
  const MazeRun refused = runMaze("", dir.path(), surroundings);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "maze: the files of a maze of 7 x 2001 cells need more disk space than "
            "is free\n");
}

TEST(DiskCheck, ARunIsRefusedWhereTheDiskHasNotAFileForEachOfItsFiles) {
  if (!onLinux()) {
    GTEST_SKIP() << "wine's files are written by its server, outside the mount";
  }
  TempDir dir;
  // Room for thousands of small files, but 64 inodes, 11 of them the file system's own.
  const DiskFolder disk(dir.path() + "/image", dir.path() + "/disk", 4 * 1024, ext4(1024, 64));
  if (!disk.mounted()) {
    GTEST_SKIP() << "no ext4 can be mounted here (it takes root and loop devices)";
  }
  // Files of another program's, so that the free ones are to the file as many as the largest
  // run takes and the reserve, and then just the reserve.
  const auto fillUpTo = [](bool even) {
    struct statvfs system {};
    EXPECT_EQ(statvfs("disk", &system), 0);
    auto files = static_cast<unsigned>(system.f_favail);
    for (; files > 16 && (!even || (files - 16) % 2 != 0); --files) {
      writeFile("disk/another program's " + std::to_string(files), "");
    }
    return files;
  };
  // Two files a sheet, and 16 left for every other program.
  const unsigned largest = (fillUpTo(true) - 16) / 2;
  const auto run = [&](unsigned count) {
    Surroundings surroundings;
    surroundings.arguments = {"-q", "-C", "disk", "--count", std::to_string(count), "7", "7"};
    return runMaze("", dir.path(), surroundings);
  };
  const MazeRun refused = run(largest + 1);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "maze: the files of " + std::to_string(largest + 1) +
                             " mazes of 7 x 7 cells need more disk space than is free\n");
  const std::vector<std::string> none = namesIn("disk");
  EXPECT_EQ(
      std::count_if(none.begin(), none.end(),
                    [](const std::string& name) { return name.find(".txt") != std::string::npos; }),
      0)
      << "nothing written";
  EXPECT_EQ(run(largest).status, 0);
  const std::vector<std::string> written = namesIn("disk");
  EXPECT_EQ(
      std::count_if(written.begin(), written.end(),
                    [](const std::string& name) { return name.find(".txt") != std::string::npos; }),
      2 * largest);
  fillUpTo(false);
  // Again, in place of the files that are there, which take no inode more, where new files
  // beside them would take the reserve.
  const std::string first = "disk/Ans-" + std::string(largest < 10 ? "" : "0") + "1.txt";
  struct stat before {};
  ASSERT_EQ(stat(first.c_str(), &before), 0);
  const MazeRun again = run(largest);
  EXPECT_EQ(again.status, 0) << again.err;
  struct stat after {};
  ASSERT_EQ(stat(first.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, not written in place";
}

// A fresh btrfs of 128 MiB, mounted at "disk" in a folder of the test's own, the current one.
class DiskCheckOnBtrfs : public testing::Test {
 protected:
  void SetUp() override {
    if (!onLinux()) {
      GTEST_SKIP() << "wine's files are written by its server, outside the mount";
    }
    disk.emplace(dir.path() + "/image", dir.path() + "/disk", 128 * 1024, "mkfs.btrfs -q");
    if (!disk->mounted()) {
      GTEST_SKIP() << "no btrfs can be mounted here (it takes root, loop devices and btrfs-progs)";
    }
  }

  TempDir dir;
  std::optional<DiskFolder> disk;
};

TEST_F(DiskCheckOnBtrfs, AFileSystemThatMakesInodesAsItGoesHasAFileForEveryFile) {
  // btrfs counts no inodes at all, neither made nor free.
  Surroundings surroundings;
  surroundings.arguments = {"-q", "-C", "disk", "--count", "30", "21", "15"};
  const MazeRun run = runMaze("", dir.path(), surroundings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(namesIn("disk").size(), 60U);
}

TEST_F(DiskCheckOnBtrfs, ASizeAcceptedRightAfterAPassIsWrittenWhole) {
  // Right after a pass, btrfs still counts as free what its files will take once it commits:
  // 128 MiB has room for the pair of 3505 x 3505, 49 MB, once beside the old ones and then only
  // in their place.
  for (const char* seed : {"1", "2", "3"}) {
    SCOPED_TRACE(std::string("seed ") + seed);
    const std::vector<std::string> arguments = {"-q", "--seed", seed, "3505", "3505"};
    Surroundings surroundings;
    surroundings.arguments = arguments;
    surroundings.arguments.insert(surroundings.arguments.begin(), {"-C", "disk"});
    const MazeRun run = runMaze("", dir.path(), surroundings);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> made = pairMadeBy(arguments);
    EXPECT_TRUE(readFile("disk/Maze.txt") == made[0] && readFile("disk/Ans.txt") == made[1])
        << "not the pair of this seed";
  }
  // Each size asked about that comes close has the disk committed, and what that takes is given
  // back: forty refused in a dialogue that may have few files open, and then one written.
  std::string input;
  for (int i = 0; i < 40; ++i) {
    input += "5001 5001\n";
  }
  input += "21 15\n0\n0\n";
  Surroundings few;
  few.arguments = {"-C", "disk"};
  few.openFilesLimit = 24;
  const MazeRun run = runMaze(input, dir.path(), few);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(std::filesystem::file_size("disk/Ans.txt"), textFileBytes(21, 15));
}

TEST_F(DiskCheckOnBtrfs, ThatANameLinksToTheSpaceJustFreedThereCounts) {
  // The folder is another file system's; Maze.txt links to a file on a btrfs of 128 MiB, which
  // a file filled until just before the run, and which counts it until it commits.
  writeFile("disk/Maze.txt", "an earlier maze\n");
  std::filesystem::create_symlink("disk/Maze.txt", "Maze.txt");
  writeFile("disk/filler", std::string(std::size_t{128} << 20U, 'f'));  // As much as it holds.
  sync();
  std::filesystem::remove("disk/filler");
  // 18 MB, written through the link.
  Surroundings surroundings;
  surroundings.arguments = {"-q", "3001", "3001"};
  const MazeRun run = runMaze("", dir.path(), surroundings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::filesystem::file_size("disk/Maze.txt"), textFileBytes(3001, 3001));
}

// Takes a command line; runs it in a folder of its own, with no limit, and returns what its
// files take of a tmpfs, each whole in 4 KiB blocks, with the disk check's reserve of 64 KiB.
std::uint64_t diskTakenBy(const std::vector<std::string>& arguments) {
  TempDir dir;
  Surroundings surroundings;
  surroundings.arguments = arguments;
  EXPECT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  const std::filesystem::directory_iterator files(dir.path());
  return std::accumulate(begin(files), end(files), std::uint64_t{64} << 10U,
                         [](std::uint64_t sum, const std::filesystem::directory_entry& file) {
                           return sum + diskBytesOf(file.file_size(), 4096);
                         });
}

TEST(DiskCheck, OnATmpfsEdgeARunIsRefusedOnlyWhereItsFilesDoNotFitAndFillsNoDisk) {
  if (!onLinux()) {
    GTEST_SKIP() << "wine's files are written by its server, outside the mount namespace";
  }
  // On a fresh tmpfs of 4 MiB: a maze with every output, and a run of two with the run's PDFs,
  // whose bounds, had the pages not compressed, stop being true long before their files fill
  // the disk. A run whose files fit with half the disk to spare is made; one that is made is
  // whole; one whose files do not fit is refused up front.
  constexpr std::uint64_t free = 4 << 20;
  const std::vector<std::string> cases[] = {
      {"--svg", "--pdf", "--png"},
      {"--count", "2", "--pdf", "--png", "--cell-pixels", "2"},
  };
  for (const std::vector<std::string>& options : cases) {
    int made = 0;
    int refused = 0;
    for (std::int32_t side = 101; side <= 901; side += 100) {
      std::vector<std::string> arguments = {"-q", "--seed", "5"};
      arguments.insert(arguments.end(), options.begin(), options.end());
      arguments.push_back(std::to_string(side));
      arguments.push_back(std::to_string(side));
      SCOPED_TRACE(arguments.back() + ", " + options.front());
      const std::uint64_t taken = diskTakenBy(arguments);
      TempDir dir;
      Surroundings small;
      small.fileSystemBytes = free;
      small.arguments = arguments;
      const MazeRun run = runMaze("", dir.path(), small);
      if (run.status == 125) {
        GTEST_SKIP() << "no mount namespace can be made here (it takes root)";
      }
      if (taken <= free / 2) {
        EXPECT_EQ(run.status, 0) << taken << " bytes refused: " << run.err;
      }
      if (taken > free) {
        EXPECT_EQ(run.status, 1) << taken << " bytes accepted";
      }
      if (run.status == 0) {
        EXPECT_EQ(run.err, "");
        ++made;
      } else {
        EXPECT_NE(run.err.find("need more disk space than is free"), std::string::npos) << run.err;
        ++refused;
      }
    }
    EXPECT_GT(made, 0);
    EXPECT_GT(refused, 0) << "none too large";
  }
}

TEST(DiskCheck, OnASmallExt4TenSheetsWhosePagesFitAreMadeAfterAnotherMaze) {
  if (!onLinux()) {
    GTEST_SKIP() << "wine's files are written by its server, outside the mount";
  }
  // 64 MiB of ext4: a maze of 301 x 301 with its PDFs, 0.7 MB, and then ten of 401 x 401 with
  // the run's PDFs, 12 MB, whose bounds alone ask for more than the 51 MB left.
  TempDir dir;
  const DiskFolder disk(dir.path() + "/image", dir.path() + "/disk", 64 * 1024, ext4(4096));
  if (!disk.mounted()) {
    GTEST_SKIP() << "no ext4 can be mounted here (it takes root and loop devices)";
  }
  Surroundings surroundings;
  surroundings.arguments = {"-q", "-C", "disk", "--pdf", "301", "301"};
  EXPECT_EQ(runMaze("", dir.path(), surroundings).status, 0);
  surroundings.arguments = {"-q", "-C",     "disk", "--pdf", "--count",
                            "10", "--seed", "3",    "401",   "401"};
  const MazeRun run = runMaze("", dir.path(), surroundings);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile("disk/Ans-10.txt"), pairMadeBy({"-q", "--seed", "12", "401", "401"})[1]);
  const std::string answers = readFile("disk/Ans.pdf");
  EXPECT_NE(answers.find("/Count 10/"), std::string::npos);
  EXPECT_EQ(answers.compare(answers.size() - 6, 6, "%%EOF\n"), 0);
}

TEST(DiskCheck, InTheDialogueASizeWhosePagesFitIsAcceptedAndEachRepeatIsMeasuredAgain) {
  if (!onLinux()) {
    GTEST_SKIP() << "wine's files are written by its server, outside the mount namespace";
  }
  // 401 x 401 with its pictures and PDFs: more than 4 MiB in bounds, 2.3 MB made. On 4 MiB the
  // first maze is made, and its repeats, each checked with its own files, in the place of the
  // one before.
  Surroundings small;
  small.fileSystemBytes = 4 << 20;
  small.arguments = {"-q", "--svg", "--pdf", "--seed", "5"};
  TempDir dir;
  const MazeRun run = runMaze("401 401\n1\n1\n0\n0\n", dir.path(), small);
  if (run.status == 125) {
    GTEST_SKIP() << "no mount namespace can be made here (it takes root)";
  }
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.find(withPlatformLineEnds(diskShort)), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Can not Write"), std::string::npos);
}

TEST(DiskCheck, AViewRedirectedToAFileIsCountedOnItsDisk) {
  if (!onLinux()) {
    GTEST_SKIP() << "wine's files are written by its server, outside the mount namespace";
  }
  // 6 MiB: the files of 1001 x 1001 take 4 MB, its view 3 MB more.
  TempDir dir;
  Surroundings small;
  small.fileSystemBytes = 6 << 20;
  small.errorStreamFile = dir.path() + "/view.txt";
  small.arguments = {"1001", "1001"};
  const MazeRun shown = runMaze("", dir.path(), small);
  if (shown.status == 125) {
    GTEST_SKIP() << "no mount namespace can be made here (it takes root)";
  }
  EXPECT_EQ(shown.status, 1);
  small.arguments = {"-q", "1001", "1001"};
  EXPECT_EQ(runMaze("", dir.path(), small).status, 0);
}

TEST(DiskCheck, AViewRedirectedToAFileIsCountedForEveryMazeOfARun) {
  if (!onLinux()) {
    GTEST_SKIP() << "wine's files are written by its server, outside the mount";
  }
  // 4.5 MiB: the files of 3 mazes of 501 x 501 take 3 MB, each one's view 0.75 MB more.
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("disk"));
  if (geteuid() != 0 || mount("tmpfs", "disk", "tmpfs", 0, "size=4608k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here (it takes root)";
  }
  Surroundings small;
  small.errorStreamFile = dir.path() + "/disk/view.txt";
  small.arguments = {"-C", "disk", "--count", "3", "501", "501"};
  const MazeRun shown = runMaze("", dir.path(), small);
  const std::string view = readFile("disk/view.txt");
  small.arguments.insert(small.arguments.begin(), "-q");
  const MazeRun quiet = runMaze("", dir.path(), small);
  const bool written = std::filesystem::exists("disk/Ans-3.txt");
  umount2("disk", MNT_DETACH);
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(view,
            "maze: the files of 3 mazes of 501 x 501 cells need more disk space than is free\n");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_TRUE(written);
}

TEST(Replacing, OnWindowsAStopLeavesNoNewFileEvenBeforeTheNextRun) {
  if (onLinux()) {
    GTEST_SKIP() << "maze.exe's, under wine: on Linux, what a kill leaves of named new files the "
                    "next run clears";
  }
  // 8001 x 8001: 128 MB a file, most of a second under wine. Ctrl-C reaches a console program
  // under wine as SIGINT; SIGKILL is as the task manager's end.
  const std::vector<std::string> arguments = {"-q", "--seed", "2", "8001", "8001"};
  const std::vector<std::string> whole = pairMadeBy(arguments);
  for (const int signal : {SIGINT, SIGKILL}) {
    for (int delay = 300; delay <= 1500; delay += 300) {
      SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(delay) + " ms");
      TempDir dir;
      const std::vector<std::string> old = writeEarlierPair();
      EXPECT_TRUE(runAndStop(arguments, {}, std::chrono::milliseconds(delay), signal))
          << "not ended by the signal";
      const std::vector<std::string> left = pairNow();
      EXPECT_TRUE(left == old || left == whole)
          << left[0].size() << " and " << left[1].size() << " bytes: not one maze's pair";
      // Wine's server closes a killed program's files after it is gone, as Windows does before:
      // a busy machine's server may take a while, ten seconds and more when every processor is
      // taken.
      for (int waited = 0; waited < 1200 && folderNames() != justThePair; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      EXPECT_EQ(folderNames(), justThePair);
    }
  }
}

// A wine server of a test's own, whose renames are slow: wine's programs have their files
// renamed by their server. For a prefix of hard links to the suite's, which it stops at the end.
class SlowWineServer {
 public:
  // Takes the folder the prefix goes in.
  explicit SlowWineServer(const std::filesystem::path& folder)
      : prefix_((folder / "prefix").string()) {
    const char* suite = std::getenv("WINEPREFIX");
    const std::string start = "cp -al '" + std::string(suite == nullptr ? "" : suite) + "' '" +
                              prefix_ + "' && WINEPREFIX='" + prefix_ + "' LD_PRELOAD='" +
                              SLOW_RENAMES_LIBRARY +
                              "' wineserver -p 30 </dev/null >/dev/null 2>&1";
    started_ = suite != nullptr && std::system(start.c_str()) == 0;
  }
  ~SlowWineServer() {
    const std::string stop = "WINEPREFIX='" + prefix_ + "' wineserver -k >/dev/null 2>&1";
    if (started_ && std::system(stop.c_str()) != 0) {
      ADD_FAILURE() << "the test's wine server did not stop";
    }
  }
  SlowWineServer(const SlowWineServer&) = delete;
  SlowWineServer& operator=(const SlowWineServer&) = delete;

  bool started() const { return started_; }
  // The environment of a program that it serves.
  std::vector<std::pair<std::string, std::string>> environment() const {
    return {{"WINEPREFIX", prefix_}};
  }

 private:
  std::string prefix_;
  bool started_ = false;
};

TEST(Replacing, OnWindowsCtrlCWaitsForAMazesFilesToChangeNames) {
  if (onLinux()) {
    GTEST_SKIP() << "maze.exe's, under wine (a Linux stop while names change: "
                    "AStopWhileTheNamesChangeWaitsForThemAll)";
  }
  const TempDir servers;
  const SlowWineServer server(servers.path());
  ASSERT_TRUE(server.started());
  // Three sheets, four files each, every rename 20 ms.
  const std::vector<std::string> arguments = {"-q",      "--svg", "--seed", "3",
                                              "--count", "3",     "301",    "301"};
  const FolderFiles made = folderMadeBy(arguments);
  ASSERT_EQ(made.names.size(), 3U * 4);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    for (const std::string& name : made.names) {
      writeFile(name, "an earlier " + name);
    }
    // Ctrl-C as the first sheet's first file has its new name, while the next ones change.
    const auto firstRenamed = [] {
      const char* const first[] = {"Maze-1.txt", "Ans-1.txt", "Maze-1.svg", "Ans-1.svg"};
      const auto renamed = [](const char* name) {
        return readFile(name).rfind("an earlier ", 0) != 0;
      };
      // Ten seconds at the most.
      for (int i = 0; i < 20000 && std::none_of(std::begin(first), std::end(first), renamed); ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    };
    EXPECT_TRUE(runAndStop(arguments, server.environment(), firstRenamed, SIGINT))
        << "not ended by the signal";
    EXPECT_EQ(folderNames(), made.names) << "left behind, or lost";
    for (const char* sheet : {"-1.", "-2.", "-3."}) {
      std::string sheetIs;
      for (std::size_t i = 0; i < made.names.size(); ++i) {
        const std::string& name = made.names[i];
        if (name.find(sheet) != std::string::npos) {
          const std::string bytes = readFile(name);
          sheetIs += bytes == made.bytes[i] ? 'n' : bytes == "an earlier " + name ? 'o' : '?';
        }
      }
      EXPECT_TRUE(sheetIs == "nnnn" || sheetIs == "oooo")
          << "sheet " << sheet << ": " << sheetIs << " (n new, o old)";
    }
  }
}

// Takes a path; returns whether some process holds the file there open.
bool heldOpen(const std::filesystem::path& path) {
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    std::error_code unreadable;
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", unreadable)) {
      std::error_code gone;
      if (std::filesystem::read_symlink(fd.path(), gone) == path) {
        return true;
      }
    }
  }
  return false;
}

TEST(Replacing, OnWindowsAFileAnotherProgramHoldsOpenKeepsTheOldPair) {
  if (onLinux()) {
    GTEST_SKIP() << "maze.exe's, under wine: a file open elsewhere cannot be renamed over there";
  }
  TempDir dir;
  const std::vector<std::string> old = writeEarlierPair();
  // A shell's redirection holds Ans.txt open while the shell reads a line, after a prompt it
  // writes there: wine's cmd writes a space.
  int line[2];
  ASSERT_EQ(pipe(line), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    dup2(line[0], 0);
    close(line[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execute({"wine", "cmd", "/c", "set /p line= >> Ans.txt"});
  }
  close(line[0]);
  const std::filesystem::path held = std::filesystem::current_path() / pair[1];
  for (int i = 0; i < 600 && !heldOpen(held); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const bool holding = heldOpen(held);
  Surroundings surroundings;
  surroundings.arguments = {"-q", "--seed", "2", "21", "15"};
  const MazeRun run = runMaze("", dir.path(), surroundings);
  EXPECT_EQ(write(line[1], "\r\n", 2), 2);
  close(line[1]);
  EXPECT_EQ(exitStatusOf(holder), 0);
  ASSERT_TRUE(holding) << "cmd never held Ans.txt";
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("'Ans.txt'"), std::string::npos) << run.err;
  const std::vector<std::string> left = pairNow();
  EXPECT_EQ(left[0], old[0]);
  EXPECT_EQ(left[1].substr(0, old[1].size()), old[1]);
  EXPECT_EQ(folderNames(), justThePair);
}

TEST(Replacing, OnWindowsTooTheNewPairReplacesTheOldAndAStaleNewFileGoes) {
  // On every build: on Windows, new files always have names, which a killed pass leaves. What a
  // pass left goes from the folder written, and only from there.
  for (const char* folder : {"", "sheets"}) {
    SCOPED_TRACE(*folder == '\0' ? "the current folder" : "a folder of -C");
    TempDir dir;
    const std::string into = *folder == '\0' ? "" : std::string(folder) + "/";
    if (!into.empty()) {
      ASSERT_TRUE(std::filesystem::create_directory(folder));
      writeFile(".Maze.txt.maze-Zz98Yy", "what a killed pass left in another folder");
    }
    writeFile(into + pair[0], "an earlier Maze.txt\n");
    writeFile(into + pair[1], "an earlier Ans.txt\n");
    // Of this pass's files and of others' that this pass does not write.
    for (const char* left : {".Maze.txt.maze-Ab12Cd", ".Maze.svg.maze-Ef34Gh",
                             ".Ans.pdf.maze-Ij56Kl", ".Maze-03.txt.maze-Mn78Op"}) {
      writeFile(into + left, "what a killed pass left");
    }
    writeFile(into + ".Maze.txt.maze-notours", "no file of this program's");
    writeFile(into + ".maze-Qr90St", "no file of this program's either");
    Surroundings surroundings;
    surroundings.arguments = {"-q", "--seed", "4", "21", "11"};
    if (!into.empty()) {
      surroundings.arguments.insert(surroundings.arguments.begin(), {"-C", folder});
    }
    const MazeRun run = runMaze("", dir.path(), surroundings);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(consoleViewOf(readFile(into + pair[1])).find(routeGlyph) != std::string::npos);
    const std::vector<std::string> left = {".Maze.txt.maze-notours", ".maze-Qr90St", "Ans.txt",
                                           "Maze.txt"};
    if (into.empty()) {
      EXPECT_EQ(folderNames(), left);
    } else {
      EXPECT_EQ(namesIn(folder), left);
      EXPECT_EQ(readFile(".Maze.txt.maze-Zz98Yy"), "what a killed pass left in another folder");
    }
  }
}

}  // namespace
