#pragma once

#include <cstdint>

// Takes a size; returns the memory in bytes that one pass at that size takes at its peak (the
// two grids, the route finder's visited grid and its stack as reserved), saturating at
// UINT64_MAX. A walk deeper than generated mazes go grows the stack past it; should memory
// then run out, the pass reports it like any other shortage.
std::uint64_t passMemoryBytes(std::int32_t width, std::int32_t height);

// Takes a size and the bytes that can still be obtained; returns whether one pass fits in them.
bool passFitsInMemory(std::int32_t width, std::int32_t height, std::uint64_t availableBytes);
