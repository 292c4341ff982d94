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

#include "bench/room_lattice.h"
#include "tabletop_core/vision/benchmark_dungeon.h"
#include "tabletop_core/vision/wall_index.h"
#include "tabletop_core/vision/wall_triangulation.h"

namespace {

using tabletop::BenchmarkDungeon;
using tabletop::Wall;
using tabletop::WallIndex;
using tabletop::WallTriangulation;
using tabletop::WorldPoint;
using tabletop::WorldRect;

constexpr double triangulationBucket = 280;

std::vector<Wall> mapWalls(int which) {
  if (which == 0) {
    static const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
    return *dungeon.walls();
  }
  return bench_support::randomRoomLattice();
}

// The frame the wall index gives its triangulation.
WorldRect frameOf(const std::vector<Wall>& walls) {
  WallIndex index(walls, triangulationBucket);
  const WallTriangulation* mesh = index.triangulation();
  return mesh ? mesh->frame() : WorldRect::fromLTRB(0, 0, 0, 0);
}

// The mesh of the walls in the wall index's frame; none, the benchmark skipped, when they cannot be built.
std::optional<WallTriangulation> builtOrSkipped(const std::vector<Wall>& walls, benchmark::State& state) {
  std::optional<WallTriangulation> mesh = WallTriangulation::build(walls, frameOf(walls));
  if (!mesh) state.SkipWithError("the walls were not triangulated");
  return mesh;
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

// One wall dragged a little: the mesh edited for the list with that wall moved, in place of a build.
void BM_WallTriangulationEdit(benchmark::State& state) {
  const std::vector<Wall> walls = mapWalls(static_cast<int>(state.range(0)));
  const std::optional<WallTriangulation> mesh = builtOrSkipped(walls, state);
  if (!mesh) return;
  std::vector<Wall> moved = walls;
  Wall& wall = moved[moved.size() / 3];
  wall = wall.copyWith({.a = wall.a() + tabletop::WorldOffset(1, 0), .b = wall.b() + tabletop::WorldOffset(1, 0)});
  for (auto _ : state) {
    std::optional<WallTriangulation> edited = mesh->edited(walls, moved);
    if (!edited) {
      state.SkipWithError("the edit was refused");
      return;
    }
    benchmark::DoNotOptimize(edited->triangleCount());
  }
}
BENCHMARK(BM_WallTriangulationEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Eyes scattered over the walls' extent, as tokens stand.
void BM_WallTriangulationLocate(benchmark::State& state) {
  const std::vector<Wall> walls = mapWalls(static_cast<int>(state.range(0)));
  const std::optional<WallTriangulation> mesh = builtOrSkipped(walls, state);
  if (!mesh) return;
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
