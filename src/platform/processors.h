#pragma once

#include <cstdint>

// Returns how many processors this process may run on at once: those its affinity allows, and
// no more than a control group's CPU quota grants; at least 1. Cannot fail.
unsigned usableProcessors();

// Returns the address space a thread's stack takes, which counts against ulimit -v like any
// other mapping. Cannot fail.
std::uint64_t threadStackBytes();
