#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// A maze's size in cells: cells per line, and lines.
struct MazeSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Cells are addressed grid[x][y]: an array of column pointers, each to a column's bytes of its
// own. Columns are separate blocks so that a grid never needs one huge allocation, but for
// short ones, which the heap's header and rounding would more than double: those share blocks
// of 64 KiB, columnsPerBlock of them side by side.
using MazeGrid = std::uint8_t**;

// Takes a height; returns how many columns of it share one block of a grid: 1 for columns of
// 4096 bytes or more.
constexpr std::size_t columnsPerBlock(std::int32_t height) {
  constexpr std::size_t sharedBlockBytes = std::size_t{1} << 16U;
  const auto bytes = static_cast<std::size_t>(height);
  return bytes >= sharedBlockBytes / 16 ? 1 : sharedBlockBytes / bytes;
}

// Maze grid cells.
enum MazeCell : std::uint8_t { Wall = 0, Passage = 1 };
// Answer grid cells; the rest are 0.
enum AnswerCell : std::uint8_t { OnPath = 1 };

// Takes a size and the grids to create at it; creates their pointer arrays in the order
// given, then for each block of columns, from x = 0 on, their blocks in the order given. Throws
// std::bad_alloc when memory runs out, after releasing everything made and setting every grid
// to null. Cells are left unset.
void createGrids(MazeSize size, std::initializer_list<MazeGrid*> grids);

// Takes the size and grids made by createGrids at it (null or half made is fine); releases for
// each block of columns their blocks in the order given, then their pointer arrays, and sets
// every grid to null.
void releaseGrids(MazeSize size, std::initializer_list<MazeGrid*> grids);
