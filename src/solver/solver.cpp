// The route search as stated, on grids: the plain reference of the route a pass reads off the
// carving's records (carved_route.cpp), with a room-by-room walk for generated mazes and the
// cell walk for any other grid. Its tests compare it with a plain cell walk of their own.
#include "solver/solver.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "maze/position.h"
#include "maze/progress.h"
#include "platform/cpu.h"

namespace {

// A stack entry is a move, a byte, rather than the CellPos it leads to: eight times smaller, and
// every position is worked out back from the current one. The moves in the fixed order of the
// search, and a fifth for none.
enum Move : std::uint8_t { MoveUp, MoveDown, MoveRight, MoveLeft, NoMove };
constexpr std::ptrdiff_t stepX[5] = {0, 0, 1, -1, 0};
constexpr std::ptrdiff_t stepY[5] = {-1, 1, 0, 0, 0};

// By the room walk's four tests, a bit for each way blocked, Up lowest: the first way open and
// its step, looked up by the tests' outcome itself, so that a step does not wait for the way to
// be worked out as well. Worked out at compile time.
struct FirstOpen {
  Move move[16]{};
  std::ptrdiff_t dx[16]{};
  std::ptrdiff_t dy[16]{};
};

constexpr FirstOpen makeFirstOpen() {
  FirstOpen first;
  for (unsigned blocked = 0; blocked < 15; ++blocked) {
    const auto move = static_cast<Move>(lowestSetBit(~blocked & 15U));
    first.move[blocked] = move;
    first.dx[blocked] = stepX[move];
    first.dy[blocked] = stepY[move];
  }
  return first;
}

constexpr FirstOpen firstOpen = makeFirstOpen();

// Takes the maze grid, the answer grid, a visited grid and a progress hook; clears the answer grid
// and marks every wall visited, since a wall never qualifies: a test of the visited grid alone then
// tells whether a cell can be entered. Returns whether the maze lies on the room lattice, as every
// generated maze does: each cell with both coordinates even a wall, the border walls but for
// the entrance and the exit, and the first room, (1, 1), open.
bool markWalls(MazeGrid mazeGrid, MazeGrid answerGrid, MazeGrid visitedGrid) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto height = static_cast<std::size_t>(mazeHeight);
  unsigned offLattice = bit(mazeGrid[1][1] == Wall);
  for (std::size_t x = 0; x < width; ++x) {
    const std::uint8_t* maze = mazeGrid[x];
    std::uint8_t* visited = visitedGrid[x];
    for (std::size_t y = 0; y < height; ++y) {
      visited[y] = static_cast<std::uint8_t>(bit(maze[y] == Wall));
    }
    std::memset(answerGrid[x], 0, height);
    if (x == 0 || x == width - 1) {
      for (std::size_t y = 0; y < height; ++y) {
        offLattice |= maze[y];
      }
    } else if (x % 2 == 0) {
      for (std::size_t y = 0; y < height; y += 2) {
        offLattice |= maze[y];
      }
    } else {
      offLattice |= (x != 1 ? maze[0] : 0U) | (x != width - 2 ? maze[height - 1] : 0U);
    }
  }
  return offLattice == 0;
}

enum class RoomWalkEnd { Ended, MetAVisitedRoom };

// The fast path, for a maze on the room lattice. There a link's only way on is the room beyond
// it, so the cell walk goes room, link, room, and each step back from a dead end goes back two
// cells, to the room before the link: while no link leads to a room already visited, each step
// here is two of the cell walk's and both mark the same route. That holds for every maze
// without loops or closed rooms, every generated one among them. Rooms never touch the border
// and no link leads through it, so no test needs a bound, and the stack never holds more than a
// move into each room.
//
// Takes the answer grid, cleared, the visited grid with the walls marked, and the stack; walks
// from room to room and marks the route found. Returns MetAVisitedRoom, leaving the answer grid
// clear, when a link leads to a room visited before or to a wall: there only the cell walk gives
// the route.
RoomWalkEnd walkRooms(MazeGrid answerGrid, MazeGrid visited, std::vector<std::uint8_t>& stack,
                      ProgressHook progress) {
  const std::ptrdiff_t lastY = mazeHeight - 1;
  const std::uint64_t roomCount = walkStackEntries(mazeWidth, mazeHeight);
  std::uint64_t entered = 1;
  visited[1][0] = 1;  // The entrance, from which the cell walk always goes down first.
  std::ptrdiff_t x = 1;
  std::ptrdiff_t y = 1;
  visited[x][y] = 1;
  for (;;) {
    const std::uint8_t* const here = visited[x];
    // Each test is exactly the 1 or 0 it stands for: a bit for each way, Up lowest.
    const unsigned blocked = static_cast<unsigned>(
        here[y - 1] | here[y + 1] << 1U | visited[x + 1][y] << 2U | visited[x - 1][y] << 3U);
    if (blocked == 15U) {
      if (stack.empty()) {
        return RoomWalkEnd::Ended;  // No route.
      }
      const Move back = static_cast<Move>(stack.back());
      stack.pop_back();
      x -= 2 * stepX[back];
      y -= 2 * stepY[back];
      continue;
    }
    const std::ptrdiff_t linkX = x + firstOpen.dx[blocked];
    const std::ptrdiff_t linkY = y + firstOpen.dy[blocked];
    if (linkY == lastY) {
      // The one cell of the bottom line that is not marked visited is the exit: mark the route
      // back from it, a link and a room a move.
      answerGrid[linkX][linkY] = OnPath;
      answerGrid[x][y] = OnPath;
      for (; !stack.empty(); stack.pop_back()) {
        x -= stepX[stack.back()];
        y -= stepY[stack.back()];
        answerGrid[x][y] = OnPath;
        x -= stepX[stack.back()];
        y -= stepY[stack.back()];
        answerGrid[x][y] = OnPath;
      }
      answerGrid[1][0] = OnPath;
      return RoomWalkEnd::Ended;
    }
    const std::ptrdiff_t nextX = linkX + firstOpen.dx[blocked];
    const std::ptrdiff_t nextY = linkY + firstOpen.dy[blocked];
    if (visited[nextX][nextY] != 0) {
      return RoomWalkEnd::MetAVisitedRoom;
    }
    visited[linkX][linkY] = 1;
    visited[nextX][nextY] = 1;
    stack.push_back(firstOpen.move[blocked]);
    x = nextX;
    y = nextY;
    if (++entered % progressSteps == 0) {
      reportProgress(progress, Stage::Route, entered, roomCount);
    }
  }
}

// The search as stated, cell by cell, for any other grid (never a generated maze, which the
// room walk always finishes; the tests' hand-made grids reach it): the neighbours tried one by one
// in the fixed order, each repetition starting again from Up, and the first step back after a
// forward move dropping the cell the walk came from.
//
// Takes the maze grid, the answer grid and the visited grid, both cleared, and the stack, empty;
// walks from the entrance and marks the route found. The stack holds the cells the walk came
// from, each as the move from the entry below it; the current cell is the top itself after a
// step back.
void walkCells(MazeGrid mazeGrid, MazeGrid answerGrid, MazeGrid visited,
               std::vector<std::uint8_t>& stack) {
  const std::ptrdiff_t goalX = mazeWidth - 2;
  const std::ptrdiff_t goalY = mazeHeight - 1;
  auto qualifies = [&](std::ptrdiff_t nx, std::ptrdiff_t ny) {
    return nx >= 0 && ny >= 0 && nx <= mazeWidth - 1 && ny <= mazeHeight - 1 &&
           mazeGrid[nx][ny] != 0 && visited[nx][ny] != 1;
  };
  std::ptrdiff_t x = 1;
  std::ptrdiff_t y = 0;
  Move cameBy = NoMove;  // How the current cell lies from the top entry.
  visited[x][y] = 1;
  for (;;) {
    if (x == goalX && y == goalY) {
      stack.push_back(cameBy);
      for (; !stack.empty(); stack.pop_back()) {
        answerGrid[x][y] = OnPath;
        x -= stepX[stack.back()];
        y -= stepY[stack.back()];
      }
      return;
    }
    constexpr Move order[] = {MoveUp, MoveDown, MoveRight, MoveLeft};
    const Move* const move = std::find_if(std::begin(order), std::end(order), [&](Move m) {
      return qualifies(x + stepX[m], y + stepY[m]);
    });
    if (move != std::end(order)) {
      stack.push_back(cameBy);
      x += stepX[*move];
      y += stepY[*move];
      cameBy = *move;
      visited[x][y] = 1;
      continue;
    }
    if (stack.empty()) {
      return;  // No route.
    }
    const Move popped = static_cast<Move>(stack.back());
    stack.pop_back();
    if (stack.empty()) {
      return;  // No route.
    }
    // The popped entry lies from the current cell as cameBy says, the new top from it as it says.
    x -= stepX[cameBy] + stepX[popped];
    y -= stepY[cameBy] + stepY[popped];
    cameBy = NoMove;
  }
}

// Takes the maze grid, the answer grid and a visited grid; clears the answer grid and walks
// from the entrance to the exit, marking the route found: room by room where the maze allows,
// cell by cell elsewhere. Throws std::bad_alloc when memory runs out.
void walk(MazeGrid mazeGrid, MazeGrid answerGrid, MazeGrid visitedGrid, ProgressHook progress) {
  std::vector<std::uint8_t> stack;
  // Untouched until used, and never outgrown by the room walk.
  stack.reserve(static_cast<std::size_t>(walkStackEntries(mazeWidth, mazeHeight)));
  if (markWalls(mazeGrid, answerGrid, visitedGrid) &&
      walkRooms(answerGrid, visitedGrid, stack, progress) == RoomWalkEnd::Ended) {
    return;
  }
  for (std::int32_t x = 0; x < mazeWidth; ++x) {
    std::memset(visitedGrid[x], 0, static_cast<std::size_t>(mazeHeight));
    std::memset(answerGrid[x], 0, static_cast<std::size_t>(mazeHeight));
  }
  stack.clear();
  walkCells(mazeGrid, answerGrid, visitedGrid, stack);
}

}  // namespace

void solveMaze(MazeGrid mazeGrid, MazeGrid answerGrid, ProgressHook progress) {
  MazeGrid visitedGrid = nullptr;
  createGrids({&visitedGrid});
  try {
    walk(mazeGrid, answerGrid, visitedGrid, progress);
  } catch (...) {
    releaseGrids({&visitedGrid});
    throw;
  }
  releaseGrids({&visitedGrid});
}
