#pragma once

#include <cstdint>

// Returns one 32-bit value from the operating system's random source, or, when
// that source fails, one mixed from the clock and where this process was placed in memory.
// Never fails.
std::uint32_t osRandomSeed();

// Takes a number; from now on startRoomSeed takes its values from a fixed stream made from it,
// so that a run's start rooms, and with them its mazes, can be made again.
void useSeedStream(std::uint64_t seed);

// Returns the seed for the next start room's engine: the next value of the stream when one is
// in use (the low 32 bits of SplitMix64's next output), else osRandomSeed(). Never fails.
std::uint32_t startRoomSeed();
