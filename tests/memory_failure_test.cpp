// Memory that runs out in the middle of a pass, wherever the pass allocates: this test program
// replaces operator new so that the n-th allocation from a chosen moment fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "dialogue/dialogue.h"
#include "expected_texts.h"
#include "platform/console_encoding.h"
#include "test_support.h"

namespace {

// How many allocations are still to succeed before one fails; negative for no failure.
long allocationsBeforeFailure = -1;
bool failed = false;

}  // namespace

void* operator new(std::size_t size) {
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    failed = true;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) {
    --allocationsBeforeFailure;
  }
  if (void* block = std::malloc(size != 0 ? size : 1)) {
    return block;
  }
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept {
  std::free(block);
}

namespace {

const std::string askSize = widthPrompt + heightPrompt;

TEST(OutOfMemory, AnyAllocationOfAPassThatFailsGivesTheMessageAndTheSizeQuestions) {
  TempDir dir;
  setConsoleEncoding(ConsoleEncoding::Utf8);
  int refusals = 0;
  for (long allowed = 0;; ++allowed) {
    SCOPED_TRACE("allocation " + std::to_string(allowed));
    writeFile("Maze.txt", "an earlier maze\n");
    writeFile("Ans.txt", "an earlier answer\n");
    std::istringstream input("101 101\n0\n0\n");
    int status = -1;
    failed = false;
    const std::string console = captureConsole([&] {
      allocationsBeforeFailure = allowed;
      status = runDialogue(input);
      allocationsBeforeFailure = -1;
    });
    if (!failed) {
      break;
    }
    if (console.find(withPlatformLineEnds(outOfMemory)) == std::string::npos) {
      // A failure the program has a way around: the random source's, whose fallback makes a
      // whole pass, or the input stream's own, which reads as an unreadable number.
      EXPECT_TRUE(status == 0 || status == 1) << status;
      continue;
    }
    // Refused, whether the grids or anything later could not be had: the message and the
    // size questions again, which read the two answers as a size.
    ++refusals;
    EXPECT_EQ(status, 1);
    EXPECT_EQ(console, withPlatformLineEnds(joined({askSize, "101,101\n", outOfMemory, askSize,
                                                    "0,0\n", sizeRule, widthPrompt, "\n"})));
    EXPECT_EQ(readFile("Maze.txt"), "an earlier maze\n");
    EXPECT_EQ(readFile("Ans.txt"), "an earlier answer\n");
  }
  // At least the grids, the carving's stack, the visited grid, the search's stack and the
  // text buffers can fail.
  EXPECT_GE(refusals, 5);
}

}  // namespace
