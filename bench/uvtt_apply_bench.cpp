// A large Universal VTT import landing on the GM's table: 5,000 walls and 500 lights put on the scene
// through the game's edit funnels with dynamic vision turned on, from the press of "Import" (after the
// upload) to the next painted frame. Reports p50 and p95 in ms.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_application.h"
#include "bench/frame_size.h"
#include "platform/game/large_image.h"
#include "vtt_app/scenes/uvtt_import.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace {

constexpr int importSide = 8000;
constexpr double importCell = 160;

// Room walls on a lattice of 160-pixel cells, the first 5,000 of them, and 500 torches between them.
tabletop::UvttScene largeImport() {
  std::vector<tabletop::Wall> walls;
  const int cells = static_cast<int>(importSide / importCell);
  for (int row = 0; row <= cells && walls.size() < app::maxSceneWalls; ++row) {
    for (int col = 0; col < cells && walls.size() < app::maxSceneWalls; ++col) {
      const double y = row * importCell, x = col * importCell;
      walls.emplace_back("h-" + std::to_string(row) + "-" + std::to_string(col), tabletop::WorldPoint(x, y),
                         tabletop::WorldPoint(x + importCell * 0.8, y));
      if (walls.size() < app::maxSceneWalls) {
        walls.emplace_back("v-" + std::to_string(row) + "-" + std::to_string(col), tabletop::WorldPoint(y, x),
                           tabletop::WorldPoint(y, x + importCell * 0.8));
      }
    }
  }
  std::vector<tabletop::PlacedLight> lights;
  for (std::size_t i = 0; i < app::maxSceneLights; ++i) {
    const double x = importCell * (0.5 + static_cast<double>(i % 25) * 2);
    const double y = importCell * (0.5 + static_cast<double>(i / 25) * 2.5);
    lights.emplace_back("light-" + std::to_string(i), tabletop::WorldPoint(x, y), 20, 20);
  }
  return tabletop::UvttScene(importSide, importSide, importCell, std::move(walls), 0, app::maxSceneWalls,
                             std::move(lights), tabletop::SceneLight::dim);
}

void BM_UvttImportToNextFrame(benchmark::State& state) {
  ensureBenchApplication();
  const tabletop::SceneModel blank("s1", "Keep", tabletop::WorldRect::fromLTRB(0, 0, importSide, importSide),
                                   tabletop::GridConfiguration());
  auto store = std::make_shared<app::SceneStore>(blank);
  app::TabletopGame game({.gm = true, .scene = store, .userId = "gm"});
  const QSize size = benchFrameSize();
  game.resize(QSizeF(size));
  game.attach();
  QImage frame = platform::largeImage(size, QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] {
    if (!game.rendersWholeFrame()) frame.fill(Qt::black);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    game.render(painter);
  };
  const tabletop::UvttScene imported = largeImport();
  const app::UvttImportChoice choice{.replace = true, .scene = imported, .setVision = true};
  std::vector<double> millis;
  for (auto _ : state) {
    state.PauseTiming();
    store->set(blank);
    game.requestRender();
    game.frame(1.0 / 60, paint);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    app::applyUvttImport(game, choice, QStringLiteral("map-1"), importSide, importSide);
    game.requestRender();
    game.frame(1.0 / 60, paint);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.counters["walls"] = static_cast<double>(store->value()->walls()->size());
  state.counters["lights"] = static_cast<double>(store->value()->lights()->size());
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  state.counters["p95_ms"] = benchPercentile(millis, 0.95);
}

BENCHMARK(BM_UvttImportToNextFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
