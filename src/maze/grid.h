#pragma once

#include <cstdint>
#include <initializer_list>

// Cells are addressed grid[x][y]: an array of column pointers, each to its own block of
// mazeHeight bytes. Columns are separate blocks so that a grid never needs one huge allocation.
using MazeGrid = std::uint8_t**;

// Maze grid cells.
enum MazeCell : std::uint8_t { Wall = 0, Passage = 1 };
// Answer grid cells; the rest are 0.
enum AnswerCell : std::uint8_t { OnPath = 1 };

// The size in use: cells per line and number of lines. Written only by the size input.
extern std::int32_t mazeWidth;
extern std::int32_t mazeHeight;

// Takes the grids to create at mazeWidth x mazeHeight; creates their pointer arrays in the order
// given, then for each x their column blocks in the order given. Returns false when memory runs
// out, after releasing everything made and setting every grid to null. Cells are left unset.
bool createGrids(std::initializer_list<MazeGrid*> grids);

// Takes grids made by createGrids (null or half made is fine); releases for each x their column
// blocks in the order given, then their pointer arrays, and sets every grid to null. It walks
// the current mazeWidth, so the size must not change between creating and releasing.
void releaseGrids(std::initializer_list<MazeGrid*> grids);
