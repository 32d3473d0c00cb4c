// Memory that runs out in the middle of a pass, wherever the pass allocates: this test program
// replaces operator new so that the n-th allocation from a chosen moment fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>

#include "dialogue/dialogue.h"
#include "expected_texts.h"
#include "platform/console.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

// How many allocations are still to succeed before one fails; negative for no failure.
long allocationsBeforeFailure = -1;
bool failed = false;
long allocations = 0;

}  // namespace

// Every form of it, so that none goes to a runtime's own (AddressSanitizer has its own).
void* operator new(std::size_t size) {
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    failed = true;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) {
    --allocationsBeforeFailure;
  }
  ++allocations;
  if (void* block = std::malloc(size != 0 ? size : 1)) {
    return block;
  }
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}

// Kept out of line: inlined where the compiler's own operator new allocated, free() looks to GCC
// like a mismatch, which this file's new, malloc's, makes none.
#if defined(__GNUC__)
#define MAZE_OUT_OF_LINE __attribute__((noinline))
#else
#define MAZE_OUT_OF_LINE
#endif

MAZE_OUT_OF_LINE void operator delete(void* block) noexcept {
  std::free(block);
}

MAZE_OUT_OF_LINE void operator delete(void* block, std::size_t /*size*/) noexcept {
  std::free(block);
}

MAZE_OUT_OF_LINE void operator delete[](void* block) noexcept {
  std::free(block);
}

MAZE_OUT_OF_LINE void operator delete[](void* block, std::size_t /*size*/) noexcept {
  std::free(block);
}

MAZE_OUT_OF_LINE void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept {
  std::free(block);
}

MAZE_OUT_OF_LINE void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept {
  std::free(block);
}

namespace {

const std::string askSize = widthPrompt + heightPrompt;

TEST(OutOfMemory, AnyAllocationOfAPassThatFailsGivesTheMessageAndTheSizeQuestions) {
  TempDir dir;
  setConsoleEncoding(ConsoleEncoding::Utf8);
  // A stream's first number allocates its locale's cache of number formats, once for the
  // process; done here, so that every allocation counted below is the dialogue's own. Some
  // runtimes' streams (mingw's) allocate for every number too, and take a failure there as a
  // token that is no number.
  std::int32_t number = 0;
  std::istringstream("7") >> number;
  const long before = allocations;
  std::istringstream("7") >> number;
  const bool numbersAllocate = allocations != before;
  // The text alone, and with every output beside it, each with buffers of its own.
  OutputOptions everyOutput;
  everyOutput.pictures = true;
  everyOutput.png = true;
  everyOutput.pdf = true;
  for (const OutputOptions& options : {OutputOptions{}, everyOutput}) {
    int refusals = 0;
    for (long allowed = 0;; ++allowed) {
      SCOPED_TRACE("allocation " + std::to_string(allowed) + (options.png ? ", every output" : ""));
      writeFile("Maze.txt", "an earlier maze\n");
      writeFile("Ans.txt", "an earlier answer\n");
      std::istringstream input("101 101\n0\n0\n");
      int status = -1;
      failed = false;
      const std::string console = captureConsole([&] {
        allocationsBeforeFailure = allowed;
        status = runDialogue(input, options);
        allocationsBeforeFailure = -1;
      });
      if (!failed) {
        break;
      }
      if (numbersAllocate && console.find(withPlatformLineEnds(outOfMemory)) == std::string::npos) {
        // The stream's own, when a number was read: the dialogue goes on as after a bad token.
        EXPECT_TRUE(status == 0 || status == 1) << status;
        continue;
      }
      if (console.find(withPlatformLineEnds(outOfMemory)) == std::string::npos) {
        // A thread that cannot be started for want of memory leaves its bands to those that run:
        // the pass comes out whole all the same.
        EXPECT_EQ(status, 0);
        EXPECT_NE(console.find(withPlatformLineEnds(repeatQuestion)), std::string::npos);
        EXPECT_EQ(readFile("Maze.txt").size(), 101U * (202 + std::strlen(textLineEnd)));
        EXPECT_EQ(readFile("Ans.txt").size(), 101U * (202 + std::strlen(textLineEnd)));
        continue;
      }
      // Whether the grids or anything later could not be had: the message and the size questions
      // again, which read the two answers as a size. No other allocation fails unsaid: the memory
      // check reads without the heap, and nothing else has a way around a shortage.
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
}

}  // namespace
