#include "platform/seed.h"

#include <chrono>
#include <exception>
#include <random>

#include "platform/rand15.h"

namespace {

// Takes SplitMix64's state; advances it and returns its next output.
std::uint64_t splitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

// A start room is no secret; a seed that differs from run to run and call to call will do.
std::uint32_t fallbackSeed() {
  static std::uint64_t calls = 0;
  // The address of a local differs from process to process where addresses are randomised.
  const int local = 0;
  std::uint64_t z = static_cast<std::uint64_t>(
                        std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
                    (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&local)) << 16U) ^
                    (++calls * 0x9E3779B97F4A7C15ULL);
  // Through SplitMix64, so that nearby clock readings give unrelated seeds.
  return static_cast<std::uint32_t>(splitMix64(z));
}

}  // namespace

std::uint32_t osRandomSeed() {
  try {
    // Made once and kept, not on the stack: it holds kilobytes, more than a small stack
    // (ulimit -s 16) leaves.
    static std::random_device device;
    return static_cast<std::uint32_t>(device());
  } catch (const std::exception&) {
    return fallbackSeed();
  }
}

std::uint32_t rand15StartFor(std::uint64_t seed) {
  // Unrelated to the start rooms' stream, which begins at the seed itself.
  std::uint64_t state = seed ^ 0x6A09E667F3BCC908ULL;
  return leapRand15(1, rand15LeapOf(splitMix64(state)));
}

std::uint32_t StartRoomSeeds::next() {
  return stream_ ? static_cast<std::uint32_t>(splitMix64(*stream_)) : osRandomSeed();
}
