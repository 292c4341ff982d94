// The walls' triangulation a far eye walks: building it for a walls list (once per walls list, on the
// first far eye after an edit) and finding the triangle an eye stands in (once per eye), on the benchmark
// dungeon and on a lattice of rooms, each framed the way the wall index frames it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tabletop_core/vision/benchmark_dungeon.h"
#include "tabletop_core/vision/wall_triangulation.h"

namespace {

using tabletop::BenchmarkDungeon;
using tabletop::Wall;
using tabletop::WallTriangulation;
using tabletop::WorldPoint;
using tabletop::WorldRect;

constexpr double triangulationBucket = 280;

// A lattice of 30 × 30 rooms on a 256-unit pitch with its outer ring closed and 60 % of the inner walls
// standing: about 1,100 walls.
std::vector<Wall> roomLattice() {
  std::mt19937 random(21);
  std::uniform_real_distribution<double> chance(0, 1);
  std::vector<Wall> walls;
  constexpr int cells = 30;
  constexpr double pitch = 256;
  for (int line = 0; line <= cells; ++line) {
    for (int step = 0; step < cells; ++step) {
      for (const bool across : {false, true}) {
        const bool outer = line == 0 || line == cells;
        if (!outer && chance(random) >= 0.6) continue;
        const WorldPoint a = across ? WorldPoint(step * pitch, line * pitch) : WorldPoint(line * pitch, step * pitch);
        const WorldPoint b =
            across ? WorldPoint((step + 1) * pitch, line * pitch) : WorldPoint(line * pitch, (step + 1) * pitch);
        walls.emplace_back("lattice-" + std::to_string(walls.size()), a, b);
      }
    }
  }
  return walls;
}

std::vector<Wall> mapWalls(int which) {
  if (which == 0) {
    static const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
    return *dungeon.walls();
  }
  return roomLattice();
}

// The wall index's frame: the extent grown by max(4 × its larger side, 64 buckets) on every side.
WorldRect frameOf(const std::vector<Wall>& walls) {
  double left = walls.front().a().x();
  double right = left;
  double top = walls.front().a().y();
  double bottom = top;
  for (const Wall& wall : walls) {
    for (const WorldPoint p : {wall.a(), wall.b()}) {
      left = std::min(left, p.x());
      right = std::max(right, p.x());
      top = std::min(top, p.y());
      bottom = std::max(bottom, p.y());
    }
  }
  const double grow = std::max(4 * std::max(right - left, bottom - top), 64 * triangulationBucket);
  return WorldRect::fromLTRB(left - grow, top - grow, right + grow, bottom + grow);
}

// Argument 0: the benchmark dungeon (2,256 walls); 1: the room lattice.
void BM_WallTriangulationBuild(benchmark::State& state) {
  const std::vector<Wall> walls = mapWalls(static_cast<int>(state.range(0)));
  const WorldRect frame = frameOf(walls);
  std::size_t triangles = 0;
  for (auto _ : state) {
    std::optional<WallTriangulation> mesh = WallTriangulation::build(walls, frame);
    if (!mesh) {
      state.SkipWithError("the walls were not triangulated");
      return;
    }
    triangles = mesh->triangleCount();
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["walls"] = static_cast<double>(walls.size());
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_WallTriangulationBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Eyes scattered over the walls' extent, as tokens stand.
void BM_WallTriangulationLocate(benchmark::State& state) {
  const std::vector<Wall> walls = mapWalls(static_cast<int>(state.range(0)));
  const std::optional<WallTriangulation> mesh = WallTriangulation::build(walls, frameOf(walls));
  if (!mesh) {
    state.SkipWithError("the walls were not triangulated");
    return;
  }
  const double extent = state.range(0) == 0 ? 8192 : 30 * 256;
  std::mt19937 random(17);
  std::uniform_real_distribution<double> place(0, extent);
  std::vector<WorldPoint> eyes;
  for (int i = 0; i < 1024; ++i) eyes.emplace_back(place(random), place(random));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(mesh->locate(eyes[i++ % eyes.size()]));
}
BENCHMARK(BM_WallTriangulationLocate)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace
