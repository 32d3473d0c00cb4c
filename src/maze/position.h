#pragma once

#include <cstdint>
#include <vector>

// One cell: x is the column, y the line.
struct CellPos {
  std::int32_t x;
  std::int32_t y;
};

// The four moves, with the same codes everywhere.
enum Direction : std::int32_t { Up = 1, Down = 2, Right = 3, Left = 4 };

// Both searches keep their way back on one of these, pushing and popping at the back.
using CellStack = std::vector<CellPos>;

// Takes a test's outcome; returns it as 1 or 0, for combining tests without branches.
constexpr unsigned bit(bool outcome) {
  return outcome ? 1U : 0U;
}

// Takes a stack and a cell; pushes the cell. x and y are stored one by one into the stack's
// own memory: a pair built on the side and then copied in made the copy wait for both halves.
inline void pushCell(CellStack& stack, std::int32_t x, std::int32_t y) {
  CellPos& top = stack.emplace_back();
  top.x = x;
  top.y = y;
}
