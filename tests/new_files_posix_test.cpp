// The ending signals while a pass's new files have temporary names, and after: what had them
// before has them still, once the names are gone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "test_support.h"

namespace {

extern "C" void handlerBeforeTheFiles(int /*signal*/) {
  _exit(7);
}

// Returns the names in the current folder, in order.
std::vector<std::string> folderNames() {
  std::vector<std::string> names;
  const std::filesystem::directory_iterator folder(".");
  std::transform(begin(folder), end(folder), std::back_inserter(names),
                 [](const auto& entry) { return entry.path().filename().string(); });
  std::sort(names.begin(), names.end());
  return names;
}

TEST(NewFiles, LeaveTheEndingSignalsToWhatHadThemOnceTheNamesAreGone) {
  struct Case {
    const char* what;
    bool whole;
  };
  for (const Case c : {Case{"put in place", true}, Case{"abandoned", false}}) {
    for (const int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(signal));
      TempDir dir;
      for (const char* name : {"Maze.txt", "Ans.txt"}) {
        writeFile(name, "an earlier maze\n");
      }
      const pid_t child = fork();
      if (child == 0) {
        alarm(10);  // A handler that never lets the signal end the program hangs no test.
        struct sigaction mine {};
        mine.sa_handler = handlerBeforeTheFiles;
        sigemptyset(&mine.sa_mask);
        sigaction(signal, &mine, nullptr);
        NewFile files[2];
        if (!openNewFile("Maze.txt", true, files[0]) || !openNewFile("Ans.txt", true, files[1])) {
          _exit(3);
        }
        for (NewFile& file : files) {
          std::fputs("a new maze\n", file.file);
        }
        if (finishNewFiles(files, 2, c.whole) != 2) {
          _exit(4);
        }
        removeOldFiles(files, 2);
        kill(getpid(), signal);
        _exit(5);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7)
          << "not the earlier handler's end: " << status;
      EXPECT_EQ(readFile("Maze.txt"), c.whole ? "a new maze\n" : "an earlier maze\n");
      EXPECT_EQ(folderNames(), (std::vector<std::string>{"Ans.txt", "Maze.txt"}));
    }
  }
}

}  // namespace
