// The carving, one optimised path: the orders of the direction list as tables, the draws of a
// shuffle leaped to at once, a byte a room. Its tests compare it with the plain step-by-step
// carving of the stated algorithm on a grid, move for move and byte for byte.
#include "maze/generator.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "maze/position.h"
#include "maze/progress.h"
#include "platform/rand15.h"
#include "platform/seed.h"
#include "util/saturating.h"

namespace {

constexpr std::uint32_t engineMax = std::mt19937::max();
static_assert(engineMax == 4294967295U);
constexpr std::int32_t rand15Max = 32767;

// Takes the number of positions m and the sequence's state; returns a draw accepted for m. m is
// a constant, so that its divisions become multiplications: the carving draws three times for
// every time a room is current.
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

// One shuffle's draws: the positions, j1 in [0, 1], j2 in [0, 2] and j3 in [0, 3], that entries
// 1, 2 and 3 of the direction list are exchanged with.
struct ShuffleDraws {
  std::int32_t j1;
  std::int32_t j2;
  std::int32_t j3;
};

// Takes the sequence's state; makes one shuffle's draws, in turn, and advances the state past
// them.
ShuffleDraws drawShuffle(std::uint32_t& state) {
  const std::int32_t j1 = acceptedDraw<2>(state) % 2;
  const std::int32_t j2 = acceptedDraw<3>(state) % 3;
  const std::int32_t j3 = acceptedDraw<4>(state) % 4;
  return {j1, j2, j3};
}

// Takes the sequence's state; makes the same draws as drawShuffle and advances the state as far,
// but works the three states out from the first at once rather than one after another, which
// keeps the sequence's chain short beside the carving's own work. A draw for j2 that is made
// again, 2 in 32768, takes drawShuffle's way.
ShuffleDraws drawShuffleAtOnce(std::uint32_t& state) {
  static_assert(rand15Max % 2 == 1 && rand15Max % 4 == 3, "draws for j1 and j3 always accepted");
  constexpr Rand15Leap one = rand15Leap(1);
  constexpr Rand15Leap two = rand15Leap(2);
  constexpr Rand15Leap three = rand15Leap(3);
  const std::int32_t forJ2 = rand15Value(leapRand15(state, two));
  if (forJ2 / 3 >= rand15Max / 3) {
    return drawShuffle(state);
  }
  const std::int32_t forJ1 = rand15Value(leapRand15(state, one));
  state = leapRand15(state, three);
  return {forJ1 % 2, forJ2 % 3, rand15Value(state) % 4};
}

// Takes a list and two positions; exchanges their entries (nothing changes when i == j).
constexpr void exchange(DirectionList& list, std::int32_t i, std::int32_t j) {
  const std::int32_t kept = list[i];
  list[i] = list[j];
  list[j] = kept;
}

// Takes a list and one shuffle's draws; makes the shuffle's exchanges.
constexpr void applyShuffle(DirectionList& list, ShuffleDraws draws) {
  exchange(list, 1, draws.j1);
  exchange(list, 2, draws.j2);
  exchange(list, 3, draws.j3);
}

// The carving keeps its direction list as one of the 4! = 24 orders that four directions can be
// in, and looks up what each of its steps needs. A shuffle's draws take 2 x 3 x 4 = 24
// combinations, as many as there are orders, since a Fisher-Yates pass reaches each order from
// any other exactly once.
constexpr int orderCount = 24;

struct OrderTables {
  DirectionList orders[orderCount]{};
  // At [order][j1][j2][j3]: the order a shuffle with those draws leaves behind.
  std::uint8_t shuffled[orderCount][2][3][4]{};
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
          applyShuffle(list, {j1, j2, j3});
          for (int result = 0; result < orderCount; ++result) {
            if (sameOrder(list, tables.orders[result])) {
              tables.shuffled[order][j1][j2][j3] = static_cast<std::uint8_t>(result);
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

// The carving's rooms, numbered column after column, each column of rooms taking `stride`
// numbers: the room at (2c + 1, 2k + 1) is (c + 1) * stride + k + 1. The numbers left over make
// a border all round, so that every room has four neighbours with numbers of their own.
struct RoomNumbers {
  std::size_t columns;  // Columns of rooms.
  std::size_t lines;    // Rooms in a column.
  std::size_t stride;
  std::size_t count;  // Numbers in all, border included.
};

RoomNumbers roomNumbers(MazeSize size) {
  RoomNumbers numbers{};
  numbers.columns = static_cast<std::size_t>((size.width - 1) / 2);
  numbers.lines = static_cast<std::size_t>((size.height - 1) / 2);
  numbers.stride = numbers.lines + 2;
  numbers.count = (numbers.columns + 2) * numbers.stride;
  return numbers;
}

// A room's byte, by room number: in its low four bits the ways it cannot take, a bit for each
// direction as in firstFree, set when the room beyond is open or is the border, so that a step
// reads one byte for its four tests; above them the direction of the move that opened it,
// from which the grid is written once the carving is done, so that the carving itself never
// waits for the grid's memory (see CarvedRooms).
constexpr std::uint8_t takenWays = 0x0F;
constexpr unsigned enteredShift = 4;
static_assert(enteredDirection(Left << enteredShift | takenWays) == Left);

constexpr std::uint8_t wayBit(Direction direction) {
  return static_cast<std::uint8_t>(1U << (direction - 1));
}

// Takes a room's byte and a direction; returns whether the move that opened the room went that
// way. Compared under a mask rather than shifted first, since SSE2 has no shift of bytes in
// its lanes, where the compiler makes many rooms at once of it.
constexpr bool enteredBy(std::uint8_t room, Direction direction) {
  return (room & ~takenWays) == direction << enteredShift;
}

// Takes the numbers and the rooms' bytes, as many as the numbers; closes every room, leaving
// only the border's ways taken.
void closeRooms(const RoomNumbers& numbers, std::vector<std::uint8_t>& rooms) {
  std::fill(rooms.begin(), rooms.end(), std::uint8_t{0});
  for (std::size_t column = 1; column <= numbers.columns; ++column) {
    rooms[column * numbers.stride + 1] |= wayBit(Up);
    rooms[column * numbers.stride + numbers.lines] |= wayBit(Down);
  }
  for (std::size_t line = 1; line <= numbers.lines; ++line) {
    rooms[numbers.stride + line] |= wayBit(Left);
    rooms[numbers.columns * numbers.stride + line] |= wayBit(Right);
  }
}

// Takes the rooms' bytes, a room's number, the stride and the direction it is entered by (0 for
// the start room); opens the room, taking its way for each of its neighbours.
inline void openRoom(std::uint8_t* rooms, std::size_t room, std::size_t stride,
                     unsigned direction) {
  rooms[room] |= static_cast<std::uint8_t>(direction << enteredShift);
  rooms[room - 1] |= wayBit(Down);
  rooms[room + 1] |= wayBit(Up);
  rooms[room - stride] |= wayBit(Right);
  rooms[room + stride] |= wayBit(Left);
}

// One order as a step looks it up: the order each shuffle leaves behind, as the address of its
// row, so that from shuffle to shuffle the order is one load; and by taken ways the first free
// direction (0 for none) and its step in room numbers.
struct OrderRow {
  const OrderRow* next[2][3][4];
  std::ptrdiff_t step[16];
  std::uint8_t direction[16];
};

// Takes the rows to fill and the step in room numbers by direction code; fills them from the
// order tables.
void fillOrderRows(OrderRow* rows, const std::ptrdiff_t (&roomStep)[5]) {
  for (int order = 0; order < orderCount; ++order) {
    for (int j1 = 0; j1 < 2; ++j1) {
      for (int j2 = 0; j2 < 3; ++j2) {
        for (int j3 = 0; j3 < 4; ++j3) {
          rows[order].next[j1][j2][j3] = &rows[orderTables.shuffled[order][j1][j2][j3]];
        }
      }
    }
    for (int taken = 0; taken < 16; ++taken) {
      const std::uint8_t direction = orderTables.firstFree[order][taken];
      rows[order].direction[taken] = direction;
      rows[order].step[taken] = roomStep[direction];
    }
  }
}

// Takes a column of the grid, the bytes of its column of rooms from the first room on (the
// room below and the room to the right at 1 and `stride` further), how many rooms it has and
// whether it is the column of the rooms or the column right of them; writes the whole column:
// its first cell a wall, then two cells a room. A link is open when either of its rooms was
// entered through it. Plain enough for the compiler to do many rooms at once.
void spellColumn(std::uint8_t* column, const std::uint8_t* rooms, std::size_t stride,
                 std::size_t roomLines, bool withRooms) {
  column[0] = Wall;
  for (std::size_t k = 0; k < roomLines; ++k) {
    if (withRooms) {
      column[2 * k + 1] = Passage;
      column[2 * k + 2] = static_cast<std::uint8_t>(bit(enteredBy(rooms[k + 1], Down)) |
                                                    bit(enteredBy(rooms[k], Up)));
    } else {
      column[2 * k + 1] = static_cast<std::uint8_t>(bit(enteredBy(rooms[k + stride], Right)) |
                                                    bit(enteredBy(rooms[k], Left)));
      column[2 * k + 2] = Wall;
    }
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

std::int32_t pickOddIndex(std::int32_t length, StartRoomSeeds& seeds) {
  return oddIndexFromSeed(length, seeds.next());
}

void shuffleDirections(DirectionList& list) {
  applyShuffle(list, drawShuffle(rand15State));
}

CarvingBytes carvingBytes(std::int32_t width, std::int32_t height) {
  const auto columns = static_cast<std::uint64_t>((width - 1) / 2);
  const auto lines = static_cast<std::uint64_t>((height - 1) / 2);
  return {saturatingTimes(columns + 2, lines + 2),
          saturatingPlus(saturatingTimes(columns, lines), 2)};
}

void reserveCarving(CarvedRooms& rooms, MazeSize size, std::size_t wayBytes) {
  const RoomNumbers numbers = roomNumbers(size);
  rooms.size = size;
  rooms.bytes.resize(numbers.count);
  rooms.stride = numbers.stride;
  const auto way = static_cast<std::size_t>(carvingBytes(size.width, size.height).way);
  rooms.way.reserve(std::max(way, wayBytes));
}

void generateMaze(MazeSize size, std::int32_t startX, std::int32_t startY, MazeGrid mazeGrid,
                  CarvedRooms* kept, ProgressHook progress) {
  const RoomNumbers numbers = roomNumbers(size);
  const std::size_t stride = numbers.stride;
  // Rooms of its own when none are to be kept.
  std::optional<CarvedRooms> own;
  CarvedRooms& carved = kept != nullptr ? *kept : own.emplace();
  reserveCarving(carved, size);
  closeRooms(numbers, carved.bytes);
  std::uint8_t* const rooms = carved.bytes.data();
  // The stack, kept as the way through the maze from the start room to the current room: a byte
  // for each move along it, its direction, with `onStack` added while the room it reaches is on
  // the stack. Every room on the stack lies on that way, so the stack's top is the last marked
  // move: taking it back is walking the way back to it and unmarking it. The way begins with an
  // entry for the start room, a move of no direction, and an entry below that is always marked,
  // where walking back stops. It holds no more moves than there are rooms: reserved for them,
  // and touched only as far as it goes.
  constexpr std::uint8_t onStack = 8;
  std::vector<std::uint8_t>& way = carved.way;
  way.clear();
  way.push_back(onStack);
  way.push_back(onStack);
  // A move's step in room numbers, by direction code.
  const std::ptrdiff_t roomStep[5] = {0, -1, 1, static_cast<std::ptrdiff_t>(stride),
                                      -static_cast<std::ptrdiff_t>(stride)};
  // On the heap, not the stack: 8 KB is half of what `ulimit -s 16` leaves the whole program.
  const std::unique_ptr<OrderRow[]> rows = std::make_unique<OrderRow[]>(orderCount);
  fillOrderRows(rows.get(), roomStep);
  const OrderRow* order = &rows[0];  // Up, Down, Right, Left.
  std::uint32_t state = rand15State;
  std::size_t room =
      static_cast<std::size_t>(startX / 2 + 1) * stride + static_cast<std::size_t>(startY / 2 + 1);
  openRoom(rooms, room, stride, 0);
  const std::uint64_t roomCount = numbers.columns * numbers.lines;
  std::uint64_t opened = 1;
  for (;;) {
    // The draws do not depend on the maze, so the processor works on them while it waits for
    // the room's byte.
    const ShuffleDraws draws = drawShuffleAtOnce(state);
    order = order->next[draws.j1][draws.j2][draws.j3];
    const unsigned ways = rooms[room] & takenWays;
    const unsigned direction = order->direction[ways];
    if (direction != 0) {
      room += static_cast<std::size_t>(order->step[ways]);
      openRoom(rooms, room, stride, direction);
      way.push_back(static_cast<std::uint8_t>(direction | onStack));
      if (++opened % progressSteps == 0) {
        reportProgress(progress, Stage::Carving, opened, roomCount);
      }
      continue;
    }
    while ((way.back() & onStack) == 0) {
      room -= static_cast<std::size_t>(roomStep[way.back()]);
      way.pop_back();
    }
    if (way.size() == 1) {
      break;  // The stack is empty.
    }
    way.back() &= static_cast<std::uint8_t>(~onStack);
  }
  rand15State = state;

  if (mazeGrid == nullptr) {
    return;
  }
  // Every room is open, and the directions they were entered by say the rest.
  const auto height = static_cast<std::size_t>(size.height);
  std::memset(mazeGrid[0], Wall, height);
  for (std::size_t c = 0; c < numbers.columns; ++c) {
    const std::uint8_t* const column = rooms + (c + 1) * stride + 1;
    spellColumn(mazeGrid[2 * c + 1], column, stride, numbers.lines, true);
    spellColumn(mazeGrid[2 * c + 2], column, stride, numbers.lines, false);
  }
  mazeGrid[1][0] = Passage;
  mazeGrid[size.width - 2][height - 1] = Passage;
}
