#include "dialogue/dialogue.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "dialogue/input.h"
#include "dialogue/progress_line.h"
#include "dialogue/texts.h"
#include "maze/generator.h"
#include "maze/progress.h"
#include "memory/pass_headroom.h"
#include "memory/pass_memory.h"
#include "output/file_names.h"
#include "output/maze_pdf.h"
#include "pass/pass.h"
#include "pass/run_files.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/rand15.h"
#include "platform/resources.h"
#include "platform/seed.h"
#include "platform/threads.h"
#include "solver/carved_route.h"

namespace {

// Takes the input stream; returns the answer to a yes-or-no question, where only 1 means yes.
// An unreadable answer or the end of input is a no; at the end of input the question's line is
// ended, as the user's Enter would have.
bool answeredYes(std::istream& input) {
  std::int32_t answer = 0;
  const ReadResult result = readNumber(input, answer);
  if (result == ReadResult::EndOfInput) {
    writeConsole("\n");
  }
  return result == ReadResult::Number && answer == 1;
}

// Takes the size as read; writes it, "width,height", whatever it is: the numbers, not the keys
// typed (+7 and 007 both echo as 7).
void writeEcho(MazeSize size) {
  char echo[32];
  const int length = std::snprintf(echo, sizeof echo, "%d,%d\n", size.width, size.height);
  writeConsole(echo, static_cast<std::size_t>(length));
}

// Takes the size typed; returns whether it is an odd pair of at least 7.
bool sizeAcceptable(MazeSize size) {
  return size.height % 2 != 0 && size.width % 2 != 0 && size.width >= 7 && size.height >= 7;
}

// Takes the input stream, the memory cap, the output options and where to put the size and the
// plan of the pass; asks for sizes until one is acceptable and its pass has headroom. Returns
// EndOfInput when the input runs out first.
SizeResult acceptSizeWithHeadroom(std::istream& input, std::uint64_t memoryCap,
                                  const OutputOptions& options, MazeSize& size, PassPlan& plan) {
  for (;;) {
    if (readMazeSize(input, size) == SizeResult::EndOfInput) {
      return SizeResult::EndOfInput;
    }
    const PassHeadroom headroom =
        headroomForPass(size.width, size.height, memoryCap, options, plan);
    if (headroom == PassHeadroom::Enough) {
      return SizeResult::Accepted;
    }
    writeDialogueText(headroom == PassHeadroom::DiskShort ? DialogueText::DiskShort
                                                          : DialogueText::OutOfMemory);
  }
}

// What the passes of a dialogue or of a command share: where their mazes take their seeds (with
// --seed, each the one after the maze before it's, and without, the start rooms from the
// system's source) and the progress line they are shown on.
struct Passes {
  std::optional<std::uint64_t> nextSeed;
  StartRoomSeeds systemSeeds;
  ProgressLine line;
  // A size given on the command line: a file that cannot be opened or written is named in one
  // line, as GNU programs do, rather than in the dialogue's words.
  bool namedFaults = false;
};

// Takes the size, the output options, the plan of the pass, what the passes share, the run's
// PDFs (null for the pass's own) and where to hand the thread that removes the old files (null to
// wait for it here); runs one pass, its progress line counted from now, and says why its files did
// not come out when they did not. Returns how they came out, or nothing when memory ran out on the
// way.
std::optional<RenderResult> runPass(MazeSize size, const OutputOptions& options,
                                    const PassPlan& plan, Passes& passes, PdfDocument* documents,
                                    Thread* cleanup) {
  passes.line.start();
  const PassRun run{documents, documents != nullptr || options.sheets > 0};
  FileFault fault;
  const std::optional<RenderResult> result =
      runPass(size, options, plan, run, passes.systemSeeds, cleanup, fault);
  if (result && (*result == RenderResult::NotOpened || *result == RenderResult::NotWritten)) {
    writeFileFault(fault, passes.namedFaults);
  }
  return result;
}

enum class PassesEnd { Declined, OutOfMemory };

// Takes the options and what the passes share; returns the options of the next maze, with its
// seed.
OutputOptions nextMaze(const OutputOptions& options, Passes& passes) {
  OutputOptions maze = options;
  maze.seed = passes.nextSeed;
  if (passes.nextSeed) {
    passes.nextSeed = *passes.nextSeed + 1;  // Past the largest, the seeds go on from 0.
  }
  return maze;
}

// Takes the input stream, the size, the output options, the plan of a pass of the size and what
// the passes share; runs passes for as long as the user asks for another. Returns why they ended.
PassesEnd runPasses(std::istream& input, MazeSize size, const OutputOptions& options,
                    const PassPlan& plan, Passes& passes) {
  // Removes a pass's old files while its question waits, and is done before anything follows.
  Thread cleanup;
  const auto waitForCleanup = [&cleanup] {
    if (cleanup.joinable()) {
      cleanup.join();
    }
  };
  for (;;) {
    if (!runPass(size, nextMaze(options, passes), plan, passes, nullptr, &cleanup)) {
      waitForCleanup();
      return PassesEnd::OutOfMemory;
    }
    writeDialogueText(DialogueText::RepeatQuestion);
    const bool again = answeredYes(input);
    waitForCleanup();
    if (!again) {
      return PassesEnd::Declined;
    }
    clearConsole();
  }
}

// Takes the options from the command line and what the passes are to share; readies the process
// for its passes and returns the options they are run with.
OutputOptions startPasses(const OutputOptions& asked, Passes& passes) {
  keepFreedMemory();
  OutputOptions options = asked;
  // Nothing of it ever reaches a pipe, a file or a dumb terminal.
  if (consoleIsLiveTerminal()) {
    options.progress = passes.line.hook();
  }
  return options;
}

// Takes the pieces of a one-line message; writes them to the error stream, the middle one as it
// came from the command line. Returns the exit status of a maze that could not be made.
int cannotMake(const char* before, const std::string& argument, const char* after) {
  writeConsole("maze: ");
  writeConsole(before);
  writeConsoleArgument(argument.c_str());
  writeConsole(after);
  return 1;
}

}  // namespace

SizeResult readMazeSize(std::istream& input, MazeSize& size) {
  for (;;) {
    writeDialogueText(DialogueText::WidthPrompt);
    ReadResult result = readNumber(input, size.width);
    if (result == ReadResult::Number) {
      writeDialogueText(DialogueText::HeightPrompt);
      result = readNumber(input, size.height);
    }
    if (result == ReadResult::EndOfInput) {
      return SizeResult::EndOfInput;
    }
    if (result == ReadResult::Number) {
      writeEcho(size);
      if (sizeAcceptable(size)) {
        return SizeResult::Accepted;
      }
    }
    writeDialogueText(DialogueText::SizeRule);
  }
}

int runDialogue(std::istream& input, const OutputOptions& options, std::uint64_t memoryCap) {
  Passes passes;
  passes.nextSeed = options.seed;
  const OutputOptions passOptions = startPasses(options, passes);
  bool clear = true;
  for (;;) {
    if (clear) {
      clearConsole();
    }
    MazeSize size;
    PassPlan plan{};
    if (acceptSizeWithHeadroom(input, memoryCap, passOptions, size, plan) ==
        SizeResult::EndOfInput) {
      // Ends the prompt's line, so that the shell's prompt does not follow it.
      writeConsole("\n");
      return 1;
    }
    const PassesEnd end = runPasses(input, size, passOptions, plan, passes);
    // What the passes kept for one another goes back before the next question, which may wait
    // long and is followed by the memory check of a new size.
    returnFreedMemory();
    if (end == PassesEnd::OutOfMemory) {
      // As for a size refused up front: the message, then the size questions below it.
      writeDialogueText(DialogueText::OutOfMemory);
      clear = false;
      continue;
    }
    writeDialogueText(DialogueText::StartOverQuestion);
    if (!answeredYes(input)) {
      return 0;
    }
    clear = true;
  }
}

int makeMazes(std::int32_t width, std::int32_t height, unsigned count, const OutputOptions& options,
              std::uint64_t memoryCap) {
  if (const char* problem = folderProblem(options.folder)) {
    return cannotMake("cannot write files into '", options.folder.empty() ? "." : options.folder,
                      (std::string("': ") + problem + "\n").c_str());
  }
  const MazeSize maze{width, height};
  Passes passes;
  passes.namedFaults = true;
  OutputOptions passOptions = startPasses(options, passes);
  passOptions.sheets = count;
  if (count > 0 && !passOptions.seed) {
    // Each sheet shows its seed, and the seeds follow one another, as with --seed.
    passOptions.seed = osRandomSeed();
  }
  PassPlan plan{};
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  const std::string mazes = count > 0 ? std::to_string(count) + " mazes of " : "a maze of ";
  const PassHeadroom headroom = headroomForPass(width, height, memoryCap, passOptions, plan);
  if (headroom == PassHeadroom::MemoryShort) {
    return cannotMake("a maze of ", size,
                      " cells needs more memory than this process can have now\n");
  }
  if (headroom == PassHeadroom::DiskShort) {
    return cannotMake(("the files of " + mazes).c_str(), size,
                      " cells need more disk space than is free\n");
  }
  passes.nextSeed = passOptions.seed;
  if (count == 0) {
    const std::optional<RenderResult> result =
        runPass(maze, nextMaze(passOptions, passes), plan, passes, nullptr, nullptr);
    if (!result) {
      return cannotMake("a maze of ", size, " cells ran out of memory\n");
    }
    return *result == RenderResult::Written ? 0 : 1;
  }
  RunFiles run;
  FileFault fault;
  try {
    if (!openRunFiles(passOptions, plan.replaceFiles, count, run, fault)) {
      writeFileFault(fault, passes.namedFaults);
      return 1;
    }
  } catch (const std::bad_alloc&) {
    return cannotMake("the PDFs of ", mazes + size, " cells ran out of memory\n");
  }
  bool shown = true;
  for (unsigned sheet = 1; sheet <= count; ++sheet) {
    OutputOptions sheetOptions = nextMaze(passOptions, passes);
    sheetOptions.sheet = sheet;
    sheetOptions.fileNumber = sheetNumber(sheet, count);
    const std::optional<RenderResult> result = runPass(
        maze, sheetOptions, plan, passes, passOptions.pdf ? run.documents : nullptr, nullptr);
    if (!result || *result == RenderResult::NotOpened || *result == RenderResult::NotWritten) {
      abandonRunFiles(run);
      return result ? 1 : cannotMake("a maze of ", size, " cells ran out of memory\n");
    }
    shown = shown && *result == RenderResult::Written;
    if (!runFilesWritten(run, fault)) {
      writeFileFault(fault, passes.namedFaults);
      return 1;
    }
  }
  if (!finishRunFiles(run, fault)) {
    writeFileFault(fault, passes.namedFaults);
    return 1;
  }
  return shown ? 0 : 1;
}
