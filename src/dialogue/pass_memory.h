#pragma once

#include <cstdint>

// Takes a size; returns the most memory in bytes that one pass at that size can need (the two
// grids, the route finder's visited grid and the deepest stacks), saturating at UINT64_MAX.
std::uint64_t passMemoryBytes(std::int32_t width, std::int32_t height);

// Takes a size and the bytes that can still be obtained; returns whether one pass fits in them.
bool passFitsInMemory(std::int32_t width, std::int32_t height, std::uint64_t availableBytes);
