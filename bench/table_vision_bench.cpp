// The table's vision cache on the benchmark dungeon in a dark scene: 8 viewer tokens (4 with torches, 4
// with darkvision, all of unlimited range) and 30 placed lights. Three frames: everything computed afresh,
// one viewer moved (only its eye and its torch are swept again), and nothing changed (nothing is swept;
// this should cost microseconds). Each frame asks for the eyes and the lighting, as the layers do.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tabletop_core/scene_model.h"
#include "tabletop_core/vision/benchmark_dungeon.h"
#include "tabletop_core/vision/placed_light.h"
#include "vtt_app/tabletop/vision/table_vision.h"

namespace {

constexpr double visionBenchFeetPerUnit = 5.0 / 70.0;

tabletop::TokenModel dungeonViewer(int i, tabletop::WorldPoint at) {
  const tabletop::BenchmarkViewer& viewer =
      tabletop::BenchmarkDungeon::generate().viewers()[static_cast<std::size_t>(i)];
  tabletop::TokenLightSettings light;
  if (viewer.light) {
    light.bright = viewer.light->bright * visionBenchFeetPerUnit;
    light.dim = viewer.light->dim * visionBenchFeetPerUnit;
  }
  return tabletop::TokenModel(
      "viewer-" + std::to_string(i), "Viewer", at,
      {.ownerIds = {"u" + std::to_string(i)},
       .vision = tabletop::TokenVision({.enabled = true, .darkvision = viewer.darkvision * visionBenchFeetPerUnit}),
       .light = tabletop::TokenLight(light)});
}

const tabletop::SceneModel& dungeonScene() {
  static const tabletop::SceneModel scene = [] {
    const tabletop::BenchmarkDungeon dungeon = tabletop::BenchmarkDungeon::generate();
    std::vector<tabletop::TokenModel> tokens;
    for (int i = 0; i < static_cast<int>(dungeon.viewers().size()); ++i) {
      tokens.push_back(dungeonViewer(i, dungeon.viewers()[static_cast<std::size_t>(i)].position));
    }
    std::vector<tabletop::PlacedLight> lights;
    for (std::size_t i = 0; i < dungeon.lights().size(); ++i) {
      const tabletop::BenchmarkLight& light = dungeon.lights()[i];
      lights.emplace_back("light-" + std::to_string(i), light.position, light.bright * visionBenchFeetPerUnit,
                          light.dim * visionBenchFeetPerUnit);
    }
    return tabletop::SceneModel(
        "dungeon", "Dungeon", dungeon.bounds(), tabletop::GridConfiguration(),
        {.lights = tabletop::LightList(std::move(lights)),
         .tokens = std::move(tokens),
         .vision = tabletop::SceneVision({.mode = tabletop::VisionMode::dynamic, .light = tabletop::SceneLight::dark}),
         .walls = dungeon.walls()});
  }();
  return scene;
}

void visionBenchFrame(app::TableVision& vision, const tabletop::SceneModel& scene) {
  benchmark::DoNotOptimize(vision.eyes(scene));
  benchmark::DoNotOptimize(vision.lighting(scene));
}

void BM_TableVisionFullRecompute(benchmark::State& state) {
  const tabletop::SceneModel& scene = dungeonScene();
  int swept = 0;
  for (auto _ : state) {
    app::TableVision vision(true, "gm");
    visionBenchFrame(vision, scene);
    swept = vision.polygonsComputed() + vision.lightsComputed();
  }
  state.counters["swept"] = swept;
}

// Viewer 0 (a torch bearer) steps back and forth by 10 units.
void BM_TableVisionOneTokenMoved(benchmark::State& state) {
  const tabletop::SceneModel& scene = dungeonScene();
  const tabletop::TokenModel& mover = scene.tokens().values().front();
  const tabletop::SceneModel stepped = scene.withToken(
      mover.copyWith({.position = tabletop::WorldPoint(mover.position().x() + 10, mover.position().y())}));
  app::TableVision vision(true, "gm");
  visionBenchFrame(vision, scene);
  const int before = vision.polygonsComputed() + vision.lightsComputed();
  bool odd = false;
  for (auto _ : state) {
    visionBenchFrame(vision, odd ? scene : stepped);
    odd = !odd;
  }
  state.counters["swept/frame"] =
      double(vision.polygonsComputed() + vision.lightsComputed() - before) / double(state.iterations());
}

void BM_TableVisionNothingChanged(benchmark::State& state) {
  const tabletop::SceneModel& scene = dungeonScene();
  app::TableVision vision(true, "gm");
  visionBenchFrame(vision, scene);
  const int before = vision.polygonsComputed() + vision.lightsComputed();
  for (auto _ : state) visionBenchFrame(vision, scene);
  state.counters["swept/frame"] =
      double(vision.polygonsComputed() + vision.lightsComputed() - before) / double(state.iterations());
}

BENCHMARK(BM_TableVisionFullRecompute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableVisionOneTokenMoved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableVisionNothingChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
