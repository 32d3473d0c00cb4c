/*
 * Checks the random sequence, the choice of a start room, the shuffle of directions and the mazes
 * built from them. Known values pin the sequence, its leaps and the seeds. Mazes are checked by
 * their structure, against a slow reference carver, and against one fixed picture. All of it draws
 * on the shared rand15State, which each draw moves on, so a test that expects particular values
 * sets it first, and one that compares two carvings saves it and puts it back. Comparing the state
 * afterwards shows that two ways took the same number of draws.
 */
#include "maze/generator.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <queue>
#include <stack>
#include <vector>

#include "maze/position.h"
#include "platform/rand15.h"
#include "platform/seed.h"
#include "test_support.h"

namespace {

TEST(Rand15, StartsWithTheCStandardExampleSequence) {
  rand15State = 1;
  const std::vector<std::int32_t> expected{16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419};
  std::vector<std::int32_t> drawn;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    drawn.push_back(rand15());
  }
  EXPECT_EQ(drawn, expected);
}

TEST(Rand15, ALeapReachesTheStateAsManyStepsReach) {
  for (const std::uint32_t start : {0U, 1U, 12345U, 0x80000000U, 0xFFFFFFFFU}) {
    std::uint32_t stepped = start;
    for (int steps = 0; steps <= 5; ++steps) {
      // Compared before stepping, so the first round checks that a leap of 0 leaves the state
      // alone.
      EXPECT_EQ(leapRand15(start, rand15Leap(steps)), stepped) << start << " by " << steps;
      nextRand15(stepped);
    }
  }
}

TEST(Rand15, ALeapOfAnyLengthReachesWhatAsManySingleStepsReach) {
  // Every length to 4096 from one start, then a few far ones, each against single steps.
  std::uint32_t stepped = 12345U;
  // The stepped state moves on once a round, so 4097 lengths cost 4096 steps in all rather than a
  // fresh walk for each.
  for (std::uint64_t steps = 0; steps <= 4096; ++steps) {
    ASSERT_EQ(leapRand15(12345U, rand15LeapOf(steps)), stepped) << steps;
    nextRand15(stepped);
  }
  for (const std::uint64_t steps : {1000003ULL, 3000017ULL}) {
    std::uint32_t state = 7U;
    for (std::uint64_t i = 0; i < steps; ++i) {
      nextRand15(state);
    }
    EXPECT_EQ(leapRand15(7U, rand15LeapOf(steps)), state) << steps;
  }
  // The sequence comes round after 2^32 steps, so a leap of 2^32 - 1, or of 2^64 - 1, is one
  // step back.
  for (const std::uint64_t back : {0xFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL}) {
    std::uint32_t state = 99U;
    nextRand15(state);
    EXPECT_EQ(leapRand15(state, rand15LeapOf(back)), 99U) << back;
  }
  EXPECT_EQ(leapRand15(99U, rand15LeapOf(std::uint64_t{1} << 32U)), 99U);
}

TEST(Rand15, ASeedEntersTheSequenceWhereItAlwaysHas) {
  // Every seed's mazes, on every machine, hang on these.
  struct Case {
    std::uint64_t seed;
    std::uint32_t state;
  };
  for (const Case c : {Case{0, 3157402047U}, Case{1, 2271892567U}, Case{2026, 1995058159U},
                       Case{18446744073709551615ULL, 3537673080U}}) {
    EXPECT_EQ(rand15StartFor(c.seed), c.state) << c.seed;
  }
}

// The shares 0.2, 0.4, 0.4 are what five equally likely values 1 to 5 give when 2 goes up to 3 and
// 4 to 5. For the tolerances: the deviation of a count is sqrt(100000 * 0.2 * 0.8), about 126, for
// 1, and about 155 for 3 and 5. The seeds are fixed, so a run cannot differ from the last.
TEST(PickOddIndex, LengthSevenGivesOneThreeFiveAsOneTwoTwo) {
  constexpr int draws = 100000;
  std::map<std::int32_t, int> counts;
  for (std::uint32_t seed = 0; seed < draws; ++seed) {
    ++counts[oddIndexFromSeed(7, seed)];
  }
  // Must come before the lookups below, since the map's operator[] adds a key that is missing.
  ASSERT_EQ(counts.size(), 3U) << "only 1, 3 and 5 may come out";
  // About 8 standard deviations either way: a wrong rule is far outside, noise never is.
  EXPECT_NEAR(counts[1], draws * 0.2, 1000);
  EXPECT_NEAR(counts[3], draws * 0.4, 1200);
  EXPECT_NEAR(counts[5], draws * 0.4, 1200);
}

TEST(PickOddIndex, StaysOddAndInsideForAnyLength) {
  // 2147483647 is the largest 32-bit length, where careless arithmetic would overflow. A negative
  // odd index would leave -1 as its remainder, so it fails the first check.
  for (const std::int32_t length : {7, 9, 11, 101, 4001, 2147483647}) {
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
      const std::int32_t index = oddIndexFromSeed(length, seed);
      ASSERT_EQ(index % 2, 1) << length;
      ASSERT_GE(index, 1) << length;
      ASSERT_LE(index, length - 2) << length;
    }
  }
}

TEST(PickOddIndex, ReadsTheLengthGiven) {
  std::int32_t largestX = 0;
  std::int32_t largestY = 0;
  StartRoomSeeds seeds;
  // Both lengths take turns on one source of seeds, so a length kept from the call before would
  // show. At a share of 0.4, 200 picks practically cannot miss 5.
  for (int i = 0; i < 200; ++i) {
    largestX = std::max(largestX, pickOddIndex(7, seeds));
    largestY = std::max(largestY, pickOddIndex(1001, seeds));
  }
  EXPECT_EQ(largestX, 5);
  EXPECT_GT(largestY, 5);
}

TEST(StartRoomSeeds, ComeFromSplitMix64OfTheSeedWhenOneIsGiven) {
  // SplitMix64's first outputs from 0: e220a8397b1dcdaf, 6e789e6aa1b965f4, 06c45d188009454f.
  StartRoomSeeds fromZero(0);
  // Each call gives the low 32 bits of one output: e220a8397b1dcdaf gives 7b1dcdaf.
  EXPECT_EQ(fromZero.next(), 0x7B1DCDAFU);
  EXPECT_EQ(fromZero.next(), 0xA1B965F4U);
  EXPECT_EQ(fromZero.next(), 0x8009454FU);
  // A run's picks, y then x, repeat with the seed.
  std::vector<std::int32_t> picks[2];
  for (std::vector<std::int32_t>& run : picks) {
    StartRoomSeeds seeds(18446744073709551615ULL);
    for (int i = 0; i < 10; ++i) {
      run.push_back(pickOddIndex(4001, seeds));
    }
  }
  EXPECT_EQ(picks[0], picks[1]);
}

// Steps the state by plain arithmetic, wrapping at 32 bits, without the program's own step, so
// that the state a shuffle leaves tells how many draws it took.
std::uint32_t advanced(std::uint32_t state, int draws) {
  for (int i = 0; i < draws; ++i) {
    state = state * 1103515245U + 12345U;
  }
  return state;
}

// The expected orders come from exchanging place i with place j for i = 1, 2, 3, where j is the
// draw modulo i + 1. From state 1: 16838 % 2 = 0 gives 2 1 3 4, 5758 % 3 = 1 gives 2 3 1 4, and
// 10113 % 4 = 1 gives 2 4 1 3. With three choices, 32766 and 32767 are drawn again, because 32768
// is 3 * 10922 + 2 and keeping them would favour the first two places.
TEST(ShuffleDirections, PermutesByTheKnownSequence) {
  struct Case {
    std::uint32_t state;
    DirectionList expected;
    int draws;
    const char* what;
  };
  const Case cases[] = {
      // 16838, 5758, 10113: j = 0, 1, 1.
      {1, {2, 4, 1, 3}, 3, "the first shuffle of a run"},
      // 21909, then 32766 drawn again for m = 3, then 27990, 7485: j = 1, 0, 1.
      {59301, {3, 4, 1, 2}, 4, "32766 rejected"},
      // 26237, then 32767 drawn again, then 19400, 7823: j = 1, 2, 3, no exchange at all.
      {5287, {1, 2, 3, 4}, 4, "32767 rejected"},
  };
  for (const Case& c : cases) {
    rand15State = c.state;
    DirectionList list{Up, Down, Right, Left};
    shuffleDirections(list);
    EXPECT_EQ(list, c.expected) << c.what;
    EXPECT_EQ(rand15State, advanced(c.state, c.draws)) << c.what;
  }
}

// The same j = 0, 1, 1 as the first case above, applied to another order: the shuffle must permute
// the list it is given, not start again from a fixed one.
TEST(ShuffleDirections, StartsFromTheOrderLeftBehind) {
  rand15State = 1;
  DirectionList list{Left, Right, Down, Up};
  shuffleDirections(list);
  EXPECT_EQ(list, (DirectionList{Right, Up, Left, Down}));
}

// What every generated maze must be, checked cell by cell.
void expectPerfectMaze(const GridPair& grids, std::int32_t startX, std::int32_t startY) {
  const std::int32_t w = grids.size.width;
  const std::int32_t h = grids.size.height;
  auto open = [&](std::int32_t x, std::int32_t y) { return grids.maze[x][y] == Passage; };
  auto opened = [&](std::int32_t x, std::int32_t y) { return open(x, y) ? 1 : 0; };
  std::int64_t openCells = 0;
  for (std::int32_t x = 0; x < w; ++x) {
    for (std::int32_t y = 0; y < h; ++y) {
      ASSERT_LE(grids.maze[x][y], Passage) << x << "," << y;
      openCells += opened(x, y);
      const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      // The entrance lies above the first room and the exit below the last: (1, 0) and (13, 8) in
      // a 15 x 9 maze.
      const bool opening = (x == 1 && y == 0) || (x == w - 2 && y == h - 1);
      // Both coordinates odd is a room, both even is a pillar that stays wall. An inner cell with
      // one of each lies between two rooms and may be either, so it is left to the counts below.
      if (x % 2 == 1 && y % 2 == 1) {
        ASSERT_TRUE(open(x, y)) << "room " << x << "," << y;
      } else if ((x % 2 == 0 && y % 2 == 0) || (border && !opening)) {
        ASSERT_FALSE(open(x, y)) << "cell " << x << "," << y;
      }
    }
  }
  ASSERT_TRUE(open(1, 0) && open(w - 2, h - 1));
  const std::int64_t rooms = std::int64_t{(w - 1) / 2} * ((h - 1) / 2);
  // The rooms, one link fewer than rooms to join them, and two openings: r + (r - 1) + 2. A 15 x 9
  // maze has 7 * 4 = 28 rooms and so 57 open cells.
  EXPECT_EQ(openCells, 2 * rooms + 1);

  // Connected and without cycles: a search from the entrance reaches every open cell, and the
  // open cells have one neighbour pair fewer than they have cells.
  std::vector<std::vector<bool>> seen(w, std::vector<bool>(h, false));
  std::queue<std::pair<std::int32_t, std::int32_t>> frontier;
  frontier.push({1, 0});
  seen[1][0] = true;
  std::int64_t reached = 0;
  std::int64_t pairs = 0;
  const std::array<std::pair<int, int>, 4> steps{{{0, -1}, {0, 1}, {1, 0}, {-1, 0}}};
  while (!frontier.empty()) {
    const auto [x, y] = frontier.front();
    frontier.pop();
    ++reached;
    for (const auto& [dx, dy] : steps) {
      const std::int32_t nx = x + dx;
      const std::int32_t ny = y + dy;
      // The bounds come first because the search starts on the border, where the step up from (1,
      // 0) gives y = -1.
      if (nx < 0 || ny < 0 || nx >= w || ny >= h || !open(nx, ny)) {
        continue;
      }
      // Counted before the check for seen cells, so each neighbouring pair is met once from either
      // side; hence the halving below.
      ++pairs;
      if (!seen[nx][ny]) {
        // Marked when queued, not when taken out, or a cell could be queued twice and counted
        // twice.
        seen[nx][ny] = true;
        frontier.push({nx, ny});
      }
    }
  }
  EXPECT_EQ(reached, openCells) << "not connected";
  EXPECT_EQ(pairs / 2, openCells - 1) << "has a cycle";

  for (std::int32_t x = 1; x < w; x += 2) {
    for (std::int32_t y = 1; y < h; y += 2) {
      // The carving stacks a room once, so it leaves a room at most twice: on arrival and when the
      // room is popped. With the way in, that makes three links; the start room has no way in. An
      // opening beside a corner room counts as a link here too.
      const int links = opened(x, y - 1) + opened(x, y + 1) + opened(x + 1, y) + opened(x - 1, y);
      EXPECT_LT(links, 4) << "room " << x << "," << y;
      if (x == startX && y == startY) {
        EXPECT_LE(links, 2) << "start room " << x << "," << y;
      }
    }
  }
}

struct MazeCase {
  std::int32_t width;
  std::int32_t height;
  std::int32_t startX;
  std::int32_t startY;
};

// GoogleTest finds this through the parameter's type, so it must stay in the same namespace as
// MazeCase; a failing case is then shown in these words.
void PrintTo(const MazeCase& c, std::ostream* out) {
  *out << c.width << " x " << c.height << " from " << c.startX << "," << c.startY;
}

class GenerateMaze : public testing::TestWithParam<MazeCase> {};

TEST_P(GenerateMaze, CarvesAPerfectMaze) {
  const MazeCase c = GetParam();
  GridPair grids(c.width, c.height);
  for (int pass = 0; pass < 3; ++pass) {
    // Leftovers from an earlier maze in the same grid must not show through.
    generateMaze(grids.size, c.startX, c.startY, grids.maze);
    expectPerfectMaze(grids, c.startX, c.startY);
  }
}

TEST_P(GenerateMaze, SameStartAndSequenceGiveTheSameMaze) {
  const MazeCase c = GetParam();
  GridPair grids(c.width, c.height);
  // The state is saved rather than set, so the test works from wherever earlier tests left the
  // sequence.
  const std::uint32_t state = rand15State;
  generateMaze(grids.size, c.startX, c.startY, grids.maze);
  const std::vector<std::string> first = pictureOf(grids.size, grids.maze);
  const std::uint32_t after = rand15State;
  generateMaze(grids.size, c.startX, c.startY, grids.maze);
  if (c.width * c.height > 100) {  // Small mazes are few enough to come out twice by chance.
    EXPECT_NE(pictureOf(grids.size, grids.maze), first)
        << "the sequence carries on into the next maze";
  }
  rand15State = state;
  generateMaze(grids.size, c.startX, c.startY, grids.maze);
  EXPECT_EQ(pictureOf(grids.size, grids.maze), first);
  EXPECT_EQ(rand15State, after);
}

// Takes a size, a start room and a grid; carves into it the plain way, step by step,
// with the list shuffled in place and the directions tried one by one: the generator must
// carve exactly this.
void carveStepByStep(MazeSize size, std::int32_t startX, std::int32_t startY, MazeGrid grid) {
  for (std::int32_t x = 0; x < size.width; ++x) {
    for (std::int32_t y = 0; y < size.height; ++y) {
      grid[x][y] = 0;
    }
  }
  // Set once for the whole maze: each shuffle starts from the order the last one left, so
  // resetting the list inside the loop would carve a different maze.
  DirectionList directions{Up, Down, Right, Left};
  std::stack<CellPos> stack;
  std::int32_t x = startX;
  std::int32_t y = startY;
  grid[x][y] = 1;
  stack.push({x, y});
  for (;;) {
    shuffleDirections(directions);
    bool moved = false;
    for (const std::int32_t direction : directions) {
      const std::int32_t dx = direction == Right ? 2 : direction == Left ? -2 : 0;
      const std::int32_t dy = direction == Down ? 2 : direction == Up ? -2 : 0;
      const std::int32_t nx = x + dx;
      const std::int32_t ny = y + dy;
      // The bounds are tested before the cell is read. From an odd coordinate, a step of two past
      // the edge gives -1 or the length itself.
      if (nx < 0 || ny < 0 || nx > size.width - 1 || ny > size.height - 1 || grid[nx][ny] == 1) {
        continue;
      }
      grid[nx][ny] = 1;
      grid[x + dx / 2][y + dy / 2] = 1;
      x = nx;
      y = ny;
      stack.push({x, y});
      moved = true;
      break;
    }
    if (moved) {
      continue;
    }
    // The top of the stack is the current room itself after a dead end, so it is shuffled for and
    // tried again before the carving goes further back. Each room thus costs two shuffles, one
    // after its push and one after its pop: 56 for 28 rooms. Skipping the useless ones would
    // change the draws that follow.
    if (stack.empty()) {
      break;
    }
    x = stack.top().x;
    y = stack.top().y;
    stack.pop();
  }
  grid[1][0] = 1;
  grid[size.width - 2][size.height - 1] = 1;
}

TEST_P(GenerateMaze, CarvesAsThePlainStepByStepCarving) {
  const MazeCase c = GetParam();
  GridPair reference(c.width, c.height);
  GridPair grids(c.width, c.height);
  for (int pass = 0; pass < 3; ++pass) {
    const std::uint32_t state = rand15State;
    carveStepByStep(reference.size, c.startX, c.startY, reference.maze);
    const std::uint32_t after = rand15State;
    // Both carvers must start from the same state; the reference has already moved it on.
    rand15State = state;
    generateMaze(grids.size, c.startX, c.startY, grids.maze);
    ASSERT_EQ(pictureOf(grids.size, grids.maze), pictureOf(reference.size, reference.maze))
        << "pass " << pass;
    EXPECT_EQ(rand15State, after) << "the same number of draws";
  }
}

// All nine start rooms of the smallest maze, then long, narrow and large ones. Sides must be odd,
// and a start room's coordinates odd and inside the border.
std::vector<MazeCase> mazeCases() {
  std::vector<MazeCase> cases;
  for (std::int32_t x = 1; x <= 5; x += 2) {
    for (std::int32_t y = 1; y <= 5; y += 2) {
      cases.push_back({7, 7, x, y});
    }
  }
  cases.insert(cases.end(), {{9, 7, 7, 5},
                             {7, 21, 5, 19},
                             {31, 17, 15, 9},
                             {101, 101, 1, 99},
                             {401, 7, 201, 3},
                             {7, 401, 3, 201},
                             {999, 1001, 501, 777}});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(SizesAndStarts, GenerateMaze, testing::ValuesIn(mazeCases()),
                         [](const testing::TestParamInfo<MazeCase>& info) {
                           // GoogleTest wants names that are unique and made of letters, digits
                           // and underscores, such as 7x7_from_1_3, so two equal cases in the list
                           // would clash.
                           const MazeCase& c = info.param;
                           return std::to_string(c.width) + "x" + std::to_string(c.height) +
                                  "_from_" + std::to_string(c.startX) + "_" +
                                  std::to_string(c.startY);
                         });

TEST(GenerateMaze, CarvesTheSameMazeOnEveryPlatform) {
  // The first maze of a run from start room (7, 3), as every build must carve it.
  GridPair grids(15, 9);
  // Earlier tests leave the state anywhere, so the fixed picture needs it set here.
  rand15State = 1;
  generateMaze(grids.size, 7, 3, grids.maze);
  // clang-format off
  const std::vector<std::string> expected = {
      "#.#############",
      "#...#.........#",
      "#.#.#.###.###.#",
      "#.#.#.#.#.#...#",
      "#.#.#.#.###.#.#",
      "#.#.#.#.#...#.#",
      "#.###.#.#.###.#",
      "#.....#...#...#",
      "#############.#",
  };
  // clang-format on
  EXPECT_EQ(pictureOf(grids.size, grids.maze), expected);
}

}  // namespace
