// The wall index behind every vision and movement question: building it for a walls list (once per
// scene edit), querying the square around an eye (once per visibility polygon) and walking a segment
// (once per line of sight or move leg), over a dungeon of a few thousand walls.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tabletop_core/vision/wall_index.h"

namespace {

using tabletop::Wall;
using tabletop::WallIndex;
using tabletop::WorldPoint;
using tabletop::WorldRect;

constexpr double cell = 70;
constexpr double bucket = 4 * cell;

// Rooms of 4 to 10 cells on a grid, each wall cut into pieces a few cells long as a drawn map would
// have, with some crossing diagonals.
std::vector<Wall> dungeon(std::size_t count) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> roomCell(0, 200);
  std::uniform_int_distribution<int> roomSize(4, 10);
  std::vector<Wall> walls;
  walls.reserve(count);
  auto add = [&](WorldPoint a, WorldPoint b) {
    if (walls.size() < count) walls.emplace_back("wall-" + std::to_string(walls.size()), a, b);
  };
  while (walls.size() < count) {
    const double left = roomCell(random) * cell;
    const double top = roomCell(random) * cell;
    const double width = roomSize(random) * cell;
    const double height = roomSize(random) * cell;
    for (double x = left; x < left + width; x += 2 * cell) {
      add({x, top}, {x + 2 * cell, top});
      add({x, top + height}, {x + 2 * cell, top + height});
    }
    for (double y = top; y < top + height; y += 2 * cell) {
      add({left, y}, {left, y + 2 * cell});
      add({left + width, y}, {left + width, y + 2 * cell});
    }
    add({left, top}, {left + width, top + height});
  }
  return walls;
}

void BM_WallIndexBuild(benchmark::State& state) {
  const std::vector<Wall> walls = dungeon(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    WallIndex index(walls, bucket);
    benchmark::DoNotOptimize(index.crossings().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WallIndexBuild)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The square a 60 ft sight radius covers (2 × 840 world units), at scattered eyes.
void BM_WallIndexQuery(benchmark::State& state) {
  WallIndex index(dungeon(static_cast<std::size_t>(state.range(0))), bucket);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> place(0, 200 * cell);
  std::vector<WorldRect> squares;
  for (int i = 0; i < 256; ++i) squares.push_back(WorldRect::fromCenter({place(random), place(random)}, 1680, 1680));
  std::size_t i = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    const auto walls = index.query(squares[i++ % squares.size()]);
    found += walls.size();
    benchmark::DoNotOptimize(walls.data());
  }
  state.counters["walls"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WallIndexQuery)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Lines of sight of up to 1000 world units between scattered points, visiting every wall on the way.
void BM_WallIndexWalk(benchmark::State& state) {
  WallIndex index(dungeon(static_cast<std::size_t>(state.range(0))), bucket);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> place(0, 200 * cell);
  std::uniform_real_distribution<double> reach(-700, 700);
  std::vector<std::pair<WorldPoint, WorldPoint>> legs;
  for (int i = 0; i < 256; ++i) {
    const WorldPoint a(place(random), place(random));
    legs.emplace_back(a, WorldPoint(a.x() + reach(random), a.y() + reach(random)));
  }
  std::size_t i = 0;
  std::size_t visited = 0;
  for (auto _ : state) {
    const auto& [a, b] = legs[i++ % legs.size()];
    index.walk(a, b, [&](const Wall& wall) {
      benchmark::DoNotOptimize(&wall);
      ++visited;
      return true;
    });
  }
  state.counters["walls"] = benchmark::Counter(static_cast<double>(visited), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WallIndexWalk)->Arg(1000)->Arg(4000)->Unit(benchmark::kNanosecond);

}  // namespace
