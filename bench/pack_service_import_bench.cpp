// A large Pack's import on the local service (200 scenes with their maps, bench/large_pack_file.h), every
// scene ticked, into a new campaign each time:
// - BM_PackImportOnService: the service's own work, in this process with no pretended job time, from the
//   request that starts the import to the job read back as succeeded ("import_ms", its p50 and longest).
// - BM_PackImportPageDuringImport: the Pack import page at the frame size over the service in its own
//   process (as the app runs it): its opening until the Pack's rows show, then every frame from "Import"
//   until the page closes on the summary (the input frames; the goal: under 16.7 ms, p95 and longest), and
//   what the GM waits for in all ("wait_ms").
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "bench/bench_gm_campaign.h"
#include "bench/bench_picture.h"
#include "bench/large_pack_file.h"
#include "bench/screen_frames.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/packs/pack_import_screen.h"
#include "vtt_app/packs/pack_providers.h"
#include "vtt_app/packs/pack_repository.h"

namespace {

// Both benchmarks build their Pack with this count, so the service's time and the page's frames
// describe an import of the same size.
constexpr int kImportScenes = 200;

// Gathers the id of every scene in the Pack's import view and turns the set into a plan for a new
// copy. Both optionals are dereferenced unchecked, so the caller must first make sure that
// `preview` and its `into` are there.
app::PackImportChoices benchEveryScene(const app::PackSummary& pack) {
  std::set<QString> scenes;
  for (const app::PackPart& scene : pack.preview->into->scenes) scenes.insert(scene.id);
  return app::PackImportPlan::newCopy(*pack.preview->into, scenes, {}, {});
}

void BM_PackImportOnService(benchmark::State& state) {
  ensureBenchApplication();
  testing_support::LocalService local;
  local.setPackWorkTime(std::chrono::milliseconds(0));
  std::unique_ptr<platform::ProviderContainer> container;
  QString campaign;
  if (!benchStartGmCampaign(state, local, container, campaign)) return;
  // The Pack is made and added once, outside the loop: each iteration imports the same Pack, and
  // neither the drawing of the picture nor the packing of the file is timed.
  const QByteArray file = benchLargePackFile(kImportScenes, benchJpeg(QSize(2000, 1500)));
  const QString pack = local.addReadyPack(QStringLiteral("dev-game-master"), QStringLiteral("Big Pack"), file);
  const std::shared_ptr<const app::PackRepository> packs = container->read(app::packRepositoryProvider);
  auto campaigns = container->read(app::campaignRepositoryProvider);
  std::vector<double> millis;
  std::size_t brought = 0;
  int n = 0;
  for (auto _ : state) {
    // A fresh campaign for each iteration ("Import 0", "Import 1" and so on) keeps the scene count
    // read at the end to what this one import brought.
    const QString into = benchAwait(campaigns->create(QStringLiteral("Import %1").arg(n++))).id();
    // The view and the choices are fetched before the clock starts, so only the import itself is
    // measured.
    const app::PackSummary view = benchAwait(packs->packInto(pack, into));
    if (!view.preview || !view.preview->into) return state.SkipWithError("the Pack has no import view");
    const app::PackImportChoices choices = benchEveryScene(view);
    const auto start = std::chrono::steady_clock::now();
    // The first answer may come before the job has ended, so the job is read again until it has.
    // There is no pause between the reads, as a pause would be added to the measured time.
    app::PackJob job = benchAwait(packs->importInto(into, pack, choices));
    while (!job.ended()) job = benchAwait(packs->job(job.id));
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The manual time is given in seconds: 2500 ms is set as 2.5.
    state.SetIterationTime(took / 1e3);
    millis.push_back(took);
    if (job.state != app::PackJobState::succeeded) return state.SkipWithError("the import failed");
    // Overwritten each time, so the "scenes" counter shows the last import only; 200 means that
    // every ticked scene arrived.
    brought = local.scenes(into).size();
  }
  state.counters["import_p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "import_p95_ms", millis);
  state.counters["scenes"] = static_cast<double>(brought);
  state.counters["pack_MB"] = static_cast<double>(file.size()) / 1e6;
}
// Manual time keeps the campaign's creation and the fetching of the view, both inside the loop,
// out of the reported time.
BENCHMARK(BM_PackImportOnService)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PackImportPageDuringImport(benchmark::State& state) {
  ensureBenchApplication();
  LocalServiceProcess service;
  if (service.url().isEmpty()) return state.SkipWithError("the local service did not start");
  std::vector<platform::Override> overrides = benchServiceOverrides(service.url());
  overrides.push_back(benchSettingsOverride());
  platform::ProviderContainer container(std::move(overrides));
  if (!benchSignInDev(container, QStringLiteral("Game Master"))) return state.SkipWithError("the sign-in failed");
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("big.zip"));
  {
    // The block ends the file's life before the upload: its destructor flushes and closes it, so
    // `declare` and `send`, which are given only the path, find all the bytes on disk.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(benchLargePackFile(kImportScenes, benchJpeg(QSize(2000, 1500)))) < 0) {
      return state.SkipWithError("the Pack file could not be written");
    }
  }
  const std::shared_ptr<const app::PackRepository> packs = container.read(app::packRepositoryProvider);
  QString pack;
  try {
    // The order matters: `declare` gives the upload that `send` needs, and `complete` starts the
    // check, which must succeed before the Pack is imported.
    const app::PackUpload upload = benchAwait(packs->declare(path, QStringLiteral("Big Pack")));
    benchAwait(packs->send(upload, path));
    app::PackJob check = benchAwait(packs->complete(upload.pack.id));
    while (!check.ended()) {
      // The condition never holds, so this only lets 200 ms pass between two reads of the job.
      benchSpinUntil([] { return false; }, 200);
      check = benchAwait(packs->job(check.id));
    }
    if (check.state != app::PackJobState::succeeded) return state.SkipWithError("the Pack's check failed");
    pack = upload.pack.id;
  } catch (const std::exception& error) {
    return state.SkipWithError(error.what());
  }
  auto campaigns = container.read(app::campaignRepositoryProvider);
  // Declared after the container and so destroyed before it: pages still open on an early return
  // go while the container they were given exists.
  BenchScreenWindow window;
  std::vector<double> waits;
  int n = 0;
  for (auto _ : state) {
    const QString into = benchAwait(campaigns->create(QStringLiteral("Import %1").arg(n++))).id();
    bool imported = false;
    window.open([&] {
      app::PackImportScreen::open(window.context(), container, into, QStringLiteral("Bench"),
                                  [&imported](QString) { imported = true; });
    });
    auto* page = window.window().findChild<app::PackImportScreen*>();
    if (!page) return state.SkipWithError("the import page did not open");
    if (!window.openUntil([&] { return page->packSelect() != nullptr; })) return state.SkipWithError("no Pack to pick");
    // The page may already stand on this Pack; picking is done, and counted as an opening frame,
    // only when it does not.
    if (page->packId() != pack) window.open([&] { page->pick(pack); });
    if (!window.openUntil([&] { return page->extrasList() != nullptr && page->importButton() != nullptr; })) {
      return state.SkipWithError("the Pack's rows did not show");
    }
    // Ticking goes through `open`, not `input`, so the input figures hold nothing but the import's
    // own frames.
    window.open([&] { page->tickAllScenes(true); });
    // Started before the press, so the wait includes the frame in which the import begins.
    const auto start = std::chrono::steady_clock::now();
    window.input([&] { page->startImport(); });
    // Two minutes instead of the default 30 seconds, as a whole import must fit in.
    if (!window.inputUntil([&] { return imported; }, 120000)) return state.SkipWithError("the import did not end");
    waits.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    window.close();
  }
  window.report(state);
  state.counters["wait_ms"] = benchPercentile(waits, 0.5);
}
// The benchmark's own time also covers creating the campaign and opening and closing the page; the
// counters are the figures to read.
BENCHMARK(BM_PackImportPageDuringImport)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
