// The Pack import page over the import view of a Pack of 100 scenes and 2,000 entries (1,500 of them brought
// by a scene, 15 each, and 500 on their own) with 300 clashes, 200 of them of scene-borne entries: "All"
// ticks every scene and "None" unticks them, each followed by the page's events, its layout and the window's
// repaint of what changed (bench/painted_frame.h). Counters: the UI-thread time of one tick change (p50, p95,
// max, in milliseconds; the goal is under 16.7 ms), the median of "All" and of "None" apart, and the rows on
// show after "All" (shown_extras, shown_conflicts) as a check.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_application.h"
#include "bench/frame_size.h"
#include "bench/frame_tail.h"
#include "bench/local_service_process.h"
#include "bench/painted_frame.h"
#include "vtt_app/packs/pack_import_screen.h"
#include "vtt_app/packs/pack_providers.h"

namespace {

app::PackSummary benchLargeImportPack() {
  base::Json scenes = base::Json::array();
  base::Json extras = base::Json::array();
  base::Json conflicts = base::Json::array();
  for (int scene = 0; scene < 100; ++scene) {
    scenes.push_back({{"id", "s" + std::to_string(scene)}, {"name", "Scene " + std::to_string(scene)},
                      {"assets", {"map-" + std::to_string(scene)}}});
  }
  for (int entry = 0; entry < 2000; ++entry) {
    const std::string id = "e" + std::to_string(entry);
    base::Json part = {{"id", id}, {"type", "content"}, {"kind", "MONSTER"}, {"name", "Monster " + std::to_string(entry)},
                       {"assets", {"art-" + std::to_string(entry)}}};
    if (entry < 1500) part["usedBy"] = {"s" + std::to_string(entry / 15)};
    extras.push_back(part);
    // Every 7th of the first 1,400 and every 5th of the lone 500: 200 and 100 clashes.
    const bool clash = (entry < 1400 && entry % 7 == 0) || (entry >= 1500 && entry % 5 == 0);
    if (clash) {
      base::Json conflict = {{"id", id}, {"name", part["name"]}, {"existing", part["name"]}, {"existingFrom", "SRD"}};
      if (part.contains("usedBy")) conflict["usedBy"] = part["usedBy"];
      conflicts.push_back(conflict);
    }
  }
  base::Json existing = base::Json::array();
  for (int index = 0; index < 2000; index += 3) existing.push_back("art-" + std::to_string(index));
  return app::PackSummary::fromJson(
      {{"id", "big"}, {"name", "Big Pack"}, {"bytes", 1 << 30}, {"state", "READY"}, {"version", 1},
       {"preview",
        {{"nonSrd", base::Json::array()},
         {"into", {{"scenes", scenes}, {"extras", extras}, {"conflicts", conflicts}, {"existingAssets", existing}}}}}});
}

QCoro::Task<std::vector<app::PackSummary>> benchImportList(std::vector<app::PackSummary> list) { co_return list; }
QCoro::Task<app::PackSummary> benchImportRead(app::PackSummary pack) { co_return pack; }

void BM_PackImportTickAllScenes(benchmark::State& state) {
  ensureThemedBenchApplication();
  const app::PackSummary pack = benchLargeImportPack();
  platform::ProviderContainer container(std::vector<platform::Override>{
      platform::override(app::packsProvider, [pack](platform::Ref&) { return benchImportList({pack}); }),
      platform::override(app::packIntoProvider,
                         [pack](platform::Ref&, const std::pair<QString, QString>&) { return benchImportRead(pack); })});
  app::PackImportScreen page(container, QStringLiteral("c1"), QStringLiteral("Campaign"), {});
  page.resize(benchFrameSize());
  page.show();
  if (!benchSpinUntil([&] { return page.sceneRow(QStringLiteral("s99")) != nullptr; }, 60000)) {
    state.SkipWithError("the import view did not load");
    return;
  }
  benchSpinUntil([] { return false; }, 300);
  QImage frame = benchFrameImage(benchFrameSize());
  std::vector<double> millis;
  std::vector<double> allMillis;
  std::vector<double> noneMillis;
  int shownExtras = 0;
  int shownConflicts = 0;
  for (auto _ : state) {
    for (const bool on : {true, false}) {
      const auto start = std::chrono::steady_clock::now();
      page.tickAllScenes(on);
      benchPaintFrame(page, frame);
      const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      millis.push_back(took);
      (on ? allMillis : noneMillis).push_back(took);
      if (on) {
        shownExtras = page.extrasList()->shownCount();
        shownConflicts = page.conflictList()->shownCount();
      }
    }
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
  state.counters["all_p50_ms"] = benchPercentile(allMillis, 0.5);
  state.counters["none_p50_ms"] = benchPercentile(noneMillis, 0.5);
  state.counters["shown_extras"] = shownExtras;
  state.counters["shown_conflicts"] = shownConflicts;
}

BENCHMARK(BM_PackImportTickAllScenes)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
