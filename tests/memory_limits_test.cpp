// The program under the memory limits of containers and shells, near the largest size it
// accepts: every pass it accepts must run whole, never be killed, and a size accepted once must
// be accepted again. The control groups are made here, which takes root; without, the tests
// say so and skip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "expected_texts.h"
#include "memory/pass_memory.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "run_maze.h"
#include "test_support.h"

namespace {

constexpr std::uint64_t mib = std::uint64_t{1} << 20U;

// Takes a path; returns the file's first line, or "" when it cannot be read.
std::string firstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// Takes a path and text; writes it to a control group file. Returns whether it was taken.
bool writeControl(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text << std::flush;
  return static_cast<bool>(file);
}

// Takes a hierarchy's folder; removes the groups that tests made there whose process is gone, as
// one stopped by a time limit leaves them. They are empty: their processes ended with the test.
void removeGroupsLeftBehind(const std::string& hierarchy) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(hierarchy, error)) {
    const std::string name = entry.path().filename().string();
    const std::string prefix = "maze-test-";
    if (name.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    const pid_t owner = std::atoi(name.c_str() + prefix.size());
    if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) {
      rmdir((entry.path() / "child").c_str());
      rmdir(entry.path().c_str());
    }
  }
}

// A memory control group of the test's own, with its limit on itself or on a parent made for
// it, under the machine's version 1 or version 2 hierarchy; removed at the end, or by a later
// test when this one is stopped before its end.
class MemoryGroup {
 public:
  MemoryGroup(std::uint64_t limit, bool onParent) {
    const std::string name = "maze-test-" + std::to_string(getpid()) + "-" + std::to_string(++made);
    std::string limitFile;
    if (std::filesystem::exists("/sys/fs/cgroup/memory/memory.limit_in_bytes")) {
      removeGroupsLeftBehind("/sys/fs/cgroup/memory");
      top_ = "/sys/fs/cgroup/memory/" + name;
      limitFile = "memory.limit_in_bytes";
    } else if (firstLine("/sys/fs/cgroup/cgroup.controllers").find("memory") != std::string::npos) {
      removeGroupsLeftBehind("/sys/fs/cgroup");
      top_ = "/sys/fs/cgroup/" + name;
      limitFile = "memory.max";
      writeControl("/sys/fs/cgroup/cgroup.subtree_control", "+memory");
    } else {
      why_ = "no memory control group hierarchy here";
      return;
    }
    if (mkdir(top_.c_str(), 0755) != 0) {
      why_ = "cannot make a control group here (it takes root)";
      top_.clear();
      return;
    }
    folder_ = top_;
    if (onParent) {
      if (limitFile == "memory.max") {
        writeControl(top_ + "/cgroup.subtree_control", "+memory");
      }
      folder_ = top_ + "/child";
      mkdir(folder_.c_str(), 0755);
    }
    if (!writeControl(top_ + "/" + limitFile, std::to_string(limit))) {
      why_ = "cannot set a control group's limit";
    }
  }
  ~MemoryGroup() {
    if (folder_ != top_) {
      rmdir(folder_.c_str());
    }
    if (!top_.empty()) {
      rmdir(top_.c_str());
    }
  }
  MemoryGroup(const MemoryGroup&) = delete;
  MemoryGroup& operator=(const MemoryGroup&) = delete;

  // Why the group cannot be used, or "" when it can.
  const std::string& why() const { return why_; }
  // The folder of the group that processes go into.
  const std::string& folder() const { return folder_; }

 private:
  static inline int made = 0;
  std::string top_;
  std::string folder_;
  std::string why_;
};

enum class Shape { Square, Seven, Nine, SevenHigh };

const char* nameOf(Shape shape) {
  switch (shape) {
    case Shape::Square:
      return "square";
    case Shape::Seven:
      return "7 x N";
    case Shape::Nine:
      return "9 x N";
    default:
      return "N x 7";
  }
}

struct Size {
  std::int32_t width;
  std::int32_t height;
};

// Takes a shape and its free side; returns the size, that side made odd.
Size sizeOf(Shape shape, std::int64_t side) {
  const auto odd = static_cast<std::int32_t>(side - (side + 1) % 2);
  switch (shape) {
    case Shape::Square:
      return {odd, odd};
    case Shape::Seven:
      return {7, odd};
    case Shape::Nine:
      return {9, odd};
    default:
      return {odd, 7};
  }
}

// Takes a size and whether its files are kept in memory; returns what the memory check counts.
std::uint64_t needOf(Size size, bool filesInMemory) {
  const FileMemory file{filesInMemory, 0};
  return passMemoryBytes(size.width, size.height) +
         2 * fileMemoryBytes(file, textFileBytes(size.width, size.height));
}

// Takes a shape, a limit and whether the files are kept in memory; returns sizes from a tenth
// over what the memory check would take in that limit down to half of it, a twentieth of a
// percent apart in cells: a square's next odd side, so that the first accepted is the largest.
std::vector<Size> descendingSizes(Shape shape, std::uint64_t limit, bool filesInMemory) {
  std::int64_t side = 7;
  while (needOf(sizeOf(shape, side * 2), filesInMemory) < limit) {
    side *= 2;
  }
  for (std::int64_t step = side / 2; step > 0; step /= 2) {
    if (needOf(sizeOf(shape, side + step), filesInMemory) < limit) {
      side += step;
    }
  }
  std::vector<Size> sizes;
  const double area = shape == Shape::Square ? 2.0 : 1.0;  // How a side grows with the cells.
  for (int step = 2200; step >= 1000; --step) {
    const double scale = std::pow(step / 2000.0, 1.0 / area);
    sizes.push_back(sizeOf(shape, std::llround(static_cast<double>(side) * scale)));
  }
  return sizes;
}

// Takes sizes; returns the input that offers them in turn: the first accepted makes one pass,
// and the two numbers after it decline the two questions.
std::string offering(const std::vector<Size>& sizes) {
  std::string input;
  for (const Size& size : sizes) {
    input += std::to_string(size.width) + " " + std::to_string(size.height) + "\n";
  }
  return input;
}

// Takes a run; returns the last size it echoed, the one accepted.
Size acceptedIn(const MazeRun& run) {
  Size size{0, 0};
  const std::size_t lastEcho = run.err.rfind(',');
  if (lastEcho != std::string::npos) {
    const std::size_t start = run.err.find_last_not_of("0123456789", lastEcho - 1) + 1;
    size.width = std::stoi(run.err.substr(start, lastEcho - start));
    size.height = std::stoi(run.err.substr(lastEcho + 1));
  }
  return size;
}

// Takes a size; returns whether Ans.txt and Maze.txt are whole mazes of that size.
bool filesWhole(Size size) {
  const std::uintmax_t bytes = textFileBytes(size.width, size.height);
  std::error_code error;
  return std::filesystem::file_size("Maze.txt", error) == bytes &&
         std::filesystem::file_size("Ans.txt", error) == bytes;
}

// Whether the tests here can run the program as they mean to.
std::string unsupported() {
  if (underAddressSanitizer) {
    return "AddressSanitizer's shadow memory is over any limit here";
  }
  if (programUnderTest().size() > 1) {
    return "wine's own memory is over any limit here";
  }
  return "";
}

// Takes the sizes offered; returns the one whose files the current folder holds, whole, or
// none.
Size writtenOf(const std::vector<Size>& offered) {
  const auto whole = std::find_if(offered.begin(), offered.end(), filesWhole);
  return whole != offered.end() ? *whole : Size{0, 0};
}

// Takes a group and its limit, a shape and whether the files are kept in memory; in the current
// folder, offers sizes from above the largest the memory check accepts downwards, and expects
// the first accepted pass whole. Returns the size accepted.
Size expectLargestAcceptedRunsWhole(const MemoryGroup& group, std::uint64_t limit, Shape shape,
                                    bool filesInMemory) {
  Surroundings contained;
  contained.controlGroup = group.folder();
  // A gigabyte or so written behind, at the pace of the disk.
  contained.deadlineSeconds = 300;
  // The view, as large again as the files, goes where it costs nothing to read, and is spelled
  // and counted as for a terminal; the size accepted is the one whose files are whole.
  contained.errorStreamFile = "/dev/null";
  const std::vector<Size> offered = descendingSizes(shape, limit, filesInMemory);
  const MazeRun run = runMaze(offering(offered), std::filesystem::current_path(), contained);
  const Size accepted = writtenOf(offered);
  SCOPED_TRACE(std::to_string(accepted.width) + " x " + std::to_string(accepted.height));
  EXPECT_EQ(run.signal, 0) << "killed";
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(filesWhole(accepted));
  // The check leaves little unused: its need is near the limit, and so is the size, whose
  // cells take about half a byte in squares and narrow mazes, the carving's room and way. Mazes
  // 7 cells high take as much again for a band of a line whose text is far longer than its
  // rooms, and their rooms' border is as large as their rooms.
  EXPECT_GT(needOf(accepted, filesInMemory), limit / 10 * 9);
  if (!filesInMemory) {
    EXPECT_GT(3 * static_cast<std::uint64_t>(accepted.width) * accepted.height,
              shape == Shape::SevenHigh ? 2 * limit : 4 * limit);
  }
  return accepted;
}

// Takes a group and a size the memory check accepted there; expects it accepted again after a
// repeat and after starting over, and every pass whole.
void expectAcceptedAgain(const MemoryGroup& group, Size size) {
  const std::string side = std::to_string(size.width) + " " + std::to_string(size.height) + "\n";
  Surroundings contained;
  contained.controlGroup = group.folder();
  // A gigabyte or so written behind, at the pace of the disk.
  contained.deadlineSeconds = 300;
  // As above; a size refused would be asked for again, and the input would run out there.
  contained.errorStreamFile = "/dev/null";
  const MazeRun run =
      runMaze(side + "1\n0\n1\n" + side + "0\n0\n", std::filesystem::current_path(), contained);
  EXPECT_EQ(run.signal, 0) << "killed";
  EXPECT_EQ(run.status, 0) << "refused";
  EXPECT_TRUE(filesWhole(size));
}

constexpr std::uint64_t groupLimit = 128 * mib;

// The tests in control groups, each in a folder of its own; skipped where they cannot run.
class ControlGroup : public testing::Test {
 protected:
  void SetUp() override {
    if (!unsupported().empty()) {
      GTEST_SKIP() << unsupported();
    }
  }
  TempDir dir;
};

TEST_F(ControlGroup, TheLargestAcceptedSizeOfEveryShapeRunsWhole) {
  for (const bool onParent : {false, true}) {
    for (const Shape shape : {Shape::Square, Shape::Seven, Shape::Nine, Shape::SevenHigh}) {
      SCOPED_TRACE(std::string(nameOf(shape)) + (onParent ? ", limit on the parent" : ""));
      MemoryGroup group(groupLimit, onParent);
      if (!group.why().empty()) {
        GTEST_SKIP() << group.why();
      }
      expectLargestAcceptedRunsWhole(group, groupLimit, shape, fileMemory("Maze.txt").inMemory);
    }
  }
}

// Takes a file's path; returns how many of its bytes the page cache holds now, as fincore says,
// or -1 when that cannot be told.
std::int64_t cachedBytesOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd == -1 || fstat(fd, &status) != 0 || status.st_size == 0) {
    if (fd != -1) {
      close(fd);
    }
    return -1;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  void* const mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED) {
    return -1;
  }
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> pages((size + page - 1) / page);
  std::int64_t cached = -1;
  if (mincore(mapped, size, pages.data()) == 0) {
    cached =
        static_cast<std::int64_t>(page) *
        std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return (p & 1U) != 0; });
  }
  munmap(mapped, size);
  return cached;
}

TEST_F(ControlGroup, WhatCannotWaitInThePageCacheIsWrittenBehind) {
  if (fileMemory("Maze.txt").inMemory) {
    GTEST_SKIP() << "the folder is kept in memory, where nothing is written behind";
  }
  MemoryGroup group(groupLimit, false);
  if (!group.why().empty()) {
    GTEST_SKIP() << group.why();
  }
  // Files of 340 MB each in a group of 128 MiB: the page cache beside the pass cannot hold them.
  // Written behind, each keeps a few megabytes of it at most, seen from outside once the pass is
  // done and before the group goes; left to the kernel, the group's cache would keep what headroom
  // the pass left it, tens of megabytes.
  Surroundings contained;
  contained.controlGroup = group.folder();
  contained.deadlineSeconds = 300;
  contained.arguments = {"-q", "13001", "13001"};
  const MazeRun run = runMaze("", std::filesystem::current_path(), contained);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"Maze.txt", "Ans.txt"}) {
    const std::int64_t cached = cachedBytesOf(name);
    ASSERT_GE(cached, 0) << name;
    // What an output written behind holds at most, and the last stretch, which no later one
    // sends on.
    EXPECT_LE(static_cast<std::uint64_t>(cached), 2 * writeBehindCacheBytes) << name;
  }
}

TEST_F(ControlGroup, ASizeAcceptedOnceIsAcceptedAgainAfterARepeatAndAStartOver) {
  MemoryGroup group(groupLimit, false);
  if (!group.why().empty()) {
    GTEST_SKIP() << group.why();
  }
  const bool inMemory = fileMemory("Maze.txt").inMemory;
  // The second time, its own files fill the group's page cache.
  expectAcceptedAgain(group,
                      expectLargestAcceptedRunsWhole(group, groupLimit, Shape::Square, inMemory));
}

TEST_F(ControlGroup, PageCacheCountsAsRoom) {
  MemoryGroup group(groupLimit, false);
  if (!group.why().empty()) {
    GTEST_SKIP() << group.why();
  }
  // A file of twice the limit, written and read inside the group, fills it with page cache.
  const pid_t child = fork();
  if (child == 0) {
    writeFile(group.folder() + "/cgroup.procs", std::to_string(getpid()));
    execute({"sh", "-c", "head -c 268435456 /dev/zero >cache && cat cache >/dev/null"});
  }
  ASSERT_EQ(exitStatusOf(child), 0);
  expectLargestAcceptedRunsWhole(group, groupLimit, Shape::Square, fileMemory("Maze.txt").inMemory);
  std::filesystem::remove("cache");
}

TEST_F(ControlGroup, FilesInAFolderKeptInMemoryAreCountedInThePass) {
  MemoryGroup group(groupLimit, false);
  if (!group.why().empty()) {
    GTEST_SKIP() << group.why();
  }
  std::filesystem::create_directory("in-memory");
  // In a mount namespace of this test's own, which its runs of the program share, and which
  // takes the tmpfs with it however the test ends.
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", "in-memory", "tmpfs", 0, "size=512m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (it takes root)";
  }
  std::filesystem::current_path("in-memory");
  EXPECT_TRUE(fileMemory("Maze.txt").inMemory);
  // The second time, its files, charged to the group, are given back as they are emptied.
  expectAcceptedAgain(group,
                      expectLargestAcceptedRunsWhole(group, groupLimit, Shape::Square, true));
  // Files this process wrote, outside the group, give nothing back to it when emptied: their
  // pages stay charged here.
  for (const char* name : {"Maze.txt", "Ans.txt"}) {
    writeFile(name, std::string(groupLimit / 4, 'o'));
  }
  expectLargestAcceptedRunsWhole(group, groupLimit, Shape::Square, true);
  std::filesystem::current_path("..");
  umount("in-memory");
}

TEST(AddressSpaceLimit, ASizeAcceptedOnceIsAcceptedAgainAfterARepeatAndAStartOver) {
  if (!unsupported().empty()) {
    GTEST_SKIP() << unsupported();
  }
  TempDir dir;
  Surroundings limited;
  limited.addressSpaceLimit = 64 * mib;
  // The program's own mappings, its libraries' among them, take a few megabytes of the limit.
  const MazeRun first =
      runMaze(offering(descendingSizes(Shape::Square, 60 * mib, false)), dir.path(), limited);
  const Size largest = acceptedIn(first);
  EXPECT_EQ(first.status, 0);
  ASSERT_TRUE(filesWhole(largest));
  // Beside the largest no thread's stack fits; beside smaller ones the spellers' and the
  // remover's do, and what they mapped must be gone by the next pass.
  for (const double cells : {1.0, 0.9, 0.8, 0.6}) {
    const Size size = sizeOf(Shape::Square, std::llround(largest.width * std::sqrt(cells)));
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const std::string side = std::to_string(size.width) + " " + std::to_string(size.height) + "\n";
    // A repeat, a start over, another start over.
    std::string input = side;
    input += "1\n0\n1\n";
    input += side;
    input += "0\n1\n";
    input += side;
    input += "0\n0\n";
    const MazeRun run = runMaze(input, dir.path(), limited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.find(outOfMemory), std::string::npos) << "refused";
    EXPECT_TRUE(filesWhole(size));
  }
}

TEST(StackLimit, AnyStackTheProgramStartsWithIsNoCrash) {
  if (programUnderTest().size() > 1 || underAddressSanitizer) {
    GTEST_SKIP() << "ulimit -s is the build machine's, and AddressSanitizer's stack is larger";
  }
  // As `ulimit -s 16` and more: below about 14 KiB the dynamic loader itself fails, before the
  // program's first line. The system's files are read, the maze carved and its pages drawn on
  // the program's threads alike.
  for (const bool soft : {false, true}) {
    for (const std::uint64_t kib : {16, 20, 24, 32, 64}) {
      SCOPED_TRACE(std::to_string(kib) + (soft ? " KiB, soft" : " KiB, soft and hard"));
      TempDir dir;
      Surroundings small;
      small.stackLimit = kib * 1024;
      small.softLimitsOnly = soft;
      small.arguments = {"-q", "--svg", "--pdf", "1001", "1001"};
      // At 16 KiB the dynamic loader itself fails now and then, before the program's first
      // line, where the system starts the stack at random a little lower: a run has three tries.
      MazeRun run = runMaze("", dir.path(), small);
      for (int tries = 1; kib == 16 && run.signal == SIGSEGV && tries < 3; ++tries) {
        run = runMaze("", dir.path(), small);
      }
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(filesWhole({1001, 1001}));
    }
  }
}

TEST(MemoryCheck, ASizeQuestionReadsEachSystemFileOnce) {
  if (programUnderTest().size() > 1 || underAddressSanitizer) {
    GTEST_SKIP() << "a library loaded first is the build machine's, and AddressSanitizer's place";
  }
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* input;
  };
  const Case cases[] = {
      {"on the command line", {"-q", "101", "101"}, ""},
      {"in the dialogue", {"-q"}, "101 101\n0\n0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Surroundings counting;
    counting.environment = {{"LD_PRELOAD", COUNTING_OPENS_LIBRARY},
                            {"MAZE_OPENED_FILES", dir.path() + "/opened"}};
    counting.arguments = c.arguments;
    const MazeRun run = runMaze(c.input, dir.path(), counting);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string opened = readFile("opened");
    ASSERT_NE(opened.find("/proc/meminfo"), std::string::npos) << opened;
    // Every line is "1 path": read once, so that the question's figures are of one moment.
    for (std::size_t at = 0; at < opened.size(); at = opened.find('\n', at) + 1) {
      EXPECT_EQ(opened.compare(at, 2, "1 "), 0) << opened;
    }
  }
}

}  // namespace
