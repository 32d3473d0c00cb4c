// The ending signals: the clean-up's steps, taken once each before the signal ends the program as
// it would have; and, once a pass's new files have lost their temporary names, what had them
// before has them still. Each test starts from a process that has given no step yet, so these
// stand alone.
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
#include "platform/process.h"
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

// Where the clean-up's steps below say they were taken.
int stepsTaken = -1;

// Takes a letter; says it was taken.
void sayTaken(const char* letter) {
  const ssize_t written = write(stepsTaken, letter, 1);
  static_cast<void>(written);
}

void stepA() {
  sayTaken("A");
}

void stepB() {
  sayTaken("B");
}

extern "C" void earlierEndingHandler(int /*signal*/) {
  sayTaken("E");
  _exit(7);
}

TEST(EndingSignals, TakeEachStepOnceInTurnAndThenEndAsTheyWould) {
  struct Case {
    const char* what;
    int signal;
    void (*before)(int);  // What had the signal before; null for its default.
    const char* taken;
    int exitStatus;  // -1: ended by the signal.
  };
  const Case cases[] = {
      {"its default", SIGHUP, nullptr, "AB", -1},
      {"an earlier handler", SIGTERM, earlierEndingHandler, "ABE", 7},
      {"ignored, as a background job's Ctrl-C", SIGINT, SIG_IGN, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int taken[2];
    ASSERT_EQ(pipe(taken), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(taken[0]);
      stepsTaken = taken[1];
      alarm(10);  // A handler that never lets the signal end the program hangs no test.
      if (c.before != nullptr) {
        std::signal(c.signal, c.before);
      }
      cleanUpOnEnding(stepA);
      cleanUpOnEnding(stepB);
      cleanUpOnEnding(stepA);
      kill(getpid(), c.signal);
      _exit(0);
    }
    close(taken[1]);
    std::string steps;
    char step = 0;
    while (read(taken[0], &step, 1) == 1) {
      steps += step;
    }
    close(taken[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(steps, c.taken);
    if (c.exitStatus == -1) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitStatus) << status;
    }
  }
}

}  // namespace
