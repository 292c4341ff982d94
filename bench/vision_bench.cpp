// Dynamic vision on the benchmark dungeon (8192 × 8192, 2,256 walls, 30 lights, 8 viewers): the wall
// index built once per walls list, one visibility polygon per viewer and per light (what the table
// recomputes whenever something moves), all of them together, the viewers after an edit, and a
// batch of lines of sight.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "tabletop_core/vision/benchmark_dungeon.h"
#include "tabletop_core/vision/scene_walls.h"
#include "tabletop_core/vision/visibility_polygon.h"
#include "tabletop_core/vision/wall_index.h"

namespace {

using tabletop::BenchmarkDungeon;
using tabletop::VisibilityPolygon;
using tabletop::Wall;
using tabletop::WallIndex;
using tabletop::WorldPoint;

constexpr double cell = 70;

const BenchmarkDungeon& dungeon() {
  static const BenchmarkDungeon instance = BenchmarkDungeon::generate();
  return instance;
}

WallIndex& index() {
  static WallIndex instance(*dungeon().walls(), 4 * cell);
  return instance;
}

// A viewer without a sight range sees as far as the map goes: the farthest scene corner or wall end, plus
// one cell, as the table's vision does.
double unlimited(WorldPoint eye) {
  const auto& bounds = dungeon().bounds();
  double farthest = 0;
  for (const WorldPoint corner :
       {WorldPoint(bounds.left(), bounds.top()), WorldPoint(bounds.right(), bounds.top()),
        WorldPoint(bounds.right(), bounds.bottom()), WorldPoint(bounds.left(), bounds.bottom())}) {
    farthest = std::max(farthest, eye.distanceTo(corner));
  }
  for (const Wall& wall : *dungeon().walls()) {
    farthest = std::max({farthest, eye.distanceTo(wall.a()), eye.distanceTo(wall.b())});
  }
  return farthest + cell;
}

// Every eye of the scene with its radius: the viewers, then the placed lights.
std::vector<std::pair<WorldPoint, double>> eyes() {
  std::vector<std::pair<WorldPoint, double>> all;
  for (const auto& viewer : dungeon().viewers()) all.emplace_back(viewer.position, unlimited(viewer.position));
  for (const auto& light : dungeon().lights()) all.emplace_back(light.position, light.bright + light.dim);
  return all;
}

void BM_DungeonWallIndexBuild(benchmark::State& state) {
  const std::vector<Wall>& walls = *dungeon().walls();
  for (auto _ : state) {
    WallIndex built(walls, 4 * cell);
    benchmark::DoNotOptimize(built.crossings().data());
  }
}
BENCHMARK(BM_DungeonWallIndexBuild)->Unit(benchmark::kMicrosecond);

void computeEye(benchmark::State& state, WorldPoint eye, double radius) {
  std::size_t corners = 0;
  for (auto _ : state) {
    const VisibilityPolygon polygon = VisibilityPolygon::compute(eye, index(), radius);
    corners = polygon.cornerCount();
    benchmark::DoNotOptimize(polygon.points().data());
  }
  state.counters["corners"] = static_cast<double>(corners);
  state.counters["radius"] = radius;
}

void BM_DungeonViewer(benchmark::State& state) {
  const WorldPoint eye = dungeon().viewers()[static_cast<std::size_t>(state.range(0))].position;
  computeEye(state, eye, unlimited(eye));
}
BENCHMARK(BM_DungeonViewer)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

void BM_DungeonLight(benchmark::State& state) {
  const auto& light = dungeon().lights()[static_cast<std::size_t>(state.range(0))];
  computeEye(state, light.position, light.bright + light.dim);
}
BENCHMARK(BM_DungeonLight)->DenseRange(0, 29)->Unit(benchmark::kMicrosecond);

// One full vision recompute: a polygon for each of the 8 viewers and 30 lights.
void BM_DungeonAllEyes(benchmark::State& state) {
  const auto all = eyes();
  for (auto _ : state) {
    for (const auto& [eye, radius] : all) {
      const VisibilityPolygon polygon = VisibilityPolygon::compute(eye, index(), radius);
      benchmark::DoNotOptimize(polygon.points().data());
    }
  }
  state.counters["polygons"] = static_cast<double>(all.size());
}
BENCHMARK(BM_DungeonAllEyes)->Unit(benchmark::kMicrosecond);

// The 8 viewers answered through the scene's index cache, as the table asks after an edit. Argument 0:
// the walls list unchanged; 1: a door toggled before each answer, a new list whose index is made from the
// one before; 2: a wall dragged a little each time, whose triangulation is edited; 3: the door toggle
// answered by an index built afresh, as every edit once was.
void BM_DungeonViewersAfterEdit(benchmark::State& state) {
  const auto mode = state.range(0);
  std::vector<Wall> walls = *dungeon().walls();
  const auto door = static_cast<std::size_t>(
      std::ranges::find_if(walls, [](const Wall& wall) { return wall.door() != tabletop::DoorType::none; }) -
      walls.begin());
  const std::size_t dragged = walls.size() / 3;
  std::vector<std::pair<WorldPoint, double>> viewers;
  for (const auto& viewer : dungeon().viewers()) viewers.emplace_back(viewer.position, unlimited(viewer.position));
  auto list = std::make_unique<tabletop::WallList>(walls);
  std::shared_ptr<WallIndex> held = tabletop::SceneWalls::index(*list, cell);
  held->triangulation();
  double step = 1;
  for (auto _ : state) {
    if (mode > 0) {
      state.PauseTiming();
      if (mode == 2) {
        walls[dragged] = walls[dragged].copyWith(
            {.a = walls[dragged].a() + tabletop::WorldOffset(step, 0), .b = walls[dragged].b() + tabletop::WorldOffset(step, 0)});
        step = -step;
      } else {
        const bool open = walls[door].doorState() == tabletop::DoorState::open;
        walls[door] =
            walls[door].copyWith({.doorState = open ? tabletop::DoorState::closed : tabletop::DoorState::open});
      }
      // The scene lets go of the old list; the old index lives on in the cache until the next miss.
      list = std::make_unique<tabletop::WallList>(walls);
      state.ResumeTiming();
    }
    std::shared_ptr<WallIndex> index =
        mode == 3 ? std::make_shared<WallIndex>(**list, 4 * cell) : tabletop::SceneWalls::index(*list, cell);
    for (const auto& [eye, radius] : viewers) {
      const VisibilityPolygon polygon = VisibilityPolygon::compute(eye, *index, radius);
      benchmark::DoNotOptimize(polygon.points().data());
    }
    held = std::move(index);
  }
}
BENCHMARK(BM_DungeonViewersAfterEdit)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// 10,000 lines of sight from the viewers to points up to 24 cells away, as token visibility tests ask.
void BM_DungeonCanSee10000(benchmark::State& state) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> offset(-24 * cell, 24 * cell);
  std::vector<std::pair<WorldPoint, WorldPoint>> lines;
  const auto& viewers = dungeon().viewers();
  for (int i = 0; i < 10000; ++i) {
    const WorldPoint eye = viewers[static_cast<std::size_t>(i) % viewers.size()].position;
    lines.emplace_back(eye, WorldPoint(eye.x() + offset(random), eye.y() + offset(random)));
  }
  std::int64_t seen = 0;
  for (auto _ : state) {
    seen = 0;
    for (const auto& [eye, target] : lines) seen += tabletop::canSee(eye, target, index()) ? 1 : 0;
    benchmark::DoNotOptimize(seen);
  }
  state.counters["seen"] = static_cast<double>(seen);
}
BENCHMARK(BM_DungeonCanSee10000)->Unit(benchmark::kMicrosecond);

}  // namespace
