#pragma once

#include <cstdint>

// Returns how many bytes this process can still obtain: the least of the memory
// the system has available now and the room left under the process's own limits (address
// space, data, and its control group's). Returns UINT64_MAX when none of them can be told.
std::uint64_t availableMemoryBytes();
