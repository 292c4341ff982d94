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
#include "bench/frame_tail.h"
#include "bench/large_uvtt_import.h"
#include "platform/game/large_image.h"
#include "vtt_app/scenes/uvtt_import.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace {

constexpr int importSide = 8000;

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
  const tabletop::UvttScene imported = largeUvttImport(importSide);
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
  benchReportTail(state, "p95_ms", millis);
}

BENCHMARK(BM_UvttImportToNextFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
