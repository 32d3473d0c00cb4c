// Each stage of a pass on its own, at growing sizes, in nanoseconds per cell.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "grid_pair.h"
#include "maze/generator.h"
#include "maze/grid.h"
#include "output/maze_png.h"
#include "output/maze_text.h"
#include "pass/pass.h"
#include "platform/rand15.h"
#include "solver/carved_route.h"
#include "solver/solver.h"

namespace {

// Takes a side; returns the odd index nearest its middle. The benchmarks carve from there with
// the shuffle's sequence from its start, so that every run times the same maze: how much of a
// maze the route search walks varies from maze to maze by half or more.
std::int32_t middleRoom(std::int32_t side) {
  return side / 2 % 2 != 0 ? side / 2 : side / 2 + 1;
}

// Takes the size and the grid to fill; carves the benchmark's maze in it.
void carveFixedMaze(MazeSize size, MazeGrid grid) {
  rand15State = 1;
  generateMaze(size, middleRoom(size.width), middleRoom(size.height), grid);
}

// The grids of the benchmark's square size with a solved maze in them, as a pass leaves them.
struct SolvedMaze : GridPair {
  explicit SolvedMaze(const benchmark::State& state)
      : GridPair(static_cast<std::int32_t>(state.range(0)),
                 static_cast<std::int32_t>(state.range(0))) {
    carveFixedMaze(size, maze);
    solveMaze(size, maze, answer);
  }
};

// Takes the state after its loop and when the loop began; reports wall nanoseconds per cell.
void reportPerCell(benchmark::State& state, std::chrono::steady_clock::time_point began) {
  const double elapsed =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - began).count();
  const double cells = static_cast<double>(state.range(0)) * static_cast<double>(state.range(0));
  state.counters["ns_per_cell"] = elapsed / cells / static_cast<double>(state.iterations());
}

void generate(benchmark::State& state) {
  const SolvedMaze grids(state);
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    carveFixedMaze(grids.size, grids.maze);
    benchmark::ClobberMemory();
  }
  reportPerCell(state, began);
}

void solve(benchmark::State& state) {
  const SolvedMaze grids(state);
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    solveMaze(grids.size, grids.maze, grids.answer);
    benchmark::ClobberMemory();
  }
  reportPerCell(state, began);
}

// Takes the benchmark's state and what writes the text once; times it with both files (and
// pictures, where it writes them) in a temporary directory and the console to /dev/null, as in
// a piped run.
template <typename writer>
void timeText(benchmark::State& state, const writer& write) {
  std::string dir = (std::filesystem::temp_directory_path() / "maze-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  std::fflush(stderr);
  const int savedErr = dup(2);
  const int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 2);
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    write(dir);
  }
  dup2(savedErr, 2);
  close(savedErr);
  close(devNull);
  std::filesystem::remove_all(dir);
  reportPerCell(state, began);
}

// The text from the grids, the reference, and with `pictures` both pictures.
void renderWith(benchmark::State& state, bool pictures) {
  const SolvedMaze grids(state);
  OutputOptions options;
  options.pictures = pictures;
  timeText(state, [&](const std::string& dir) {
    options.folder = dir;
    renderMaze(grids.size, grids.maze, grids.answer, options, consoleEncoding());
  });
}

void render(benchmark::State& state) {
  renderWith(state, false);
}

void renderPictures(benchmark::State& state) {
  renderWith(state, true);
}

// Takes the benchmark's state and the options; times the text as a pass makes it, from the
// carving's rooms with the route marked, on the number of threads given as the second argument.
void renderCarvedWith(benchmark::State& state, OutputOptions options) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  const MazeSize size{side, side};
  const PassPlan plan = measurePass(side, side, options, static_cast<unsigned>(state.range(1)));
  CarvedRooms rooms;
  reserveCarving(rooms, size, static_cast<std::size_t>(plan.wayBytes));
  rand15State = 1;
  generateMaze(size, middleRoom(side), middleRoom(side), nullptr, &rooms);
  markCarvedRoute(rooms);
  const TextSource source = carvedSource(rooms);
  timeText(state, [&](const std::string& dir) {
    options.folder = dir;
    FileFault fault;
    renderMazeMadeMeanwhile(
        source, MazeTicket{}, options, consoleEncoding(), plan, PassRun{}, &rooms.way, [] {},
        nullptr, fault);
  });
}

void renderCarved(benchmark::State& state) {
  renderCarvedWith(state, OutputOptions{});
}

// The same with both images at a pixel a cell.
void renderCarvedImages(benchmark::State& state) {
  OutputOptions options;
  options.png = true;
  options.cellPixels = 1;
  renderCarvedWith(state, options);
}

// A row of Ans.png 10001 cells wide at the cell's pixels given, packed the fast way or (second
// argument 1) the plain one; items are cells.
void packImageRow(benchmark::State& state) {
  constexpr std::size_t width = 10001;
  const auto cellPixels = static_cast<unsigned>(state.range(0));
  std::vector<GlyphNumber> cells(width);
  for (std::size_t x = 0; x < width; ++x) {
    cells[x] = static_cast<GlyphNumber>(x * 7 % 5 % 3);
  }
  std::vector<std::uint8_t> row(
      static_cast<std::size_t>(pngRowBytes(static_cast<std::int32_t>(width), true, cellPixels)));
  const auto pack = state.range(1) != 0 ? packPngRowPlain : packPngRow;
  for (auto _ : state) {
    pack(cells.data(), width, true, cellPixels, row.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * width));
}

}  // namespace

BENCHMARK(generate)->Arg(101)->Arg(1001)->Arg(4001)->Arg(10001)->Unit(benchmark::kMillisecond);
BENCHMARK(solve)->Arg(101)->Arg(1001)->Arg(4001)->Arg(10001)->Unit(benchmark::kMillisecond);
BENCHMARK(render)->Arg(101)->Arg(1001)->Arg(4001)->Arg(10001)->Unit(benchmark::kMillisecond);
BENCHMARK(renderCarved)
    ->ArgsProduct({{101, 1001, 4001, 10001}, {1, 8}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(renderCarvedImages)
    ->ArgsProduct({{1001, 4001, 10001}, {1, 8}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(renderPictures)->Arg(101)->Arg(1001)->Arg(4001)->Unit(benchmark::kMillisecond);
BENCHMARK(packImageRow)->ArgsProduct({{1, 8}, {0, 1}});

BENCHMARK_MAIN();
