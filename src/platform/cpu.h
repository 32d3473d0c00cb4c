#pragma once

#include <cstdint>

// What the compiler offers beyond the language, with a plain fallback elsewhere.

// The hot loops' paths that depend on the machine: SSE2's sixteen lanes, and bytes read as a
// little-endian word. A build with MAZE_PLAIN_LOOPS takes neither, so that the plain loops beside
// them are compiled and tested whole on this machine too.
#if defined(__SSE2__) && !defined(MAZE_PLAIN_LOOPS)
#define MAZE_SSE2
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && \
    !defined(MAZE_PLAIN_LOOPS)
#define MAZE_LITTLE_ENDIAN_WORDS
#endif

// Takes an address; asks the processor to start loading it into the cache, since it will be
// read soon. Does nothing where the compiler cannot say so; never faults.
inline void prefetchForReading(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address, 0);
#else
  static_cast<void>(address);
#endif
}
