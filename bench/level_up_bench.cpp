// The level-up screen derives the new sheet, the changes and the gaps again on every change (the before sheet
// once per library). One change of the new build on the review page, with the multiclass sample (Isolde
// Marrow) taken back to level 19 so that it can level (wizard 11, cleric 4, warlock 2, druid 2, levelling the
// druid), open in a 1920 × 1080 screen against the local service in its own process: the time runs until the
// screen has derived again, remade its page and painted once offscreen. Reports the median and the 95th
// percentile; the goal is p95 under one frame (16.7 ms). Beside BM_DeriveSheetLevel20Multiclass
// (sheet_derive_bench.cpp), the derivation alone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "bench/bench_application.h"
#include "bench/bench_sample_character.h"
#include "bench/frame_size.h"
#include "bench/frame_tail.h"
#include "bench/painted_frame.h"
#include "platform/state/state.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/wizard/level_up_screen.h"
#include "vtt_app/characters/wizard/wizard_frame.h"

namespace {

void BM_LevelUpRebuildLevel19Multiclass(benchmark::State& state) {
  ensureBenchApplication();
  BenchSampleSession sample;
  if (!sample.open(state, QStringLiteral("Isolde Marrow"))) return;
  platform::ProviderContainer& container = *sample.container;
  const std::optional<app::characters::Character>& isolde = sample.character;
  // One wizard level less: level 19.
  std::vector<rules::ClassLevel> classes = isolde->build().classes();
  classes.front() = classes.front().copyWith({.level = classes.front().level() - 1});
  const app::characters::Character nineteen = isolde->copyWith({.build = isolde->build().copyWith({.classes = classes})});
  app::characters::LevelUpScreen screen(container, app::characters::CharacterHome::inRoster(), nineteen);
  screen.resize(benchFrameSize());
  screen.show();
  if (!benchSpinUntil([&] { return screen.frame() && screen.newBuild(); })) {
    state.SkipWithError("the screen did not settle");
    return;
  }
  screen.go(rules::LevelUpStep::review);
  QCoreApplication::processEvents();
  QImage frame(screen.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> millis;
  for (auto _ : state) {
    const rules::CharacterBuild build = *screen.newBuild();
    const auto start = std::chrono::steady_clock::now();
    screen.update(build.copyWith({.gold = build.gold() + 1}));
    benchPaintFrame(screen, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (screen.newBuild()->level() != 20) {
      state.SkipWithError("the screen lost the level");
      return;
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  if (screen.beforeDerivations() != 1) state.SkipWithError("the before sheet was derived again");
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}
BENCHMARK(BM_LevelUpRebuildLevel19Multiclass)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
