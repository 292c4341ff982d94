// The character sheet derives in full on every rebuild. The level-20 multiclass sample (wizard, cleric,
// warlock and druid, with spells of many levels, pact slots, a rider on and a companion) is shown in a
// 1920 × 1080 sheet against the local service in its own process; one play-state change (its hit points) goes
// into the roster list, and the time runs until the sheet has derived again, updated its parts in place and
// painted once offscreen. Reports the median and the 95th percentile; the goal is p95 under one frame
// (16.7 ms). The argument picks the right page's tab: 0 Actions, 1 Companions (the active band is on in
// both). Beside BM_DeriveSheetLevel20Multiclass (sheet_derive_bench.cpp), the derivation alone.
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
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/sheet_value_menu.h"
#include "vtt_app/content/content_providers.h"

namespace {

void BM_SheetRebuildLevel20Multiclass(benchmark::State& state) {
  ensureBenchApplication();
  BenchSampleSession sample;
  if (!sample.open(state, QStringLiteral("Isolde Marrow"))) return;
  platform::ProviderContainer& container = *sample.container;
  std::vector<platform::Subscription>& holding = sample.holding;
  const std::optional<app::characters::Character>& isolde = sample.character;
  holding.push_back(container.listen(app::scopeLibraryProvider(app::ContentScope::homebrew()), [](const auto&) {}));
  app::characters::CharacterSheetSpread sheet(
      container, {.home = app::characters::CharacterHome::inRoster(), .characterId = isolde->id()});
  sheet.resize(benchFrameSize());
  sheet.show();
  if (!benchSpinUntil([&] { return !sheet.showsPlaceholder(); })) {
    state.SkipWithError("the sheet did not settle");
    return;
  }
  // The owner's sheet: every number carries its value menu, and the rebuilds below keep them on.
  const auto* menu = sheet.findChild<app::characters::SheetValueMenu*>(QStringLiteral("sheet-value-ability:STR"));
  if (menu == nullptr || menu->actions().empty()) {
    state.SkipWithError("the sheet's value menus are not on");
    return;
  }
  if (state.range(0) == 1) {
    const auto& tabs = sheet.tabs();
    const auto companions = std::find(tabs.begin(), tabs.end(), app::characters::SheetTab::companions);
    if (companions == tabs.end()) {
      state.SkipWithError("the sheet has no Companions tab");
      return;
    }
    sheet.chooseTab(static_cast<int>(companions - tabs.begin()));
  }
  QCoreApplication::processEvents();
  QImage frame(sheet.size(), QImage::Format_ARGB32_Premultiplied);
  auto& list = container.read(app::characters::charactersProvider(std::nullopt).notifier());
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    const int hp = 20 + step++ % 40;
    const app::characters::Character hurt = isolde->copyWith({.currentHp = [hp] { return std::optional<int>(hp); }});
    const int before = sheet.derivations();
    const auto start = std::chrono::steady_clock::now();
    list.put(hurt);
    benchPaintFrame(sheet, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (sheet.derivations() != before + 1) {
      state.SkipWithError("the change did not derive the sheet once");
      return;
    }
    QCoreApplication::processEvents();
    // As the app's event loop would: rows a rebuild let go of are deleted, not left to pile up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}
BENCHMARK(BM_SheetRebuildLevel20Multiclass)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
