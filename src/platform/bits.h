#pragma once

// Takes a nonzero value; returns the index of its lowest set bit. The compiler's builtin where
// there is one, so that it is a single instruction.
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
