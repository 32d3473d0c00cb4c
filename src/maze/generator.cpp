#include "maze/generator.h"

#include <cstring>
#include <memory>
#include <random>

#include "maze/position.h"
#include "platform/rand15.h"
#include "platform/seed.h"

namespace {

constexpr std::uint32_t engineMax = std::mt19937::max();
static_assert(engineMax == 4294967295U);
constexpr std::int32_t rand15Max = 32767;

// Takes the number of positions m and the sequence's state; returns a draw accepted for m. A
// template so that every m is a constant and its divisions become multiplications: this runs 1.5
// times a cell.
template <std::int32_t m>
std::int32_t acceptedDraw(std::uint32_t& state) {
  for (;;) {
    // nextRand15 never gives more than rand15Max, so no draw is made again for that.
    const std::int32_t r = nextRand15(state);
    if (r / m < rand15Max / m || rand15Max % m == m - 1) {
      return r;
    }
  }
}

// Takes the shuffle step i (1 to 3) and the sequence's state; returns the position j in [0, i]
// that entry i is to be exchanged with, drawn from rand15's sequence.
template <std::int32_t i>
std::int32_t drawPosition(std::uint32_t& state) {
  constexpr std::int32_t m = i + 1;
  return acceptedDraw<m>(state) % m;
}

// Takes a list and two positions; exchanges their entries (nothing changes when i == j).
constexpr void exchange(DirectionList& list, std::int32_t i, std::int32_t j) {
  const std::int32_t kept = list[i];
  list[i] = list[j];
  list[j] = kept;
}

// One shuffle's exchanges, given its three draws.
constexpr void applyShuffle(DirectionList& list, std::int32_t j1, std::int32_t j2,
                            std::int32_t j3) {
  exchange(list, 1, j1);
  exchange(list, 2, j2);
  exchange(list, 3, j3);
}

constexpr int orderCount = 24;
// A shuffle's three draws j1, j2, j3 take 2, 3 and 4 values: 24 combinations, which is also
// the number of orders only by coincidence.
constexpr int drawCombinations = 2 * 3 * 4;

// The 24 orders the direction list can be in, and for each what a repetition of the carving
// needs: the order a shuffle leaves behind and the first free direction. Worked out once, so
// that the carving keeps its list as an order number and looks both up, rather than exchanging
// entries through memory and testing them one by one at 8 million repetitions a 16 M-cell maze.
struct OrderTables {
  DirectionList orders[orderCount]{};
  // At [order][j1 + 2 * j2 + 6 * j3]: the order a shuffle with those draws leaves behind.
  std::uint8_t shuffled[orderCount][drawCombinations]{};
  // At [order][freeRooms]: the first direction in the order whose bit, 1 << (direction - 1),
  // is set in freeRooms; 0 when none is.
  std::uint8_t firstFree[orderCount][16]{};
};

// Takes two lists; returns whether they hold the same directions in the same order.
constexpr bool sameOrder(const DirectionList& a, const DirectionList& b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// Returns the tables, worked out from applyShuffle itself; runs at compile time.
constexpr OrderTables makeOrderTables() {
  OrderTables tables;
  int count = 0;
  // Lexicographic, so that order 0 is the starting list: Up, Down, Right, Left.
  for (std::int32_t a = 1; a <= 4; ++a) {
    for (std::int32_t b = 1; b <= 4; ++b) {
      for (std::int32_t c = 1; c <= 4; ++c) {
        // The four codes add up to 1 + 2 + 3 + 4 = 10, so the last is what the others leave.
        const std::int32_t d = 10 - a - b - c;
        if (a != b && a != c && b != c && d >= 1 && d <= 4 && d != a && d != b && d != c) {
          tables.orders[count++] = DirectionList{a, b, c, d};
        }
      }
    }
  }
  for (int order = 0; order < orderCount; ++order) {
    for (std::int32_t j1 = 0; j1 < 2; ++j1) {
      for (std::int32_t j2 = 0; j2 < 3; ++j2) {
        for (std::int32_t j3 = 0; j3 < 4; ++j3) {
          DirectionList list = tables.orders[order];
          applyShuffle(list, j1, j2, j3);
          for (int result = 0; result < orderCount; ++result) {
            if (sameOrder(list, tables.orders[result])) {
              tables.shuffled[order][j1 + 2 * j2 + 6 * j3] = static_cast<std::uint8_t>(result);
            }
          }
        }
      }
    }
    for (unsigned freeRooms = 0; freeRooms < 16; ++freeRooms) {
      // From the last of the order to the first, each free direction overwriting the one
      // before: what stands at the end is the first free one in the order.
      for (int k = 3; k >= 0; --k) {
        const std::int32_t direction = tables.orders[order][k];
        if ((freeRooms >> (direction - 1) & 1U) != 0) {
          tables.firstFree[order][freeRooms] = static_cast<std::uint8_t>(direction);
        }
      }
    }
  }
  return tables;
}

constexpr OrderTables orderTables = makeOrderTables();
static_assert(sameOrder(orderTables.orders[0], DirectionList{Up, Down, Right, Left}));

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
  const std::int32_t j1 = drawPosition<1>(rand15State);
  const std::int32_t j2 = drawPosition<2>(rand15State);
  const std::int32_t j3 = drawPosition<3>(rand15State);
  applyShuffle(list, j1, j2, j3);
}

void generateMaze(std::int32_t startX, std::int32_t startY, MazeGrid mazeGrid) {
  // Locals rather than the process-wide values: a store into the grid may alias anything a
  // byte can, and would make the compiler load those again on every repetition.
  const std::int32_t lastX = mazeWidth - 1;
  const std::int32_t lastY = mazeHeight - 1;
  for (std::int32_t x = 0; x <= lastX; ++x) {
    std::memset(mazeGrid[x], Wall, static_cast<std::size_t>(mazeHeight));
  }
  // Which rooms are open, a bit each, with a border of rooms that count as open all round:
  // the room two cells away is free exactly when its bit is clear, in range or not. A bit a
  // room is a 32nd of the grid, small enough to stay in the cache, so that the tests on the
  // way forward wait for no memory; the grid itself is only written.
  const auto roomColumns = static_cast<std::size_t>(lastX / 2);
  const auto roomLines = static_cast<std::size_t>(lastY / 2);
  const std::size_t stride = roomLines + 2;  // Bits from one column of rooms to the next.
  const std::size_t roomBits = (roomColumns + 2) * stride;
  const std::unique_ptr<std::uint64_t[]> openRooms(new std::uint64_t[roomBits / 64 + 1]());
  auto markOpen = [&openRooms](std::size_t room) {
    openRooms[room / 64] |= std::uint64_t{1} << (room % 64);
  };
  auto isFree = [&openRooms](std::size_t room) {
    return bit(((openRooms[room / 64] >> (room % 64)) & 1U) == 0);
  };
  for (std::size_t line = 0; line < stride; ++line) {
    markOpen(line);
    markOpen((roomColumns + 1) * stride + line);
  }
  for (std::size_t column = 1; column <= roomColumns; ++column) {
    markOpen(column * stride);
    markOpen(column * stride + roomLines + 1);
  }
  // The carving stack is kept as the path through the maze from the start room to the current
  // room: a byte for each move along it, its direction in the low bits and `onStack` set
  // while the room it reaches is still on the stack. Rooms taken back but still on the way to
  // a later room stay on the path unmarked, so that every position can be worked out from the
  // start, and leave it once the take-backs pass them. The start room is the bottom entry. The
  // path is never longer than there are rooms, so one block of that size serves, untouched
  // until used.
  constexpr std::uint8_t onStack = 8;
  const std::unique_ptr<std::uint8_t[]> path(new std::uint8_t[roomColumns * roomLines]);
  std::uint8_t* pathEnd = path.get();
  bool startOnStack = true;
  // Half a move, and a whole move's step in the room bits, by direction code.
  static constexpr std::int32_t halfX[5] = {0, 0, 0, 1, -1};
  static constexpr std::int32_t halfY[5] = {0, -1, 1, 0, 0};
  const std::ptrdiff_t roomStep[5] = {0, -1, 1, static_cast<std::ptrdiff_t>(stride),
                                      -static_cast<std::ptrdiff_t>(stride)};
  std::uint32_t state = rand15State;
  std::uint8_t order = 0;  // The direction list: Up, Down, Right, Left.
  std::int32_t x = startX;
  std::int32_t y = startY;
  std::size_t room =
      static_cast<std::size_t>(x / 2 + 1) * stride + static_cast<std::size_t>(y / 2 + 1);
  mazeGrid[x][y] = Passage;
  markOpen(room);
  for (;;) {
    // Drawn in this order, as the shuffle's steps draw them. This chain does not depend on
    // the maze, so the processor works on it while it waits for the tests below.
    const std::int32_t j1 = drawPosition<1>(state);
    const std::int32_t j2 = drawPosition<2>(state);
    const std::int32_t j3 = drawPosition<3>(state);
    order = orderTables.shuffled[order][j1 + 2 * j2 + 6 * j3];

    const unsigned freeRooms = isFree(room - 1) << (Up - 1) | isFree(room + 1) << (Down - 1) |
                               isFree(room + stride) << (Right - 1) |
                               isFree(room - stride) << (Left - 1);
    const std::uint8_t direction = orderTables.firstFree[order][freeRooms];
    if (direction != 0) {
      const std::int32_t linkX = x + halfX[direction];
      const std::int32_t linkY = y + halfY[direction];
      mazeGrid[linkX][linkY] = Passage;
      x = linkX + halfX[direction];
      y = linkY + halfY[direction];
      mazeGrid[x][y] = Passage;
      room += roomStep[direction];
      markOpen(room);
      *pathEnd++ = direction | onStack;
      continue;
    }
    // Take the stack's top room back: walk the path back to it, and pop it by unmarking it.
    while (pathEnd != path.get() && (pathEnd[-1] & onStack) == 0) {
      --pathEnd;
      x -= 2 * halfX[*pathEnd];
      y -= 2 * halfY[*pathEnd];
      room -= roomStep[*pathEnd];
    }
    if (pathEnd != path.get()) {
      pathEnd[-1] &= ~onStack;
    } else if (startOnStack) {
      startOnStack = false;
    } else {
      break;
    }
  }
  rand15State = state;
  mazeGrid[1][0] = Passage;
  mazeGrid[lastX - 1][lastY] = Passage;
}
