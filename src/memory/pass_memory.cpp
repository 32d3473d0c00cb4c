#include "memory/pass_memory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numeric>

#include "util/saturating.h"
#include "output/maze_text.h"
#include "platform/files.h"
#include "platform/resources.h"

namespace {

// What the heap takes for a block of the given bytes: glibc's, with an 8-byte header, rounded
// up to 16 bytes, at least 32; other heaps take about as much.
constexpr std::uint64_t heapBlockBytes(std::uint64_t bytes) {
  const std::uint64_t taken = (bytes + 8 + 15) / 16 * 16;
  return taken < 32 ? 32 : taken;
}
// The program itself and its libraries, as much of them as it touches, with room for how much
// that is from run to run and from library to library.
constexpr std::uint64_t programBytes = 5U << 20U;
// A file kept in memory takes whole pages.
constexpr std::uint64_t pageBytes = 4096;

// Takes a size and the bytes a glyph takes; returns the bytes of its text, line ends included.
std::uint64_t textBytes(std::int32_t width, std::int32_t height, std::uint64_t glyphBytes) {
  const std::uint64_t line = saturatingPlus(
      saturatingTimes(static_cast<std::uint64_t>(width), glyphBytes), std::strlen(textLineEnd));
  return saturatingTimes(line, static_cast<std::uint64_t>(height));
}

// The carving's two blocks, in bytes.
struct CarvingBlocks {
  std::uint64_t rooms;
  std::uint64_t way;
};

// Takes a size and the options; returns the carving's blocks: its byte a room with a border of
// rooms all round, and its way, a byte for a move into every room, reserved whole, or the
// view's quarter of a byte a cell, which it keeps once the carving is done, whichever is more.
CarvingBlocks carvingBlocks(std::int32_t width, std::int32_t height, const OutputOptions& options) {
  const auto roomColumns = static_cast<std::uint64_t>((width - 1) / 2);
  const auto roomLines = static_cast<std::uint64_t>((height - 1) / 2);
  const std::uint64_t way = std::max(saturatingPlus(saturatingTimes(roomColumns, roomLines), 2),
                                     options.view ? quadBytes(width, height) : std::uint64_t{0});
  return {saturatingTimes(roomColumns + 2, roomLines + 2), way};
}

// Takes a size, the options and what its pass takes in all; returns whether this machine can
// address that, whatever room is told: the whole within its address space, and each block no
// larger than its largest object.
bool addressable(std::int32_t width, std::int32_t height, const OutputOptions& options,
                 std::uint64_t memory) {
  const CarvingBlocks carving = carvingBlocks(width, height, options);
  const std::array<std::uint64_t, 4> text = spellerBlockBytes(width, height, options);
  const std::uint64_t largest =
      std::max({carving.rooms, carving.way, *std::max_element(text.begin(), text.end())});
  return memory != saturated && memory <= std::numeric_limits<std::size_t>::max() &&
         largest <= static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
}

}  // namespace

std::uint64_t passMemoryBytes(std::int32_t width, std::int32_t height, const OutputOptions& options,
                              unsigned spellers) {
  const CarvingBlocks blocks = carvingBlocks(width, height, options);
  const std::uint64_t carving =
      saturatingPlus(heapBlockBytes(blocks.rooms), heapBlockBytes(blocks.way));
  // Each thread spelling the text has its band's glyph numbers and its text in both files. In
  // mazes a few cells high the band is the whole maze.
  const std::array<std::uint64_t, 4> text = spellerBlockBytes(width, height, options);
  const std::uint64_t speller = std::accumulate(
      text.begin(), text.end(), std::uint64_t{0}, [](std::uint64_t sum, std::uint64_t block) {
        return saturatingPlus(sum, block != 0 ? heapBlockBytes(block) : 0);
      });
  const std::uint64_t spelling =
      saturatingPlus(saturatingTimes(speller, spellers), heapBlockBytes(fixedTextBytes(options)));
  return saturatingPlus(saturatingPlus(carving, spelling), programBytes);
}

std::uint64_t textFileBytes(std::int32_t width, std::int32_t height) {
  return textBytes(width, height, 2);
}

std::uint64_t viewBytes(std::int32_t width, std::int32_t height) {
  return textBytes(width, height, 3);  // Three bytes a glyph in UTF-8.
}

std::uint64_t fileMemoryBytes(FileMemory file, std::uint64_t bytes) {
  if (!file.inMemory) {
    return 0;
  }
  const std::uint64_t taken = saturatingPlus(bytes, pageBytes - 1) / pageBytes * pageBytes;
  return taken > file.heldBytes ? taken - file.heldBytes : 0;
}

PassPlan planPass(std::int32_t width, std::int32_t height, const OutputOptions& options,
                  unsigned spellers, const MemoryRoom& room, std::uint64_t filesBytes,
                  std::uint64_t diskBytes, std::uint64_t behindBytes) {
  // Each speller beside this thread maps a stack.
  const std::uint64_t stack = threadStackBytes();
  PassPlan plan{false, false, 1, true};
  for (unsigned count = std::max(1U, spellers); count >= 1 && !plan.fits; --count) {
    const std::uint64_t memory = passMemoryBytes(width, height, options, count);
    const std::uint64_t mapped = saturatingPlus(memory, saturatingTimes(stack, count - 1));
    const std::uint64_t resident = saturatingPlus(memory, filesBytes);
    const bool behind = resident > room.resident || room.resident - resident < diskBytes;
    const std::uint64_t need = behind ? saturatingPlus(resident, behindBytes) : resident;
    plan = {addressable(width, height, options, memory) && mapped <= room.mapped &&
                need <= room.resident,
            behind, count, true};
  }
  return plan;
}
