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

// Takes a shuffle's three positions j1 (0 or 1), j2 (0 to 2) and j3 (0 to 3); returns them as
// one number below 24, laid out so that the draws give it with few operations.
constexpr std::int32_t drawIndex(std::int32_t j1, std::int32_t j2, std::int32_t j3) {
  return j1 | j3 << 1 | j2 << 3;
}

// Takes the sequence's state; returns one shuffle's drawIndex and advances the state past its
// draws. The three states are worked out from the first at once rather than one after
// another, which keeps the sequence short beside the carving's own work; only a draw for j2
// made again, 2 in 32768, goes the long way.
std::int32_t shuffleDraws(std::uint32_t& state) {
  static_assert(rand15Max % 2 == 1 && rand15Max % 4 == 3, "draws for j1 and j3 always accepted");
  constexpr Rand15Leap one = rand15Leap(1);
  constexpr Rand15Leap two = rand15Leap(2);
  constexpr Rand15Leap three = rand15Leap(3);
  const std::int32_t forJ2 = rand15Value(leapRand15(state, two));
  if (forJ2 / 3 >= rand15Max / 3) {
    const std::int32_t j1 = drawPosition<1>(state);
    const std::int32_t j2 = drawPosition<2>(state);
    const std::int32_t j3 = drawPosition<3>(state);
    return drawIndex(j1, j2, j3);
  }
  const std::uint32_t first = leapRand15(state, one);
  state = leapRand15(state, three);
  return drawIndex(rand15Value(first) % 2, forJ2 % 3, rand15Value(state) % 4);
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
// that the carving keeps its list as an order and looks both up, rather than exchanging
// entries through memory and testing them one by one at 8 million repetitions a 16 M-cell maze.
struct OrderTables {
  DirectionList orders[orderCount]{};
  // At [order][drawIndex(j1, j2, j3)]: the order a shuffle with those draws leaves behind.
  std::uint8_t shuffled[orderCount][drawCombinations]{};
  // At [order][taken]: the first direction in the order whose bit, 1 << (direction - 1), is
  // clear in taken; 0 when none is.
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
              tables.shuffled[order][drawIndex(j1, j2, j3)] = static_cast<std::uint8_t>(result);
            }
          }
        }
      }
    }
    for (unsigned taken = 0; taken < 16; ++taken) {
      // From the last of the order to the first, each free direction overwriting the one
      // before: what stands at the end is the first free one in the order.
      for (int k = 3; k >= 0; --k) {
        const std::int32_t direction = tables.orders[order][k];
        if ((taken >> (direction - 1) & 1U) == 0) {
          tables.firstFree[order][taken] = static_cast<std::uint8_t>(direction);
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

namespace {

// Rooms are numbered column after column, each column of rooms taking `stride` numbers: the
// room at (2c + 1, 2k + 1) is (c + 1) * stride + k + 1. The numbers left over make a border of
// rooms all round, so that every room has four neighbours with numbers of their own.
struct RoomNumbers {
  std::size_t columns;  // Columns of rooms.
  std::size_t lines;    // Rooms in a column.
  std::size_t stride;
  std::size_t count;  // Numbers in all, border included.
};

RoomNumbers roomNumbers() {
  RoomNumbers rooms{};
  rooms.columns = static_cast<std::size_t>((mazeWidth - 1) / 2);
  rooms.lines = static_cast<std::size_t>((mazeHeight - 1) / 2);
  rooms.stride = rooms.lines + 2;
  rooms.count = (rooms.columns + 2) * rooms.stride;
  return rooms;
}

// By room number: the ways a room cannot take, a bit for each neighbour that is open or
// beyond the border, Up, Down, Right, Left from the lowest, as in firstFree. Kept up to date
// as rooms open, so that a repetition reads one byte for its four tests: with a byte a room
// for its own state, read four times and summed, the carving took a tenth longer.
class TakenWays {
 public:
  // Takes the rooms; makes their marks with only the border's ways taken. Throws
  // std::bad_alloc when there is no memory for them.
  explicit TakenWays(const RoomNumbers& rooms)
      : bytes_(new std::uint8_t[rooms.count]()), stride_(rooms.stride) {
    for (std::size_t column = 1; column <= rooms.columns; ++column) {
      bytes_[column * stride_ + 1] |= upBit;
      bytes_[column * stride_ + rooms.lines] |= downBit;
    }
    for (std::size_t line = 1; line <= rooms.lines; ++line) {
      bytes_[stride_ + line] |= leftBit;
      bytes_[rooms.columns * stride_ + line] |= rightBit;
    }
  }
  // Takes a room number; returns its taken ways, 0 to 15.
  std::size_t of(std::size_t room) const { return bytes_[room]; }
  // Takes a room number; marks the room open for each of its neighbours.
  void open(std::size_t room) {
    bytes_[room - 1] |= downBit;
    bytes_[room + 1] |= upBit;
    bytes_[room - stride_] |= rightBit;
    bytes_[room + stride_] |= leftBit;
  }

 private:
  static constexpr std::uint8_t upBit = 1U << (Up - 1);
  static constexpr std::uint8_t downBit = 1U << (Down - 1);
  static constexpr std::uint8_t rightBit = 1U << (Right - 1);
  static constexpr std::uint8_t leftBit = 1U << (Left - 1);
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t stride_;
};

// One order of the direction list, as a repetition of the carving looks it up: the order each
// shuffle leaves behind as the address of its own row, and by taken ways the first free
// direction (0 for none) and its step in room numbers. With the next order an address, the
// chain from shuffle to shuffle is one load, and the next room is one load and an add from
// the taken ways; with orders as numbers, worked into offsets, the carving took a tenth longer.
struct OrderRow {
  const OrderRow* next[drawCombinations];
  std::ptrdiff_t step[16];
  std::uint8_t direction[16];
};

// Takes the rows to fill and the step in room numbers by direction code; fills them from the
// order tables.
void fillOrderRows(OrderRow (&rows)[orderCount], const std::ptrdiff_t (&roomStep)[5]) {
  for (int order = 0; order < orderCount; ++order) {
    for (int draws = 0; draws < drawCombinations; ++draws) {
      rows[order].next[draws] = &rows[orderTables.shuffled[order][draws]];
    }
    for (int taken = 0; taken < 16; ++taken) {
      const std::uint8_t direction = orderTables.firstFree[order][taken];
      rows[order].direction[taken] = direction;
      rows[order].step[taken] = roomStep[direction];
    }
  }
}

// Takes a column of the grid, the directions each room was entered by from the column's first
// room on (the room below and the room to the right at 1 and `stride` further), how many rooms
// it has and whether it is the column of the rooms or the column right of them; writes the
// whole column: its first cell a wall, then two cells a room. A link is open when either of
// its two rooms was entered through it. Plain enough for the compiler to do many rooms at once.
void spellColumn(std::uint8_t* column, const std::uint8_t* enteredBy, std::size_t stride,
                 std::size_t roomLines, bool withRooms) {
  column[0] = Wall;
  for (std::size_t k = 0; k < roomLines; ++k) {
    if (withRooms) {
      column[2 * k + 1] = Passage;
      column[2 * k + 2] =
          static_cast<std::uint8_t>(bit(enteredBy[k + 1] == Down) | bit(enteredBy[k] == Up));
    } else {
      column[2 * k + 1] = static_cast<std::uint8_t>(bit(enteredBy[k + stride] == Right) |
                                                    bit(enteredBy[k] == Left));
      column[2 * k + 2] = Wall;
    }
  }
}

}  // namespace

void generateMaze(std::int32_t startX, std::int32_t startY, MazeGrid mazeGrid) {
  const RoomNumbers rooms = roomNumbers();
  const std::size_t stride = rooms.stride;
  TakenWays taken(rooms);
  // By room number, the direction of the move that opened the room; 0 for the start room and
  // the border. A plain store as a room opens, where a bit a link took a read and a write. The
  // grid is written from them once the carving is done, in order: the carving itself never
  // waits for the grid's memory.
  const std::unique_ptr<std::uint8_t[]> enteredBy(new std::uint8_t[rooms.count]());
  // The carving stack is kept as the path through the maze from the start room to the current
  // room: a byte for each move along it, its direction in the low bits and `onStack` set
  // while the room it reaches is still on the stack. Rooms taken back but still on the way to
  // a later room stay on the path unmarked, so that every position can be worked out from the
  // start, and leave it once the take-backs pass them. The path starts with an entry for the
  // start room, a move of no direction, and below that an entry that is always on the stack,
  // where walking back stops. The path is never longer than there are rooms, so one block of
  // that size serves, untouched until used.
  constexpr std::uint8_t onStack = 8;
  const std::unique_ptr<std::uint8_t[]> path(new std::uint8_t[rooms.columns * rooms.lines + 2]);
  const std::uint8_t* const pathBottom = path.get() + 1;
  path[0] = onStack;
  path[1] = onStack;
  std::uint8_t* pathEnd = path.get() + 2;
  // A move's step in room numbers, by direction code.
  const std::ptrdiff_t roomStep[5] = {0, -1, 1, static_cast<std::ptrdiff_t>(stride),
                                      -static_cast<std::ptrdiff_t>(stride)};
  OrderRow rows[orderCount];
  fillOrderRows(rows, roomStep);
  std::uint32_t state = rand15State;
  const OrderRow* order = &rows[0];  // The direction list: Up, Down, Right, Left.
  std::size_t room =
      static_cast<std::size_t>(startX / 2 + 1) * stride + static_cast<std::size_t>(startY / 2 + 1);
  taken.open(room);
  for (;;) {
    // This chain does not depend on the maze, so the processor works on it while it waits
    // for the tests below.
    order = order->next[shuffleDraws(state)];
    const std::size_t ways = taken.of(room);
    const std::uint8_t direction = order->direction[ways];
    if (direction != 0) {
      room += static_cast<std::size_t>(order->step[ways]);
      taken.open(room);
      enteredBy[room] = direction;
      *pathEnd++ = direction | onStack;
      continue;
    }
    // Take the stack's top room back: walk the path back to it, and pop it by unmarking it.
    while ((pathEnd[-1] & onStack) == 0) {
      --pathEnd;
      room -= static_cast<std::size_t>(roomStep[*pathEnd]);
    }
    if (pathEnd == pathBottom) {
      break;
    }
    pathEnd[-1] &= ~onStack;
  }
  rand15State = state;

  // Every room is open, and the directions they were entered by say the rest.
  const std::int32_t lastX = mazeWidth - 1;
  const auto height = static_cast<std::size_t>(mazeHeight);
  std::memset(mazeGrid[0], Wall, height);
  for (std::size_t c = 0; c < rooms.columns; ++c) {
    const std::uint8_t* const columnEntered = enteredBy.get() + (c + 1) * stride + 1;
    spellColumn(mazeGrid[2 * c + 1], columnEntered, stride, rooms.lines, true);
    spellColumn(mazeGrid[2 * c + 2], columnEntered, stride, rooms.lines, false);
  }
  mazeGrid[1][0] = Passage;
  mazeGrid[lastX - 1][height - 1] = Passage;
}
