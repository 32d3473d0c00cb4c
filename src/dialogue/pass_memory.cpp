#include "dialogue/pass_memory.h"

#include <algorithm>
#include <cstring>

#include "dialogue/maze_text.h"
#include "dialogue/saturating.h"
#include "maze/grid.h"
#include "platform/output_file.h"

namespace {

// What the heap takes for a block of the given bytes: glibc's, with an 8-byte header, rounded
// up to 16 bytes, at least 32; other heaps take about as much.
constexpr std::uint64_t heapBlockBytes(std::uint64_t bytes) {
  const std::uint64_t taken = (bytes + 8 + 15) / 16 * 16;
  return taken < 32 ? 32 : taken;
}
// The program itself, its libraries and the text output's buffers.
constexpr std::uint64_t programBytes = 4U << 20U;
// A file kept in memory takes whole pages.
constexpr std::uint64_t pageBytes = 4096;

// Takes a size and the bytes a glyph takes; returns the bytes of its text, line ends included.
std::uint64_t textBytes(std::int32_t width, std::int32_t height, std::uint64_t glyphBytes) {
  const std::uint64_t line = saturatingPlus(
      saturatingTimes(static_cast<std::uint64_t>(width), glyphBytes), std::strlen(textLineEnd));
  return saturatingTimes(line, static_cast<std::uint64_t>(height));
}

}  // namespace

std::uint64_t passMemoryBytes(std::int32_t width, std::int32_t height) {
  // A grid is a column pointer for each column and its blocks, a column each or, of short
  // columns, many.
  const auto columns = static_cast<std::uint64_t>(width);
  const std::uint64_t shared = columnsPerBlock(height);
  const std::uint64_t blocks = (columns + shared - 1) / shared;
  const std::uint64_t blockBytes =
      heapBlockBytes(saturatingTimes(shared, static_cast<std::uint64_t>(height)));
  const std::uint64_t oneGrid = saturatingPlus(saturatingTimes(columns, sizeof(std::uint8_t*)),
                                               saturatingTimes(blocks, blockBytes));
  // Beside the two grids, the carving's byte a room with a border of rooms all round and its
  // way, a byte for a move into every room, reserved whole; and all the while, since they are
  // made before the files are opened, the text output's band of up to 64 lines and a line for
  // the pictures. The view's quarter of a byte a cell is kept in the rooms' bytes once the
  // route is read off them, which are more. In mazes a few cells high the band is the whole
  // maze.
  const auto roomColumns = static_cast<std::uint64_t>((width - 1) / 2);
  const auto roomLines = static_cast<std::uint64_t>((height - 1) / 2);
  const std::uint64_t carving =
      saturatingPlus(heapBlockBytes(saturatingTimes(roomColumns + 2, roomLines + 2)),
                     heapBlockBytes(saturatingPlus(saturatingTimes(roomColumns, roomLines), 2)));
  const auto lines = static_cast<std::uint64_t>(height);
  const std::uint64_t text = saturatingPlus(
      heapBlockBytes(saturatingTimes(std::min<std::uint64_t>(lines, textBandLines), columns)),
      heapBlockBytes(columns));
  return saturatingPlus(saturatingPlus(saturatingTimes(oneGrid, 2), saturatingPlus(carving, text)),
                        programBytes);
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

PassPlan planPass(std::int32_t width, std::int32_t height, const MemoryRoom& room,
                  std::uint64_t filesBytes, std::uint64_t diskBytes, std::uint64_t behindBytes) {
  const std::uint64_t mapped = passMemoryBytes(width, height);
  const std::uint64_t resident = saturatingPlus(mapped, filesBytes);
  const bool behind = resident > room.resident || room.resident - resident < diskBytes;
  const std::uint64_t need = behind ? saturatingPlus(resident, behindBytes) : resident;
  return {mapped <= room.mapped && need <= room.resident, behind};
}
