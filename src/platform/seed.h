#pragma once

#include <cstdint>
#include <optional>

// Returns one 32-bit value from the operating system's random source, or, when
// that source fails, one mixed from the clock and where this process was placed in memory.
// Never fails.
std::uint32_t osRandomSeed();

// Takes a seed; returns the state the direction shuffle's sequence (see rand15.h) starts from for
// it: the sequence's start, a number of steps made from the seed on, so that the sequence's
// values stay what they are and different seeds enter it at different points. Cannot fail.
std::uint32_t rand15StartFor(std::uint64_t seed);

// Where the start rooms' engines take their seeds from: the operating system's random source,
// or a fixed stream made from a number, so that a run's start rooms, and with them its mazes,
// can be made again.
class StartRoomSeeds {
 public:
  // Takes a number for a fixed stream made from it, or nothing for the system's source.
  explicit StartRoomSeeds(std::optional<std::uint64_t> seed = std::nullopt) : stream_(seed) {}

  // Returns the seed for the next start room's engine: the stream's next value when there is
  // one (the low 32 bits of SplitMix64's next output), else osRandomSeed(). Never fails.
  std::uint32_t next();

 private:
  std::optional<std::uint64_t> stream_;  // SplitMix64's state.
};
