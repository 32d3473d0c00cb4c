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

// Takes the address of an array of column pointers; returns it unchanged, but hidden from the
// optimiser, so that an address worked out once ahead of a loop stays a register of its own
// instead of being worked out again inside it, one step later in a chain of loads. Plain
// where the compiler has no way to hide it.
inline std::uint8_t* const* keptAddress(std::uint8_t* const* address) {
#if defined(__GNUC__) || defined(__clang__)
  __asm__("" : "+r"(address));
#endif
  return address;
}
