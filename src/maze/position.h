#pragma once

#include <cstdint>
#include <deque>
#include <stack>

// One cell: x is the column, y the line.
struct CellPos {
  std::int32_t x;
  std::int32_t y;
};

// The four moves, with the same codes everywhere.
enum Direction : std::int32_t { Up = 1, Down = 2, Right = 3, Left = 4 };

// Both searches keep their way back on one of these. A deque grows in small blocks and gives
// them back as it shrinks, so a deep search never needs one huge block or a copy of it.
using CellStack = std::stack<CellPos, std::deque<CellPos>>;
