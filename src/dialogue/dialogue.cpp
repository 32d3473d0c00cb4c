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
#include "output/outputs.h"
#include "pass/measured_run.h"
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

// What the passes of a dialogue or of a command share: where their mazes take their seeds (with
// --seed, each the one after the maze before it's, and without, the start rooms from the
// system's source) and the progress line they are shown on.
struct Passes {
  std::optional<std::uint64_t> nextSeed;
  StartRoomSeeds systemSeeds;
  ProgressLine line;
  ProgressHook progress;  // The line's, where it is shown; no one's elsewhere.
  // A size given on the command line: a file that cannot be opened or written is named in one
  // line, as GNU programs do, rather than in the dialogue's words.
  bool namedFaults = false;
};

// Takes the size, the memory cap, the output options, what the passes share, where to put the
// plan of the next pass and whether its files' bytes were counted by making them into no file;
// checks the headroom of that pass (with --count, of the run) by the most its files could take,
// and where the disk has not that, by what its mazes' files do take, made first into no file
// with the seeds they will have. Returns what stands in the way, if anything.
PassHeadroom checkHeadroom(MazeSize size, std::uint64_t memoryCap, const OutputOptions& options,
                           const Passes& passes, PassPlan& plan, bool& measured) {
  measured = false;
  const PassHeadroom headroom = headroomForPass(size.width, size.height, memoryCap, options, plan);
  if (headroom != PassHeadroom::DiskShort || !passes.nextSeed) {
    return headroom;
  }
  const std::optional<std::vector<std::uint64_t>> bytes =
      measureRunFiles(size, options, *passes.nextSeed, plan);
  if (!bytes) {
    return headroom;
  }
  measured = true;
  return headroomForPass(size.width, size.height, memoryCap, options, plan, &*bytes);
}

// Takes the input stream, the memory cap, the output options, what the passes share and where
// to put the size, the plan of the pass and whether its files' bytes were counted so; asks for
// sizes until one is acceptable and its pass has headroom. Returns EndOfInput when the input runs
// out first.
SizeResult acceptSizeWithHeadroom(std::istream& input, std::uint64_t memoryCap,
                                  const OutputOptions& options, const Passes& passes,
                                  MazeSize& size, PassPlan& plan, bool& measured) {
  for (;;) {
    if (readMazeSize(input, size) == SizeResult::EndOfInput) {
      return SizeResult::EndOfInput;
    }
    const PassHeadroom headroom = checkHeadroom(size, memoryCap, options, passes, plan, measured);
    if (headroom == PassHeadroom::Enough) {
      return SizeResult::Accepted;
    }
    writeDialogueText(headroom == PassHeadroom::DiskShort ? DialogueText::DiskShort
                                                          : DialogueText::OutOfMemory);
  }
}

// Takes the size, the maze's ticket, the output options, the plan of the pass, what the passes
// share, the run's PDFs (null for the pass's own) and where to hand the thread that removes the
// old files (null to wait for it here); runs one pass, its progress line counted from now, and
// says why its files did not come out when they did not. Returns how they came out, or nothing
// when memory ran out on the way.
std::optional<RenderResult> runPass(MazeSize size, const MazeTicket& maze,
                                    const OutputOptions& options, const PassPlan& plan,
                                    Passes& passes, PdfDocument* documents, Thread* cleanup) {
  passes.line.start();
  const PassRun run{documents, documents != nullptr || options.count > 0, passes.progress};
  FileFault fault;
  const std::optional<RenderResult> result =
      runPass(size, maze, options, plan, run, passes.systemSeeds, cleanup, fault);
  if (result && (*result == RenderResult::NotOpened || *result == RenderResult::NotWritten)) {
    writeFileFault(fault, passes.namedFaults);
  }
  return result;
}

enum class PassesEnd { Declined, OutOfMemory, DiskShort };

// Takes what the passes share and the maze's sheet (0 without --count); returns the next maze's
// ticket, with its seed.
MazeTicket nextMaze(Passes& passes, unsigned sheet = 0) {
  const MazeTicket maze{passes.nextSeed, sheet};
  if (passes.nextSeed) {
    passes.nextSeed = *passes.nextSeed + 1;  // Past the largest, the seeds go on from 0.
  }
  return maze;
}

// Takes the input stream, the size, the output options, the memory cap, the plan of a pass of
// the size, whether its files' bytes were counted so and what the passes share; runs passes for
// as long as the user asks for another, each counted again first where the first was, since
// another maze's files take other bytes. Returns why they ended.
PassesEnd runPasses(std::istream& input, MazeSize size, const OutputOptions& options,
                    std::uint64_t memoryCap, PassPlan plan, bool measured, Passes& passes) {
  // Removes a pass's old files while its question waits, and is done before anything follows.
  Thread cleanup;
  const auto waitForCleanup = [&cleanup] {
    if (cleanup.joinable()) {
      cleanup.join();
    }
  };
  for (;;) {
    if (!runPass(size, nextMaze(passes), options, plan, passes, nullptr, &cleanup)) {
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
    if (measured) {
      const PassHeadroom headroom = checkHeadroom(size, memoryCap, options, passes, plan, measured);
      if (headroom != PassHeadroom::Enough) {
        return headroom == PassHeadroom::DiskShort ? PassesEnd::DiskShort : PassesEnd::OutOfMemory;
      }
    }
  }
}

// Takes what the passes are to share, the options and the first maze's seed (none: from the
// system's source); readies the process and them for the passes.
void startPasses(Passes& passes, const OutputOptions& options,
                 std::optional<std::uint64_t> firstSeed) {
  keepFreedMemory();
  passes.nextSeed = firstSeed;
  if (!passes.nextSeed && (options.count > 0 || pagesAsked(options))) {
    // A page shows its maze's seed, so that the seed alone makes it again; a run's seeds follow
    // one another, as with --seed; and a maze of a seed can be measured before it is made.
    passes.nextSeed = osRandomSeed();
  }
  // Nothing of it ever reaches a pipe, a file or a dumb terminal.
  if (consoleIsLiveTerminal()) {
    passes.progress = passes.line.hook();
  }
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

int runDialogue(std::istream& input, const OutputOptions& options, std::uint64_t memoryCap,
                std::optional<std::uint64_t> firstSeed) {
  Passes passes;
  startPasses(passes, options, firstSeed);
  bool clear = true;
  for (;;) {
    if (clear) {
      clearConsole();
    }
    MazeSize size;
    PassPlan plan{};
    bool measured = false;
    if (acceptSizeWithHeadroom(input, memoryCap, options, passes, size, plan, measured) ==
        SizeResult::EndOfInput) {
      // Ends the prompt's line, so that the shell's prompt does not follow it.
      writeConsole("\n");
      return 1;
    }
    const PassesEnd end = runPasses(input, size, options, memoryCap, plan, measured, passes);
    // What the passes kept for one another goes back before the next question, which may wait
    // long and is followed by the memory check of a new size.
    returnFreedMemory();
    if (end != PassesEnd::Declined) {
      // As for a size refused up front: the message, then the size questions below it.
      writeDialogueText(end == PassesEnd::DiskShort ? DialogueText::DiskShort
                                                    : DialogueText::OutOfMemory);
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

int makeMazes(MazeSize maze, const OutputOptions& options, std::uint64_t memoryCap,
              std::optional<std::uint64_t> firstSeed) {
  if (const char* problem = folderProblem(options.folder)) {
    return cannotMake("cannot write files into '", options.folder.empty() ? "." : options.folder,
                      (std::string("': ") + problem + "\n").c_str());
  }
  const unsigned count = options.count;
  Passes passes;
  passes.namedFaults = true;
  startPasses(passes, options, firstSeed);
  PassPlan plan{};
  const std::string size = std::to_string(maze.width) + " x " + std::to_string(maze.height);
  const std::string mazes = count > 0 ? std::to_string(count) + " mazes of " : "a maze of ";
  bool measured = false;
  const PassHeadroom headroom = checkHeadroom(maze, memoryCap, options, passes, plan, measured);
  if (headroom == PassHeadroom::MemoryShort) {
    return cannotMake("a maze of ", size,
                      " cells needs more memory than this process can have now\n");
  }
  if (headroom == PassHeadroom::DiskShort) {
    return cannotMake(("the files of " + mazes).c_str(), size,
                      " cells need more disk space than is free\n");
  }
  if (count == 0) {
    const std::optional<RenderResult> result =
        runPass(maze, nextMaze(passes), options, plan, passes, nullptr, nullptr);
    if (!result) {
      return cannotMake("a maze of ", size, " cells ran out of memory\n");
    }
    return *result == RenderResult::Written ? 0 : 1;
  }
  RunFiles run;
  FileFault fault;
  try {
    if (!openRunFiles(options, plan.replaceFiles, run, fault)) {
      writeFileFault(fault, passes.namedFaults);
      return 1;
    }
  } catch (const std::bad_alloc&) {
    return cannotMake("the PDFs of ", mazes + size, " cells ran out of memory\n");
  }
  bool shown = true;
  for (unsigned sheet = 1; sheet <= count; ++sheet) {
    const std::optional<RenderResult> result =
        runPass(maze, nextMaze(passes, sheet), options, plan, passes,
                options.pdf ? run.documents : nullptr, nullptr);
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
