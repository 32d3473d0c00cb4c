#pragma once

#include <cstdint>

#include "memory/pass_memory.h"

// The fuzzer's machine is small on purpose: a size whose pass would need more than a pass at
// this side is refused as too large, so each input stays quick while every path stays
// reachable. The seed corpus/largest asks for exactly this side.
constexpr std::int32_t fuzzLargestSide = 149;

inline std::uint64_t fuzzMemoryCap() {
  return totalOf(measurePass(fuzzLargestSide, fuzzLargestSide).memory);
}
