// The Adventure Packs page over a library of 200 packs while an upload reports 10,000 chunks, one after the
// other as fast as they come, the page's events handled after each (so a due frame is laid out and painted
// offscreen in the report that meets it). Counters: the UI-thread time per report (p50, p95, max, mean, in
// microseconds; the goal is under 1 ms; the process's first report apart as "first_us"), how often the rows were drawn again ("redraws") against the frames
// the run lasted ("frames", at 16.7 ms), and whether the row shows the last report at the end ("last_shown").
//
// BM_PackLibraryFirstUpload is the same page as the user meets it, made afresh each repetition: opened until
// its 200 rows are laid out and painted, an upload added at the top of the list, and that upload's first
// report until the row shows it. Each pass of the event loop that does any work (over 0.1 ms) counts as a
// frame; counters: the longest frame of each step (open_max_ms, add_max_ms, report_max_ms; the goal is under
// 16.7 ms) and p95 and max over all of them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <optional>
#include <algorithm>
#include <vector>

#include "bench/bench_application.h"
#include "bench/bench_gm_campaign.h"
#include "bench/bench_sign_in.h"
#include "bench/frame_size.h"
#include "bench/frame_tail.h"
#include "bench/local_service_process.h"
#include "testing/local_service.h"
#include "vtt_app/packs/pack_library_screen.h"
#include "vtt_app/ui/brindle_button.h"

namespace {

// The local service with 200 ready packs of the Game Master's, and a container signed in to it.
struct BenchPackLibrary {
  testing_support::LocalService local;
  std::unique_ptr<platform::ProviderContainer> container;

  // False, with the benchmark skipped, when the service or the sign-in fails.
  bool start(benchmark::State& state) {
    if (!benchStartGm(state, local, container)) return false;
    const QByteArray file = testing_support::LocalService::sampleAdventurePackFile();
    for (int index = 0; index < 200; ++index) {
      local.addReadyPack(QStringLiteral("dev-game-master"), QStringLiteral("Pack %1").arg(index), file);
    }
    return true;
  }
};

void BM_PackLibraryUploadReports(benchmark::State& state) {
  ensureThemedBenchApplication();
  BenchPackLibrary library;
  if (!library.start(state)) return;
  platform::ProviderContainer& container = *library.container;
  app::PackLibraryScreen page(container);
  page.resize(benchFrameSize());
  page.show();
  if (!benchSpinUntil([&] { return page.rows().size() == 200; }, 30000)) {
    state.SkipWithError("the library did not load");
    return;
  }
  constexpr int chunks = 10000;
  constexpr qint64 chunk = 64 * 1024;
  std::vector<double> micros;
  double first = -1;
  double wallMillis = 0;
  int redraws = 0;
  bool lastShown = true;
  for (auto _ : state) {
    const std::shared_ptr<app::PackLocalUpload> upload = page.addUpload(QStringLiteral("Big pack"), chunks * chunk);
    // Untimed: the list laid out and painted with its new row, as before the first report arrives.
    benchSpinUntil([] { return false; }, 200);
    const int before = page.redraws();
    const auto started = std::chrono::steady_clock::now();
    for (int index = 1; index <= chunks; ++index) {
      const auto start = std::chrono::steady_clock::now();
      page.sent(upload, index * chunk);
      QCoreApplication::processEvents();
      const double took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      // The process's very first report pays the first paint of a filled bar and its line: apart.
      if (first < 0) {
        first = took;
      } else {
        micros.push_back(took);
      }
    }
    wallMillis += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    redraws += page.redraws() - before;
    // The last report reaches the row by the next frame.
    lastShown = lastShown && benchSpinUntil([&] {
                  return page.rows().front()->shownSubtitle() == QStringLiteral("Uploading 625 of 625 MB…");
                });
    page.rows().front()->removeButton()->press();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  double sum = 0;
  for (const double each : micros) sum += each;
  state.counters["p50_us"] = benchPercentile(micros, 0.5);
  benchReportTail(state, "p95_us", micros);
  state.counters["mean_us"] = micros.empty() ? 0 : sum / static_cast<double>(micros.size());
  state.counters["first_us"] = first;
  state.counters["redraws"] = redraws;
  state.counters["frames"] = wallMillis / (1000.0 / 60.0);
  state.counters["last_shown"] = lastShown ? 1 : 0;
}

BENCHMARK(BM_PackLibraryUploadReports)->Unit(benchmark::kMillisecond)->Iterations(3);

// Passes the event loop until `done` holds and then `settleMs` more, adding the time of every pass that did
// any work to `frames`; the first pass also times `step`. Returns the longest, or -1 when `done` never held.
template <class Step, class Done>
double benchLongestPass(Step step, Done done, int settleMs, std::vector<double>& frames) {
  using clock = std::chrono::steady_clock;
  double longest = 0;
  const auto began = clock::now();
  std::optional<clock::time_point> doneAt;
  bool first = true;
  while (!doneAt || clock::now() - *doneAt < std::chrono::milliseconds(settleMs)) {
    if (clock::now() - began > std::chrono::seconds(30)) return -1;
    const auto start = clock::now();
    if (first) step();
    first = false;
    QCoreApplication::processEvents();
    const double took = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    if (took > 0.1) {
      frames.push_back(took);
      longest = std::max(longest, took);
    }
    if (!doneAt && done()) doneAt = clock::now();
  }
  return longest;
}

void BM_PackLibraryFirstUpload(benchmark::State& state) {
  ensureThemedBenchApplication();
  BenchPackLibrary library;
  if (!library.start(state)) return;
  platform::ProviderContainer& container = *library.container;
  constexpr qint64 size = 10000LL * 64 * 1024;
  std::vector<double> frames;
  double open = 0;
  double add = 0;
  double report = 0;
  for (auto _ : state) {
    std::unique_ptr<app::PackLibraryScreen> page;
    std::shared_ptr<app::PackLocalUpload> upload;
    const double opened = benchLongestPass(
        [&] {
          page = std::make_unique<app::PackLibraryScreen>(container);
          page->resize(benchFrameSize());
          page->show();
        },
        [&] { return page->rows().size() == 200; }, 300, frames);
    const double added = benchLongestPass(
        [&] { upload = page->addUpload(QStringLiteral("Big pack"), size); },
        [&] { return page->rows().size() == 201; }, 300, frames);
    const double reported = benchLongestPass(
        [&] { page->sent(upload, 64 * 1024 * 160); },
        [&] { return page->rows().front()->shownSubtitle() == QStringLiteral("Uploading 10 of 625 MB…"); }, 100,
        frames);
    if (opened < 0 || added < 0 || reported < 0) {
      state.SkipWithError("the page did not load or show the upload");
      return;
    }
    open = std::max(open, opened);
    add = std::max(add, added);
    report = std::max(report, reported);
    page->rows().front()->removeButton()->press();
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["open_max_ms"] = open;
  state.counters["add_max_ms"] = add;
  state.counters["report_max_ms"] = report;
  benchReportTail(state, "p95_ms", frames);
}

BENCHMARK(BM_PackLibraryFirstUpload)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
