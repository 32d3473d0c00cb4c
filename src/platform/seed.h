#pragma once

#include <cstdint>

// Returns one 32-bit value from the operating system's random source, or, when
// that source fails, one mixed from the clock and where this process was placed in memory.
// Never fails.
std::uint32_t osRandomSeed();
