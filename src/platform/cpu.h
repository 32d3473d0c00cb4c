#pragma once

#include <cstdint>

// What the compiler offers beyond the language, with a plain fallback elsewhere.

// Takes a nonzero value; returns the index of its lowest set bit, in a single instruction
// where the compiler has one.
#if defined(__GNUC__) || defined(__clang__)
constexpr unsigned lowestSetBit(unsigned value) {
  return static_cast<unsigned>(__builtin_ctz(value));
}
#else
constexpr unsigned lowestSetBit(unsigned value) {
  unsigned index = 0;
  for (; (value & 1U) == 0; value >>= 1U) {
    ++index;
  }
  return index;
}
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
