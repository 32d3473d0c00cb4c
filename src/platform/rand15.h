#pragma once

#include <cstdint>

// The direction shuffle's source: the C standard's example generator, whose 15-bit values and
// fixed start make every run draw the same sequence. Its state is 1 at program start.
extern std::uint32_t rand15State;

// One step of the sequence's state is state * multiplier + increment, modulo 2^32.
constexpr std::uint32_t rand15Multiplier = 1103515245U;
constexpr std::uint32_t rand15Increment = 12345U;

// Takes a state the sequence has reached; returns the value it gave on reaching it.
constexpr std::int32_t rand15Value(std::uint32_t state) {
  return static_cast<std::int32_t>((state / 65536U) % 32768U);
}

// Takes a state of the sequence; advances it and returns its next value, 0 to 32767. For a
// caller that keeps the state in a local while it draws many values. Cannot fail.
inline std::int32_t nextRand15(std::uint32_t& state) {
  state = state * rand15Multiplier + rand15Increment;
  return rand15Value(state);
}

// Steps of the state taken at once: `steps` steps are again state * multiplier + increment.
struct Rand15Leap {
  std::uint32_t multiplier;
  std::uint32_t increment;
};

// Takes a number of steps; returns the leap that takes them.
constexpr Rand15Leap rand15Leap(int steps) {
  Rand15Leap leap{1, 0};
  for (int i = 0; i < steps; ++i) {
    leap = {leap.multiplier * rand15Multiplier,
            leap.increment * rand15Multiplier + rand15Increment};
  }
  return leap;
}

// Takes a number of steps, any up to 2^64 - 1; returns the leap that takes them, made from the
// leaps of powers of two, 64 doublings at most.
constexpr Rand15Leap rand15LeapOf(std::uint64_t steps) {
  Rand15Leap leap{1, 0};
  Rand15Leap power{rand15Multiplier, rand15Increment};  // 2^k steps.
  for (; steps != 0; steps >>= 1U) {
    if ((steps & 1U) != 0) {
      leap = {leap.multiplier * power.multiplier,
              leap.increment * power.multiplier + power.increment};
    }
    power = {power.multiplier * power.multiplier,
             power.increment * power.multiplier + power.increment};
  }
  return leap;
}

// Takes a state and a leap; returns the state the leap reaches.
constexpr std::uint32_t leapRand15(std::uint32_t state, Rand15Leap leap) {
  return state * leap.multiplier + leap.increment;
}

// Returns the next value of the sequence, 0 to 32767. Cannot fail.
inline std::int32_t rand15() {
  return nextRand15(rand15State);
}
