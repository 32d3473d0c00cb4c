#include "maze/generator.h"

#include <cstring>
#include <random>
#include <utility>

#include "maze/position.h"
#include "platform/rand15.h"
#include "platform/seed.h"

namespace {

constexpr std::uint32_t engineMax = 4294967295U;
constexpr std::int32_t rand15Max = 32767;

// Takes the number of positions m; returns a rand15 draw accepted for m. A template so that
// every m is a constant and its divisions become multiplications: this runs twice per cell.
template <std::int32_t m>
std::int32_t acceptedDraw() {
  for (;;) {
    const std::int32_t r = rand15();
    if (r > rand15Max) {
      continue;
    }
    if (r / m < rand15Max / m || rand15Max % m == m - 1) {
      return r;
    }
  }
}

template <std::int32_t i>
void shuffleStep(DirectionList& list) {
  constexpr std::int32_t m = i + 1;
  const std::int32_t j = acceptedDraw<m>() % m;
  if (j != i) {
    std::swap(list[i], list[j]);
  }
}

}  // namespace

std::int32_t oddIndexFromSeed(std::int32_t length, std::uint32_t seed) {
  const auto k = static_cast<std::uint32_t>(length - 2);
  std::mt19937 engine(seed);
  std::uint32_t r = 0;
  do {
    r = static_cast<std::uint32_t>(engine());
  } while (!(r / k < engineMax / k || engineMax % k == k - 1));
  const auto u = static_cast<std::int32_t>(1 + r % k);
  return u % 2 != 0 ? u : u + 1;
}

std::int32_t pickOddIndex(bool alongWidth) {
  return oddIndexFromSeed(alongWidth ? mazeWidth : mazeHeight, osRandomSeed());
}

void shuffleDirections(DirectionList& list) {
  shuffleStep<1>(list);
  shuffleStep<2>(list);
  shuffleStep<3>(list);
}

void generateMaze(std::int32_t startX, std::int32_t startY, MazeGrid mazeGrid) {
  for (std::int32_t x = 0; x < mazeWidth; ++x) {
    std::memset(mazeGrid[x], Wall, static_cast<std::size_t>(mazeHeight));
  }
  DirectionList directions{Up, Down, Right, Left};
  CellStack stack;
  std::int32_t x = startX;
  std::int32_t y = startY;
  mazeGrid[x][y] = Passage;
  stack.push({x, y});
  for (;;) {
    shuffleDirections(directions);
    bool moved = false;
    for (const std::int32_t direction : directions) {
      std::int32_t nextX = x;
      std::int32_t nextY = y;
      switch (direction) {
        case Up:
          nextY = y - 2;
          break;
        case Down:
          nextY = y + 2;
          break;
        case Right:
          nextX = x + 2;
          break;
        default:
          nextX = x - 2;
          break;
      }
      if (nextY < 0 || nextY > mazeHeight - 1 || nextX < 0 || nextX > mazeWidth - 1 ||
          mazeGrid[nextX][nextY] == Passage) {
        continue;
      }
      mazeGrid[nextX][nextY] = Passage;
      // The link halfway, found without a sum that could overflow at the largest sizes.
      mazeGrid[x + (nextX - x) / 2][y + (nextY - y) / 2] = Passage;
      x = nextX;
      y = nextY;
      stack.push({x, y});
      moved = true;
      break;
    }
    if (moved) {
      continue;
    }
    if (stack.empty()) {
      break;
    }
    x = stack.top().x;
    y = stack.top().y;
    stack.pop();
  }
  mazeGrid[1][0] = Passage;
  mazeGrid[mazeWidth - 2][mazeHeight - 1] = Passage;
}
