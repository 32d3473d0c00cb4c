#include "dialogue/pass_memory.h"

#include <limits>

#include "solver/solver.h"

namespace {

constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

// The heap's bookkeeping around each column block, generously.
constexpr std::uint64_t blockOverhead = 32;
// The program itself, its libraries and the text output's buffers other than its band table,
// which is never larger than one grid and is made only once the route search has given back
// its own grid.
constexpr std::uint64_t programBytes = 4U << 20U;

// Takes two amounts; returns their product, or `saturated` when it would not fit.
std::uint64_t saturatingTimes(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > saturated / b ? saturated : a * b;
}

// Takes two amounts; returns their sum, or `saturated` when it would not fit.
std::uint64_t saturatingPlus(std::uint64_t a, std::uint64_t b) {
  return a > saturated - b ? saturated : a + b;
}

}  // namespace

std::uint64_t passMemoryBytes(std::int32_t width, std::int32_t height) {
  const auto columns = static_cast<std::uint64_t>(width);
  const std::uint64_t cells = saturatingTimes(columns, static_cast<std::uint64_t>(height));
  const std::uint64_t oneGrid =
      saturatingPlus(cells, saturatingTimes(columns, sizeof(std::uint8_t*) + blockOverhead));
  // The route search is the peak: the maze and answer grids, its visited grid, its stack and
  // its frame of columns. The carving's path and its two bytes a room, three quarters of a
  // byte a cell in a square maze and under one in the narrowest, border rooms included, are
  // gone by then, and the text output needs the two grids and its buffers only.
  const std::uint64_t search =
      saturatingPlus(walkStackEntries(cells), walkFrameBytes(width, height));
  return saturatingPlus(saturatingPlus(saturatingTimes(oneGrid, 3), search), programBytes);
}

bool passFitsInMemory(std::int32_t width, std::int32_t height, std::uint64_t availableBytes) {
  return passMemoryBytes(width, height) <= availableBytes;
}
