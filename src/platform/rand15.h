#pragma once

#include <cstdint>

// The direction shuffle's source: the C standard's example generator, whose 15-bit values and
// fixed start make every run draw the same sequence. Its state is 1 at program start.
extern std::uint32_t rand15State;

// Takes a state of the sequence; advances it and returns its next value, 0 to 32767. For a
// caller that keeps the state in a local while it draws many values. Cannot fail.
inline std::int32_t nextRand15(std::uint32_t& state) {
  state = state * 1103515245U + 12345U;
  return static_cast<std::int32_t>((state / 65536U) % 32768U);
}

// Returns the next value of the sequence, 0 to 32767. Cannot fail.
inline std::int32_t rand15() {
  return nextRand15(rand15State);
}
