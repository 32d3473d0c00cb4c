#pragma once

#include <cstdint>

// Takes nothing; returns the machine's physical memory in bytes, or 0 when it cannot be told.
std::uint64_t physicalMemoryBytes();
