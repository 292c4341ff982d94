// The campaign and Pack screens at the frame size, on the local service with the GM signed in: the campaign
// settings page (opened, then a score method ticked and unticked), the preview of a Pack of 200 scenes with
// their maps, 3,000 entries and 100 not from the SRD (opened until it shows, then keystrokes in the campaign's name) and
// the export dialog over 200 scenes (opened, then scenes ticked). Each frame is timed from the change to
// the window drawn whole (bench/screen_frames.h); the goal is under 16.7 ms, p95 and longest, opening and
// input both.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_picture.h"
#include "bench/large_pack_file.h"
#include "bench/screen_frames.h"
#include "vtt_app/hall/campaign_settings_screen.h"
#include "vtt_app/packs/export_pack_dialog.h"
#include "vtt_app/packs/pack_preview_screen.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_toggle.h"

namespace {

void BM_CampaignSettingsScreen(benchmark::State& state) {
  BenchScreenService bench(state);
  if (!bench.container) return;
  for (auto _ : state) {
    bench.window.open([&] { app::CampaignSettingsScreen::open(bench.window.context(), *bench.container, bench.campaign); });
    app::BrindleToggle* method = nullptr;
    if (!bench.window.openUntil([&] {
          for (app::BrindleToggle* box : bench.window.window().findChildren<app::BrindleToggle*>()) {
            if (box->objectName().startsWith(QStringLiteral("rule-method-")) && box->isVisible()) {
              method = box;
              return true;
            }
          }
          return false;
        })) {
      return state.SkipWithError("the campaign's rules did not show");
    }
    const QString key = method->objectName();
    auto* page = bench.found<app::CampaignSettingsScreen>();
    for (int press = 0; press < 10; ++press) {
      bench.window.input([&] { bench.found<app::BrindleToggle>(key)->press(); });
      if (press == 0 && !page->isDirty()) return state.SkipWithError("the tick changed no rule");
    }
    page->discard();
    bench.window.close();
  }
  bench.window.report(state);
}
BENCHMARK(BM_CampaignSettingsScreen)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_PackPreviewScreen(benchmark::State& state) {
  BenchScreenService bench(state);
  if (!bench.container) return;
  const QString pack = bench.local.addReadyPack(QStringLiteral("dev-game-master"), QStringLiteral("Big Pack"),
                                                benchLargePackFile(200, benchJpeg(QSize(2000, 1500))));
  for (auto _ : state) {
    bench.window.open([&] { app::PackPreviewScreen::open(bench.window.context(), *bench.container, pack); });
    app::PackPreviewScreen* page = nullptr;
    if (!bench.window.openUntil([&] {
          page = bench.found<app::PackPreviewScreen>();
          return page && page->nameField() && page->nameField()->isVisibleTo(page);
        })) {
      return state.SkipWithError("the Pack did not show");
    }
    bench.window.typeInto(page->nameField(), 20);
    bench.window.close();
  }
  bench.window.report(state);
}
BENCHMARK(BM_PackPreviewScreen)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ExportPackDialogScreen(benchmark::State& state) {
  BenchScreenService bench(state);
  if (!bench.container) return;
  std::vector<app::SceneInfo> scenes;
  for (int i = 0; i < 200; ++i) {
    scenes.emplace_back(QStringLiteral("s%1").arg(i), bench.campaign, QStringLiteral("Scene %1").arg(i), std::nullopt, 2800,
                        2100, i, tabletop::GridConfiguration());
  }
  for (auto _ : state) {
    bench.window.open([&] {
      benchDetach(app::showExportPackDialog(bench.window.context(), *bench.container, bench.campaign,
                                                 QStringLiteral("Bench"), scenes));
    });
    auto* dialog = bench.found<app::ExportPackDialog>();
    if (!dialog) return state.SkipWithError("the export dialog did not open");
    for (int tick = 0; tick < 20; ++tick) {
      bench.window.input([&] { dialog->sceneRow(QStringLiteral("s%1").arg(tick % 10))->press(); });
    }
    bench.window.close();
  }
  bench.window.report(state);
}
BENCHMARK(BM_ExportPackDialogScreen)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
