#pragma once

#include <cstdint>

// One cell: x is the column, y the line.
struct CellPos {
  std::int32_t x;
  std::int32_t y;
};

// The four moves, as the carving and the rooms' bytes code them.
enum Direction : std::int32_t { Up = 1, Down = 2, Right = 3, Left = 4 };

// Takes a test's outcome; returns it as 1 or 0, for combining tests without branches.
constexpr unsigned bit(bool outcome) {
  return outcome ? 1U : 0U;
}
