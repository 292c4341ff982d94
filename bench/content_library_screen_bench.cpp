// The content library page over a homebrew of 5,000 entries of every kind (the local service's
// "--many-homebrew", in its own process): showing the Items tab (from Classes), one keystroke of search on
// the Spells tab, and choosing an item category chip, each from the call to the page painted once offscreen
// at the frame size. Only the rows in view are made, and the names, parents and item data the lists filter on
// are worked out once per list or library. Reports the median and the 95th percentile; the goal is p95
// under one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <chrono>
#include <optional>
#include <vector>

#include "bench/bench_application.h"
#include "bench/frame_size.h"
#include "bench/bench_sign_in.h"
#include "bench/frame_tail.h"
#include "bench/painted_frame.h"
#include "bench/local_service_process.h"
#include "platform/state/state.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/content_library_screen.h"

namespace {

void BM_ContentLibraryAtSize(benchmark::State& state) {
  ensureBenchApplication();
  LocalServiceProcess service({QStringLiteral("--many-homebrew")});
  if (service.url().isEmpty()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  platform::ProviderContainer container(benchServiceOverrides(service.url()));
  if (!benchSignInDev(container, QStringLiteral("Game Master"))) {
    state.SkipWithError("the sign-in failed");
    return;
  }
  const app::ContentScope mine = app::ContentScope::homebrew();
  const platform::Subscription library = container.listen(app::scopeLibraryProvider(mine), [](const auto&) {});
  app::ContentLibraryScreen page(container, mine);
  page.resize(benchFrameSize());
  page.show();
  if (!benchSpinUntil([&] { return page.shownEntries().size() > 500; }, 30000)) {
    state.SkipWithError("the homebrew's list did not load");
    return;
  }
  if (!benchSpinUntil([&] { return container.read(app::scopeLibraryProvider(mine)).hasValue(); }, 30000)) {
    state.SkipWithError("the homebrew's library did not load");
    return;
  }
  const int scenario = static_cast<int>(state.range(0));
  if (scenario == 1) page.showKind(rules::ContentKind::spell);
  if (scenario == 2) page.showKind(rules::ContentKind::item);
  QCoreApplication::processEvents();
  QImage frame(page.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    const bool odd = step++ % 2 == 1;
    // Untimed: the state the next timed change starts from.
    if (scenario == 0) page.showKind(rules::ContentKind::characterClass);
    QCoreApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    if (scenario == 0) page.showKind(rules::ContentKind::item);
    if (scenario == 1) {
      if (odd) {
        page.searchField()->backspace();
      } else {
        page.searchField()->insert(QStringLiteral("a"));
      }
    }
    if (scenario == 2) page.chooseCategory(odd ? rules::ItemCategory::potion : rules::ItemCategory::weapon);
    benchPaintFrame(page, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
  state.counters["rows"] = static_cast<double>(page.shownEntries().size());
}
// 0: the Items tab shown, 1: a keystroke of search on Spells, 2: an item category chosen.
BENCHMARK(BM_ContentLibraryAtSize)->Arg(0)->Arg(1)->Arg(2)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
