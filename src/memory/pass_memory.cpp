#include "memory/pass_memory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <numeric>

#include "maze/generator.h"
#include "output/maze_text.h"
#include "output/outputs.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "util/saturating.h"

namespace {

// What the heap takes for a block of the given bytes: glibc's, with an 8-byte header, rounded
// up to 16 bytes, at least 32; other heaps take about as much.
constexpr std::uint64_t heapBlockBytes(std::uint64_t bytes) {
  const std::uint64_t taken = (bytes + 8 + 15) / 16 * 16;
  return taken < 32 ? 32 : taken;
}
// The program itself and its libraries, as much of them as it touches, with a margin for how much
// that is from run to run and from library to library.
constexpr std::uint64_t programBytes = 5U << 20U;
// A file kept in memory takes whole pages.
constexpr std::uint64_t pageBytes = 4096;

// The most lines of text made at a time, from a table of a byte a cell: 64 lines read a whole
// cache line of each column of a grid, and half of one of the carving's rooms.
constexpr std::size_t textBandLines = 64;

// Glyph numbers in a band of lines beyond which its lines are fewer: a band's text then takes a
// few megabytes for each thread.
constexpr std::size_t bandCells = std::size_t{1} << 20U;

// Takes a size, the options and the most threads; returns how its text is spelled: in bands of
// textBandLines, or fewer where lines are so long that a band would take more than a few
// megabytes (at least one), on no more threads than there are bands.
TextPlan planText(std::int32_t width, std::int32_t height, const OutputOptions& options,
                  unsigned spellers) {
  const auto cells = static_cast<std::uint64_t>(width);
  TextPlan text;
  text.bandLines = std::min({std::max<std::size_t>(1, bandCells / static_cast<std::size_t>(width)),
                             textBandLines, static_cast<std::size_t>(height)});
  const std::size_t bands = bandCount(static_cast<std::size_t>(height), text.bandLines);
  const std::size_t most =
      drawsLinesAbove(options) ? 1 : std::min<std::size_t>(spellers, maxSpellers);
  text.spellers = static_cast<unsigned>(std::max<std::size_t>(1, std::min(most, bands)));
  text.aboveLines = drawsLinesAbove(options) ? 1 : 0;
  const std::uint64_t lines = text.bandLines;
  text.bandBytes = saturatingTimes(lines + text.aboveLines, cells);
  // A line end takes a cell's place.
  text.fileBytes = saturatingPlus(
      saturatingTimes(fileGlyphBytes(options), saturatingTimes(lines, saturatingPlus(cells, 1))),
      spellingOverrun);
  text.lineQuadBytes = !options.view && options.utf8Files ? (cells + 3) / 4 : 0;
  text.quadBytes =
      options.view ? saturatingTimes((cells + 3) / 4, static_cast<std::uint64_t>(height)) : 0;
  return text;
}

// Takes the carving's blocks and a plan with its terms; returns whether this machine can
// address what the plan makes, whatever headroom is told: the whole within its address space, and
// each block no larger than its largest object.
bool addressable(const CarvingBytes& carving, const PassPlan& plan) {
  const std::uint64_t memory = totalOf(plan.memory);
  const TextPlan& text = plan.text;
  const std::uint64_t largest =
      std::max({carving.rooms, plan.wayBytes, text.bandBytes, text.fileBytes, text.lineQuadBytes});
  return memory != saturated && memory <= std::numeric_limits<std::size_t>::max() &&
         largest <= static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
}

}  // namespace

std::uint64_t totalOf(const MemoryTerms& terms) {
  const std::uint64_t parts[] = {terms.rooms, terms.way, terms.spellers, terms.fixed,
                                 terms.program};
  return std::accumulate(std::begin(parts), std::end(parts), std::uint64_t{0}, saturatingPlus);
}

PassPlan measurePass(std::int32_t width, std::int32_t height, const OutputOptions& options,
                     unsigned spellers) {
  PassPlan plan;
  plan.text = planText(width, height, options, spellers);
  const CarvingBytes carving = carvingBytes(width, height);
  plan.wayBytes = std::max(carving.way, plan.text.quadBytes);
  MemoryTerms& terms = plan.memory;
  terms.rooms = heapBlockBytes(carving.rooms);
  terms.way = heapBlockBytes(plan.wayBytes);
  // Each thread spelling the text has its band's glyph numbers and its text in both files. In
  // mazes a few cells high the band is the whole maze.
  const TextPlan& text = plan.text;
  const std::uint64_t blocks[] = {text.bandBytes, text.fileBytes, text.fileBytes,
                                  text.lineQuadBytes};
  const std::uint64_t speller =
      std::accumulate(std::begin(blocks), std::end(blocks), std::uint64_t{0},
                      [](std::uint64_t sum, std::uint64_t block) {
                        return saturatingPlus(sum, block != 0 ? heapBlockBytes(block) : 0);
                      });
  terms.spellers = saturatingTimes(speller, text.spellers);
  terms.fixed = heapBlockBytes(std::accumulate(
      std::begin(outputForms), std::end(outputForms), options.view ? viewBufferBytes : 0,
      [&](std::uint64_t sum, const OutputForm& form) {
        return form.asked(options) ? saturatingPlus(sum, form.writerBytes(width, height, options))
                                   : sum;
      }));
  terms.program = programBytes;
  return plan;
}

std::uint64_t fileMemoryBytes(FileMemory file, std::uint64_t bytes) {
  if (!file.inMemory) {
    return 0;
  }
  const std::uint64_t taken = saturatingPlus(bytes, pageBytes - 1) / pageBytes * pageBytes;
  return taken > file.heldBytes ? taken - file.heldBytes : 0;
}

PassPlan planPass(std::int32_t width, std::int32_t height, const OutputOptions& options,
                  unsigned spellers, const MemoryHeadroom& headroom, std::uint64_t filesBytes,
                  std::uint64_t diskBytes, std::uint64_t behindBytes) {
  // Each speller beside this thread maps a stack.
  const std::uint64_t stack = threadStackBytes();
  const CarvingBytes carving = carvingBytes(width, height);
  PassPlan plan = measurePass(width, height, options, spellers);
  for (unsigned count = plan.text.spellers; count >= 1; --count) {
    plan = measurePass(width, height, options, count);
    const std::uint64_t memory = totalOf(plan.memory);
    const std::uint64_t mapped = saturatingPlus(memory, saturatingTimes(stack, count - 1));
    const std::uint64_t resident = saturatingPlus(memory, filesBytes);
    plan.writeBehind = resident > headroom.resident || headroom.resident - resident < diskBytes;
    const std::uint64_t need = plan.writeBehind ? saturatingPlus(resident, behindBytes) : resident;
    plan.fits =
        addressable(carving, plan) && mapped <= headroom.mapped && need <= headroom.resident;
    if (plan.fits) {
      break;
    }
  }
  return plan;
}
