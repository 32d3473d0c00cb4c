#include "solver/solver.h"

#include <cstring>
#include <memory>
#include <new>

#include "maze/position.h"
#include "platform/cpu.h"

namespace {

// A walk stack entry is one byte: how its cell lies from the entry below it, one of the four
// moves in the fixed order Up, Down, Right, Left, or the same cell again. Positions are worked
// out from the top down, so the stack costs a byte a move rather than a CellPos.
constexpr std::uint8_t sameCell = 4;
constexpr std::ptrdiff_t stepX[5] = {0, 0, 1, -1, 0};
constexpr std::ptrdiff_t stepY[5] = {-1, 1, 0, 0, 0};

// By the four tests' visited bits, Up, Down, Right, Left from the lowest: the first way that
// qualifies, and its step. Worked out at compile time.
struct FirstWay {
  std::uint8_t way[16]{};
  std::ptrdiff_t stepX[16]{};
  std::ptrdiff_t stepY[16]{};
  // The step of the room walk, two cells.
  std::ptrdiff_t roomStepX[16]{};
  std::ptrdiff_t roomStepY[16]{};
};

constexpr FirstWay makeFirstWay() {
  FirstWay first;
  for (unsigned visited = 0; visited < 15; ++visited) {
    const unsigned way = lowestSetBit(visited ^ 15U);
    first.way[visited] = static_cast<std::uint8_t>(way);
    first.stepX[visited] = stepX[way];
    first.stepY[visited] = stepY[way];
    first.roomStepX[visited] = 2 * stepX[way];
    first.roomStepY[visited] = 2 * stepY[way];
  }
  return first;
}

constexpr FirstWay firstWay = makeFirstWay();

// Takes the walk stack and its capacity, all of it in use; doubles both. Kept out of line, as
// it runs only when the stack fills, so that the walk's loop stays small. Throws
// std::bad_alloc when there is no memory for it.
[[gnu::noinline]] void growStack(std::unique_ptr<std::uint8_t[]>& stack, std::size_t& capacity) {
  std::unique_ptr<std::uint8_t[]> larger(new std::uint8_t[2 * capacity]);
  std::memcpy(larger.get(), stack.get(), capacity);
  stack = std::move(larger);
  capacity *= 2;
}

// Takes the maze grid, the answer grid and a visited grid; clears the answer grid and marks
// every wall visited, since a wall never qualifies: each step then reads one grid instead of
// two, and each cell read is exactly the 1 or 0 it stands for. Returns whether the maze lies
// on the room lattice, as every generated maze does: each cell with both coordinates even a
// wall, the top and bottom lines walls but for the entrance and the exit, and the first room,
// (1, 1), open. Other rooms closed and links through the left or right border are left to
// the room walk, which finds them marked visited.
bool premark(MazeGrid mazeGrid, MazeGrid answerGrid, MazeGrid visitedGrid) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto columnBytes = static_cast<std::size_t>(mazeHeight);
  const std::size_t lastY = columnBytes - 1;
  unsigned offLattice = bit(mazeGrid[1][1] == Wall);
  for (std::size_t x = 0; x < width; ++x) {
    const std::uint8_t* maze = mazeGrid[x];
    std::uint8_t* visited = visitedGrid[x];
    for (std::size_t y = 0; y < columnBytes; ++y) {
      visited[y] = static_cast<std::uint8_t>(bit(maze[y] == Wall));
    }
    std::memset(answerGrid[x], 0, columnBytes);
    if (x % 2 == 0) {
      for (std::size_t y = 0; y < columnBytes; y += 2) {
        offLattice |= maze[y];
      }
    } else {
      offLattice |= (x != 1 ? maze[0] : 0U) | (x != width - 2 ? maze[lastY] : 0U);
    }
  }
  return offLattice == 0;
}

// The visited grid's columns with one more at either side, all visited, so that a neighbour
// beyond the left or right edge needs no test of its own.
struct FramedColumns {
  std::unique_ptr<std::uint8_t[]> edge;
  std::unique_ptr<std::uint8_t*[]> columns;  // From the column left of the grid on.
};

// Takes the visited grid; returns its columns framed. Throws std::bad_alloc when there is no
// memory for them.
FramedColumns frameColumns(MazeGrid visitedGrid) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto columnBytes = static_cast<std::size_t>(mazeHeight);
  FramedColumns framed{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[columnBytes]),
                       std::unique_ptr<std::uint8_t*[]>(new std::uint8_t*[width + 2])};
  std::memset(framed.edge.get(), 1, columnBytes);
  framed.columns[0] = framed.edge.get();
  framed.columns[width + 1] = framed.edge.get();
  std::memcpy(framed.columns.get() + 1, visitedGrid, width * sizeof(std::uint8_t*));
  return framed;
}

// The walk stack reserved for the grid, a move into every room: untouched until used, and
// never outgrown by the walk from room to room.
std::size_t reservedStackEntries() {
  return static_cast<std::size_t>(walkStackEntries(mazeWidth, mazeHeight));
}

// Takes the answer grid, cleared, and the visited grid's columns framed, premarked; walks
// cell by cell from the entrance to the exit, marking the route found. Throws std::bad_alloc
// when memory runs out.
void walkCells(MazeGrid answerGrid, const FramedColumns& framed) {
  // Locals rather than the process-wide values: a store into a grid may alias anything a byte
  // can, and would make the compiler load those again on every step.
  const std::int32_t lastX = mazeWidth - 1;
  const std::int32_t lastY = mazeHeight - 1;
  std::uint8_t* const* const columns = framed.columns.get() + 1;
  // The columns beside, as arrays of their own: each of those two tests is then one load of
  // a column pointer by x, with no x + 1 or x - 1 to work out first.
  std::uint8_t* const* const rightColumns = keptAddress(framed.columns.get() + 2);
  std::uint8_t* const* const leftColumns = keptAddress(framed.columns.get());

  // Positions as wide as addresses, so that they index without being widened on every step.
  const std::ptrdiff_t goalX = lastX - 1;
  const std::ptrdiff_t goalY = lastY;
  const std::ptrdiff_t bottomY = lastY;
  // The stack holds an entry for each move on the way from the entrance to the current cell.
  std::size_t capacity = reservedStackEntries();
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[capacity]);
  std::uint8_t* stack = block.get();
  std::size_t depth = 0;
  std::ptrdiff_t x = 1;
  std::ptrdiff_t y = 0;
  // How the current cell lies from the top entry: the top entry's place is worked out from
  // it when needed, and needs no variables of its own.
  std::uint8_t cameBy = sameCell;
  std::uint8_t* here = columns[x];
  here[y] = 1;
  for (;;) {
    if (x == goalX && y == goalY) {
      stack[depth++] = cameBy;  // There is room: the goal was never pushed before.
      while (depth-- > 0) {
        answerGrid[x][y] = OnPath;
        x -= stepX[stack[depth]];
        y -= stepY[stack[depth]];
      }
      return;
    }
    // A neighbour above or below the grid is looked up as the current cell instead, which is
    // visited and so never qualifies: the four tests need no branch and pick the same
    // neighbour as testing one by one.
    const std::ptrdiff_t upY = y - static_cast<std::ptrdiff_t>(bit(y > 0));
    const std::ptrdiff_t downY = y + static_cast<std::ptrdiff_t>(bit(y < bottomY));
    // Added in pairs rather than or-ed and shifted, which the compiler turns into address
    // arithmetic two steps deep rather than three, on the chain from one step to the next.
    const std::size_t visited =
        (here[upY] + 2U * here[downY]) +
        4U * (rightColumns[x][y] + 2U * static_cast<std::size_t>(leftColumns[x][y]));
    if (visited == 15U) {
      // Stuck: go back. The first step back after a forward move drops the cell the walk came
      // from; in a generated maze that cell is a link with no other way on, so nothing is lost.
      if (depth == 0) {
        return;
      }
      --depth;
      x -= stepX[cameBy] + stepX[stack[depth]];
      y -= stepY[cameBy] + stepY[stack[depth]];
      if (depth == 0) {
        return;
      }
      here = columns[x];
      cameBy = sameCell;
      continue;
    }
    if (depth + 1 == capacity) {  // One place is kept for the goal.
      growStack(block, capacity);
      stack = block.get();
    }
    // Looked up by the tests' outcome itself, which keeps a step from waiting on working out
    // the first way as well.
    stack[depth++] = cameBy;
    x += firstWay.stepX[visited];
    y += firstWay.stepY[visited];
    cameBy = firstWay.way[visited];
    here = columns[x];
    here[y] = 1;
  }
}

enum class RoomWalkEnd { Ended, MetAVisitedRoom };

// Takes the answer grid, cleared, and the visited grid's columns framed, premarked, of a maze
// on the room lattice; walks from room to room, a link and a room a step, and marks the route
// found. On the lattice a link's only way on is the room beyond it, so while no link leads to
// a room marked visited (true of every maze without a loop or a closed room, every generated
// one included), each step is two of the cell walk's, and the two walks mark the same route.
// Returns MetAVisitedRoom, leaving the answer grid clear and the visited grid part walked,
// when a link does lead to one, walked before, a wall or beyond the left or right border:
// there the cell walk would step back in its own way, and only it gives the route. Throws
// std::bad_alloc when memory runs out.
RoomWalkEnd walkRooms(MazeGrid answerGrid, const FramedColumns& framed) {
  const std::ptrdiff_t lastY = mazeHeight - 1;
  std::uint8_t* const* const columns = framed.columns.get() + 1;
  std::uint8_t* const* const rightColumns = keptAddress(framed.columns.get() + 2);
  std::uint8_t* const* const leftColumns = keptAddress(framed.columns.get());
  // Rooms are never on the border, so all four links lie in the grid: no test needs a bound.
  // The stack holds the way of each step from the first room, (1, 1), to the current one.
  std::size_t capacity = reservedStackEntries();
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[capacity]);
  std::uint8_t* stack = block.get();
  std::size_t depth = 0;
  columns[1][0] = 1;  // The entrance, from which the cell walk always goes down first.
  std::ptrdiff_t x = 1;
  std::ptrdiff_t y = 1;
  std::uint8_t* here = columns[x];
  here[y] = 1;
  for (;;) {
    const std::size_t visited =
        (here[y - 1] + 2U * here[y + 1]) +
        4U * (rightColumns[x][y] + 2U * static_cast<std::size_t>(leftColumns[x][y]));
    if (visited == 15U) {
      if (depth == 0) {
        return RoomWalkEnd::Ended;
      }
      const std::uint8_t way = stack[--depth];
      x -= 2 * stepX[way];
      y -= 2 * stepY[way];
      here = columns[x];
      continue;
    }
    const std::ptrdiff_t linkX = x + firstWay.stepX[visited];
    const std::ptrdiff_t linkY = y + firstWay.stepY[visited];
    if (linkY == lastY) {
      // The one cell of the bottom line that is not visited from the start is the exit.
      answerGrid[linkX][linkY] = OnPath;
      for (;;) {
        answerGrid[x][y] = OnPath;
        if (depth == 0) {
          break;
        }
        const std::uint8_t way = stack[--depth];
        x -= stepX[way];
        y -= stepY[way];
        answerGrid[x][y] = OnPath;
        x -= stepX[way];
        y -= stepY[way];
      }
      answerGrid[1][0] = OnPath;
      return RoomWalkEnd::Ended;
    }
    const std::ptrdiff_t nextX = x + firstWay.roomStepX[visited];
    const std::ptrdiff_t nextY = y + firstWay.roomStepY[visited];
    std::uint8_t* const next = columns[nextX];
    if (next[nextY] != 0) {
      return RoomWalkEnd::MetAVisitedRoom;
    }
    columns[linkX][linkY] = 1;
    next[nextY] = 1;
    if (depth == capacity) {
      growStack(block, capacity);
      stack = block.get();
    }
    stack[depth++] = firstWay.way[visited];
    x = nextX;
    y = nextY;
    here = next;
  }
}

// Takes the maze grid, the answer grid and a visited grid; clears the answer grid and walks
// from the entrance to the exit, marking the route found: room by room where the maze allows,
// cell by cell elsewhere. Throws std::bad_alloc when memory runs out.
void walk(MazeGrid mazeGrid, MazeGrid answerGrid, MazeGrid visitedGrid) {
  const bool onLattice = premark(mazeGrid, answerGrid, visitedGrid);
  const FramedColumns framed = frameColumns(visitedGrid);
  if (onLattice) {
    if (walkRooms(answerGrid, framed) == RoomWalkEnd::Ended) {
      return;
    }
    premark(mazeGrid, answerGrid, visitedGrid);
  }
  walkCells(answerGrid, framed);
}

}  // namespace

void solveMaze(MazeGrid mazeGrid, MazeGrid answerGrid) {
  MazeGrid visitedGrid = nullptr;
  if (!createGrids({&visitedGrid})) {
    throw std::bad_alloc();
  }
  try {
    walk(mazeGrid, answerGrid, visitedGrid);
  } catch (...) {
    releaseGrids({&visitedGrid});
    throw;
  }
  releaseGrids({&visitedGrid});
}
