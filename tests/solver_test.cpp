#include "solver/solver.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <stack>
#include <vector>

#include "maze/generator.h"
#include "solver/carved_route.h"
#include "test_support.h"

namespace {

using Cell = std::pair<std::int32_t, std::int32_t>;

// Takes the rooms of a carving with the route marked, the maze carved with them and an answer
// grid; sets the answer grid to what the marks stand for: each marked room, each open link
// between two marked rooms, the entrance and the exit.
void answerFromMarks(const CarvedRooms& rooms, MazeGrid maze, MazeGrid answer) {
  const auto marked = [&](std::int32_t x, std::int32_t y) {
    if (x >= rooms.size.width - 1 || y >= rooms.size.height - 1) {
      return false;
    }
    const std::size_t room =
        static_cast<std::size_t>(x / 2 + 1) * rooms.stride + static_cast<std::size_t>(y / 2 + 1);
    return (rooms.bytes[room] & routeRoom) != 0;
  };
  for (std::int32_t x = 0; x < rooms.size.width; ++x) {
    for (std::int32_t y = 0; y < rooms.size.height; ++y) {
      answer[x][y] = 0;
    }
  }
  for (std::int32_t x = 1; x < rooms.size.width; x += 2) {
    for (std::int32_t y = 1; y < rooms.size.height; y += 2) {
      if (marked(x, y)) {
        answer[x][y] = OnPath;
        answer[x + 1][y] = maze[x + 1][y] == Passage && marked(x + 2, y) ? OnPath : 0;
        answer[x][y + 1] = maze[x][y + 1] == Passage && marked(x, y + 2) ? OnPath : 0;
      }
    }
  }
  answer[1][0] = OnPath;
  answer[rooms.size.width - 2][rooms.size.height - 1] = OnPath;
}

// The one path from the entrance to the exit, found by a breadth-first search of our own.
std::set<Cell> shortestPath(const GridPair& grids) {
  const Cell start{1, 0};
  const Cell goal{grids.size.width - 2, grids.size.height - 1};
  std::map<Cell, Cell> cameFrom{{start, start}};
  std::queue<Cell> frontier;
  frontier.push(start);
  const std::array<Cell, 4> steps{{{0, -1}, {0, 1}, {1, 0}, {-1, 0}}};
  while (!frontier.empty() && cameFrom.count(goal) == 0) {
    const Cell at = frontier.front();
    frontier.pop();
    for (const auto& [dx, dy] : steps) {
      const Cell next{at.first + dx, at.second + dy};
      if (next.first < 0 || next.second < 0 || next.first >= grids.size.width ||
          next.second >= grids.size.height || grids.maze[next.first][next.second] == 0 ||
          cameFrom.count(next) != 0) {
        continue;
      }
      cameFrom[next] = at;
      frontier.push(next);
    }
  }
  std::set<Cell> path;
  if (cameFrom.count(goal) == 0) {
    return path;
  }
  for (Cell at = goal; at != start; at = cameFrom[at]) {
    path.insert(at);
  }
  path.insert(start);
  return path;
}

std::set<Cell> markedCells(const GridPair& grids) {
  std::set<Cell> marked;
  for (std::int32_t x = 0; x < grids.size.width; ++x) {
    for (std::int32_t y = 0; y < grids.size.height; ++y) {
      EXPECT_TRUE(grids.answer[x][y] == 0 || grids.answer[x][y] == OnPath) << x << "," << y;
      if (grids.answer[x][y] == OnPath) {
        marked.insert({x, y});
      }
    }
  }
  return marked;
}

// The marked cells, walked from the entrance: each next to the one before, ending at the exit.
void expectRouteWalk(const GridPair& grids, const std::set<Cell>& marked) {
  Cell at{1, 0};
  Cell before{-1, -1};
  std::size_t walked = 1;
  const Cell goal{grids.size.width - 2, grids.size.height - 1};
  while (at != goal) {
    std::vector<Cell> onward;
    for (const Cell& next : {Cell{at.first, at.second - 1}, Cell{at.first, at.second + 1},
                             Cell{at.first + 1, at.second}, Cell{at.first - 1, at.second}}) {
      if (next != before && marked.count(next) != 0) {
        onward.push_back(next);
      }
    }
    ASSERT_EQ(onward.size(), 1U) << "the route forks or breaks at " << at.first << "," << at.second;
    before = at;
    at = onward.front();
    ASSERT_NE(grids.maze[at.first][at.second], 0) << "route through a wall";
    ++walked;
  }
  EXPECT_EQ(walked, marked.size());
  EXPECT_EQ(walked % 2, 1U) << "entrance, rooms and links between them, exit";
}

struct SolveCase {
  std::int32_t width;
  std::int32_t height;
};

void PrintTo(const SolveCase& c, std::ostream* out) {
  *out << c.width << " x " << c.height;
}

class SolveGeneratedMaze : public testing::TestWithParam<SolveCase> {};

TEST_P(SolveGeneratedMaze, MarksTheOneRouteFromEntranceToExit) {
  GridPair grids(GetParam().width, GetParam().height);
  StartRoomSeeds seeds;
  for (int pass = 0; pass < 5; ++pass) {
    generateMaze(grids.size, pickOddIndex(grids.size.width, seeds),
                 pickOddIndex(grids.size.height, seeds), grids.maze);
    solveMaze(grids.size, grids.maze, grids.answer);
    const std::set<Cell> marked = markedCells(grids);
    expectRouteWalk(grids, marked);
    EXPECT_EQ(marked, shortestPath(grids));

    const std::vector<std::string> before = pictureOf(grids.size, grids.answer);
    solveMaze(grids.size, grids.maze, grids.answer);
    EXPECT_EQ(pictureOf(grids.size, grids.answer), before) << "solving again changed the answer";
  }
}

TEST_P(SolveGeneratedMaze, TheCarvingsRecordsMarkWhatTheSearchMarks) {
  const std::int32_t width = GetParam().width;
  const std::int32_t height = GetParam().height;
  GridPair grids(width, height);
  GridPair carved(width, height);
  // Start rooms anywhere, and at the entrance's and the exit's rooms, where one way up the
  // records holds the other; passes after passes, as the shuffle's sequence carries on.
  const std::vector<std::pair<std::int32_t, std::int32_t>> starts = {
      {1, 1}, {width - 2, height - 2}, {width - 2, 1}, {1, height - 2}};
  StartRoomSeeds seeds;
  for (int pass = 0; pass < 24; ++pass) {
    const auto [x, y] = pass < 4
                            ? starts[pass]
                            : std::pair{pickOddIndex(width, seeds), pickOddIndex(height, seeds)};
    CarvedRooms rooms;
    generateMaze(grids.size, x, y, grids.maze, &rooms);
    solveMaze(grids.size, grids.maze, grids.answer);
    markCarvedRoute(rooms);
    answerFromMarks(rooms, grids.maze, carved.answer);
    std::size_t differing = 0;
    for (std::int32_t cx = 0; cx < width; ++cx) {
      differing += static_cast<std::size_t>(
          std::memcmp(grids.answer[cx], carved.answer[cx], static_cast<std::size_t>(height)) != 0);
    }
    EXPECT_EQ(differing, 0U) << "columns differ, carved from " << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SolveGeneratedMaze,
                         testing::Values(SolveCase{7, 7}, SolveCase{9, 7}, SolveCase{7, 31},
                                         SolveCase{41, 23}, SolveCase{201, 201}, SolveCase{1001, 9},
                                         SolveCase{7, 1001}, SolveCase{9, 1001},
                                         SolveCase{1001, 7}),
                         [](const testing::TestParamInfo<SolveCase>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST(SolveMaze, LeavesNoRouteWhereTheWalkFindsNone) {
  struct Case {
    const char* what;
    std::vector<std::string> picture;
  };
  // The grids are drawn as they look.
  // clang-format off
  const Case cases[] = {
      {"no way from the entrance to the exit",
       {"#.#####",
        "#...#.#",
        "###.#.#",
        "#...#.#",
        "#.###.#",
        "#.....#",
        "#######"}},
      {"a wall at (1, 1)",
       {"#.#####",
        "###...#",
        "#.#.#.#",
        "#.....#",
        "#.###.#",
        "#.....#",
        "#####.#"}},
      {"a wall at (1, 1) of a maze without loops",
       {"#.#####",
        "###...#",
        "#.#.###",
        "#.....#",
        "#.###.#",
        "#...#.#",
        "#####.#"}},
      // The walk goes down to (1, 4), drops (1, 3) on its first step back, and never tries
      // the way on from there.
      {"a branch dropped by the first step back",
       {"#.#####",
        "#.#####",
        "#.#####",
        "#.....#",
        "#.###.#",
        "#####.#",
        "#####.#"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    GridPair grids(7, 7);
    drawGrids(grids, c.picture);
    for (std::int32_t x = 0; x < 7; ++x) {
      for (std::int32_t y = 0; y < 7; ++y) {
        grids.answer[x][y] = OnPath;  // Last pass's route, to be cleared.
      }
    }
    solveMaze(grids.size, grids.maze, grids.answer);
    EXPECT_TRUE(markedCells(grids).empty()) << c.what;
  }
}

// The plain walk, step by step, neighbours tried one by one: on any grid, maze or
// not, the route finder must mark exactly what this marks.
std::set<Cell> walkedStepByStep(const GridPair& grids) {
  std::vector<std::vector<bool>> visited(grids.size.width,
                                         std::vector<bool>(grids.size.height, false));
  std::stack<Cell> stack;
  Cell at{1, 0};
  visited[1][0] = true;
  const Cell goal{grids.size.width - 2, grids.size.height - 1};
  auto qualifies = [&](std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x <= grids.size.width - 1 && y <= grids.size.height - 1 &&
           grids.maze[x][y] != 0 && !visited[x][y];
  };
  std::set<Cell> route;
  for (;;) {
    if (at == goal) {
      stack.push(at);
      for (; !stack.empty(); stack.pop()) {
        route.insert(stack.top());
      }
      return route;
    }
    bool moved = false;
    for (const Cell& step : {Cell{0, -1}, Cell{0, 1}, Cell{1, 0}, Cell{-1, 0}}) {
      const Cell next{at.first + step.first, at.second + step.second};
      if (qualifies(next.first, next.second)) {
        stack.push(at);
        at = next;
        visited[at.first][at.second] = true;
        moved = true;
        break;
      }
    }
    if (moved) {
      continue;
    }
    if (stack.empty()) {
      return route;
    }
    stack.pop();
    if (stack.empty()) {
      return route;
    }
    at = stack.top();
  }
}

TEST(SolveMaze, WalksAsThePlainWalkOnAnyGrid) {
  std::mt19937 random(20261218);
  for (int grid = 0; grid < 400; ++grid) {
    const std::int32_t width = 7 + 2 * static_cast<std::int32_t>(random() % 8);
    const std::int32_t height = 7 + 2 * static_cast<std::int32_t>(random() % 8);
    GridPair grids(width, height);
    const unsigned openPercent = 45 + random() % 40;
    for (std::int32_t x = 0; x < width; ++x) {
      for (std::int32_t y = 0; y < height; ++y) {
        grids.maze[x][y] = random() % 100 < openPercent ? Passage : Wall;
      }
    }
    grids.maze[width - 2][height - 1] = Passage;
    solveMaze(grids.size, grids.maze, grids.answer);
    ASSERT_EQ(markedCells(grids), walkedStepByStep(grids)) << "grid " << grid;
  }
}

// Mazes of rooms and links: generated ones with links added, which make loops, and some with
// one cell more changed that takes them off that layout, against the plain walk.
TEST(SolveMaze, WalksAsThePlainWalkOnMazesOfRoomsAndLinks) {
  std::mt19937 random(20261219);
  enum Change { None, LinksAdded, LinksAddedAndOneCellOff };
  for (int grid = 0; grid < 600; ++grid) {
    const std::int32_t width = 7 + 2 * static_cast<std::int32_t>(random() % 12);
    const std::int32_t height = 7 + 2 * static_cast<std::int32_t>(random() % 12);
    GridPair grids(width, height);
    generateMaze(grids.size, 1, 1, grids.maze);
    const auto change = static_cast<Change>(grid % 3);
    if (change != None) {
      for (unsigned added = 1 + random() % 3; added > 0; --added) {
        // An inner cell with one coordinate odd and one even: a link.
        auto x = static_cast<std::int32_t>(1 + random() % (width - 2));
        auto y = static_cast<std::int32_t>(1 + random() % (height - 2));
        if ((x + y) % 2 == 0) {
          y += y + 1 < height - 1 ? 1 : -1;
        }
        grids.maze[x][y] = Passage;
      }
    }
    if (change == LinksAddedAndOneCellOff) {
      // Any cell, or one in the top or bottom line, where a way out of the grid would be.
      const auto x = static_cast<std::int32_t>(random() % width);
      auto y = static_cast<std::int32_t>(random() % height);
      if (grid % 2 == 0) {
        y = random() % 2 == 0 ? 0 : height - 1;
      }
      grids.maze[x][y] = grids.maze[x][y] == Wall ? Passage : Wall;
    }
    solveMaze(grids.size, grids.maze, grids.answer);
    ASSERT_EQ(markedCells(grids), walkedStepByStep(grids)) << "grid " << grid;
  }
}

TEST(SolveMaze, WalksBackOneCellAtATimeAfterTheFirstStep) {
  // A perfect maze whose first branch dead-ends five cells deep: the walk must come all the way
  // back to (1, 1), one cell at a time, and take the other way.
  GridPair grids(7, 7);
  // clang-format off
  drawGrids(grids, {"#.#####",
                    "#.....#",
                    "#.###.#",
                    "#.#...#",
                    "#.###.#",
                    "#...#.#",
                    "#####.#"});
  // clang-format on
  solveMaze(grids.size, grids.maze, grids.answer);
  const std::set<Cell> marked = markedCells(grids);
  expectRouteWalk(grids, marked);
  EXPECT_EQ(marked, shortestPath(grids));
}

}  // namespace
