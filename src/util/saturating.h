#pragma once

#include <cstdint>
#include <limits>

// Byte counts of sizes up to 2^31 - 1 on a side can overflow 64 bits: they stop at
// UINT64_MAX instead, which no memory or file can hold.

constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

// Takes two amounts; returns their product, or `saturated` when it would not fit.
constexpr std::uint64_t saturatingTimes(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > saturated / b ? saturated : a * b;
}

// Takes two amounts; returns their sum, or `saturated` when it would not fit.
constexpr std::uint64_t saturatingPlus(std::uint64_t a, std::uint64_t b) {
  return a > saturated - b ? saturated : a + b;
}
