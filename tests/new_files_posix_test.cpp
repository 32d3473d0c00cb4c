// The ending signals while a pass's new files have temporary names: their handlers are the
// program's only meanwhile, and those that were there before come back once no name is left.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "test_support.h"

namespace {

extern "C" void earlierHandler(int /*signal*/) {}

// Sets a handler of the test's own for SIGINT and SIGTERM for as long as it lives; then puts
// back what was there.
class EarlierHandlers {
 public:
  EarlierHandlers() {
    struct sigaction mine {};
    mine.sa_handler = earlierHandler;
    sigemptyset(&mine.sa_mask);
    for (int i = 0; i < 2; ++i) {
      sigaction(signals[i], &mine, &saved_[i]);
    }
  }
  ~EarlierHandlers() {
    for (int i = 0; i < 2; ++i) {
      sigaction(signals[i], &saved_[i], nullptr);
    }
  }
  EarlierHandlers(const EarlierHandlers&) = delete;
  EarlierHandlers& operator=(const EarlierHandlers&) = delete;

  // Returns whether both signals have the test's handler.
  static bool inPlace() {
    for (const int signal : signals) {
      struct sigaction now {};
      sigaction(signal, nullptr, &now);
      if (now.sa_handler != earlierHandler) {
        return false;
      }
    }
    return true;
  }

  static constexpr int signals[2] = {SIGINT, SIGTERM};

 private:
  struct sigaction saved_[2]{};
};

TEST(NewFiles, GiveTheEndingSignalsBackOnceNoTemporaryNameIsLeft) {
  struct Case {
    const char* what;
    bool whole;
  };
  for (const Case c : {Case{"put in place", true}, Case{"abandoned", false}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const EarlierHandlers earlier;
    for (const char* name : {"Maze.txt", "Ans.txt"}) {
      writeFile(name, "an earlier maze\n");
    }
    NewFile files[2];
    ASSERT_TRUE(openNewFile("Maze.txt", true, files[0]));
    ASSERT_TRUE(openNewFile("Ans.txt", true, files[1]));
    for (NewFile& file : files) {
      std::fputs("a new maze\n", file.file);
    }
    EXPECT_EQ(finishNewFiles(files, 2, c.whole), 2U);
    removeOldFiles(files, 2);
    EXPECT_TRUE(EarlierHandlers::inPlace());
    EXPECT_EQ(readFile("Maze.txt"), c.whole ? "a new maze\n" : "an earlier maze\n");
  }
}

}  // namespace
