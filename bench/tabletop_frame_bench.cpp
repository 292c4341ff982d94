// Frames of the table game rendered offscreen into a full-HD picture: the benchmark dungeon's walls on an
// 8192 × 8192 map with 250 tokens, seen whole (fitted) and at zoom 1, and with one token moved by the scene
// store every frame. Reports the median and 95th percentile frame time; the goal is p95 under 16.7 ms.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "bench/bench_application.h"
#include "tabletop_core/vision/benchmark_dungeon.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace {

constexpr double benchCell = 70;
constexpr int stressTokens = 250;

// 250 tokens of 1 to 3 cells on free cells of the dungeon, turned in quarter turns, on a map picture.
tabletop::SceneModel stressDungeon() {
  static const tabletop::BenchmarkDungeon dungeon = tabletop::BenchmarkDungeon::generate();
  std::mt19937 random(3);
  const int cells = static_cast<int>(dungeon.bounds().width() / benchCell);
  std::uniform_int_distribution<int> cell(0, cells - 4);
  std::uniform_int_distribution<int> kind(0, 19);
  std::uniform_int_distribution<int> turn(0, 3);
  std::set<std::pair<int, int>> covered;
  std::vector<tabletop::TokenModel> tokens;
  while (tokens.size() < stressTokens) {
    const int k = kind(random);
    const int size = k == 0 ? 3 : (k <= 3 ? 2 : 1);
    const int column = cell(random);
    const int row = cell(random);
    bool free = true;
    for (int x = column; x < column + size && free; ++x) {
      for (int y = row; y < row + size && free; ++y) free = !covered.contains({x, y});
    }
    if (!free) continue;
    for (int x = column; x < column + size; ++x) {
      for (int y = row; y < row + size; ++y) covered.insert({x, y});
    }
    const auto n = static_cast<std::int64_t>(tokens.size());
    tokens.emplace_back("bench-" + std::to_string(n), "Goblin " + std::to_string(n + 1),
                        tabletop::WorldPoint((column + size / 2.0) * benchCell, (row + size / 2.0) * benchCell),
                        tabletop::TokenFields{.width = static_cast<double>(size),
                                              .height = static_cast<double>(size),
                                              .rotation = turn(random) * 90.0,
                                              .z = n});
  }
  return tabletop::SceneModel("benchmark-stress", "Stress benchmark", dungeon.bounds(), tabletop::GridConfiguration(),
                              {.mapAssetId = "test-map-8192", .tokens = std::move(tokens), .walls = dungeon.walls()});
}

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(at, samples.size() - 1)];
}

enum class View { fitted, zoomOne };

void runFrames(benchmark::State& state, View view, bool moveToken) {
  ensureBenchApplication();
  auto store = std::make_shared<app::SceneStore>(stressDungeon());
  app::TabletopGame game({.scene = store});
  const QSize size(1920, 1080);
  game.resize(QSizeF(size));
  game.attach();
  if (view == View::zoomOne) {
    game.tabletopCamera().zoomTo(1);
    game.tabletopCamera().centerOn({4096, 4096});
  }
  QImage frame(size, QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] {
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(frame.rect(), Qt::black);
    game.render(painter);
  };
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (moveToken) {
      const double x = 35 + benchCell * (step++ % 100);
      store->update([x](const tabletop::SceneModel& s) {
        return s.withToken(s.tokens().find("bench-0")->copyWith({.position = tabletop::WorldPoint(x, 35)}));
      });
    }
    game.requestRender();  // every frame paints, as while the view pans
    game.frame(1.0 / 60, paint);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.counters["p50_ms"] = percentile(millis, 0.5);
  state.counters["p95_ms"] = percentile(millis, 0.95);
  state.counters["components"] = static_cast<double>(game.tabletopWorld().descendantCount());
}

void BM_TableFrameFitted(benchmark::State& state) { runFrames(state, View::fitted, false); }
void BM_TableFrameZoomOne(benchmark::State& state) { runFrames(state, View::zoomOne, false); }
void BM_TableFrameTokenMoving(benchmark::State& state) { runFrames(state, View::fitted, true); }

BENCHMARK(BM_TableFrameFitted)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameZoomOne)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameTokenMoving)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
