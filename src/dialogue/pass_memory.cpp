#include "dialogue/pass_memory.h"

#include <limits>

#include "maze/position.h"
#include "platform/physical_memory.h"

namespace {

constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

// The heap's bookkeeping around each column block, generously.
constexpr std::uint64_t blockOverhead = 32;
// Line buffers of the text output, with room to spare.
constexpr std::uint64_t outputBuffers = 16U << 20U;

// Takes two amounts; returns their product, or `saturated` when it would not fit.
std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > saturated / b ? saturated : a * b;
}

// Takes two amounts; returns their sum, or `saturated` when it would not fit.
std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
  return a > saturated - b ? saturated : a + b;
}

}  // namespace

std::uint64_t passMemoryBytes(std::int32_t width, std::int32_t height) {
  const auto columns = static_cast<std::uint64_t>(width);
  const std::uint64_t cells = times(columns, static_cast<std::uint64_t>(height));
  const std::uint64_t oneGrid = plus(cells, times(columns, sizeof(std::uint8_t*) + blockOverhead));
  // The carving stack holds at most one entry per room and is gone before the route search,
  // whose stack can hold one entry per cell; the search is the peak.
  const std::uint64_t searchStack = times(cells, sizeof(CellPos));
  return plus(plus(times(oneGrid, 3), searchStack), outputBuffers);
}

bool passFitsInMemory(std::int32_t width, std::int32_t height) {
  const std::uint64_t memory = physicalMemoryBytes();
  // Where the machine does not say, creating the grids is the only test left.
  return memory == 0 || passMemoryBytes(width, height) <= memory;
}
