// The show-to-table dialog's view on a campaign of 200 handouts, 100 book pictures and 100 table pictures,
// the lists already loaded: the time to its first painted frame (made, laid out and drawn), and the time of
// one "TABLE_SHOWN" update as the session's state tells it (the goal: under 16.7 ms of UI-thread time each),
// with the count of tiles that changed (two: the one taken off and the one put on) and of tiles made (none).
#include <benchmark/benchmark.h>

#include <QPixmap>
#include <chrono>
#include <vector>

#include "bench/bench_application.h"
#include "bench/bench_gm_campaign.h"
#include "bench/bench_sign_in.h"
#include "bench/frame_tail.h"
#include "testing/local_service.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_repository.h"
#include "vtt_app/book_pages/show_to_table_dialog.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/table_images_repository.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"

namespace {

constexpr int kShowHandouts = 200;
// Added in sections of ten, so keep this a multiple of ten: 105 would still make 100 pictures.
constexpr int kShowBookPictures = 100;
constexpr int kShowTablePictures = 100;

// Fills a campaign and waits until its lists are loaded, so that the benchmarks time the view
// alone. If the campaign can't be started the constructor returns early, and each benchmark checks
// the container before it goes on.
struct ShowToTableBench {
  explicit ShowToTableBench(benchmark::State& state) {
    ensureThemedBenchApplication();
    if (!benchStartGmCampaign(state, local, container, campaign)) return;
    // The returned ids are kept because the update benchmark puts these handouts on the table one
    // after another.
    for (int i = 0; i < kShowHandouts; ++i) {
      handouts.push_back(local.addHandout(campaign, QStringLiteral("Handout %1").arg(i), QStringLiteral("A letter."),
                                          QStringLiteral("asset-h%1").arg(i)));
    }
    for (int i = 0; i < kShowTablePictures; ++i) {
      local.addTableImage(campaign, QStringLiteral("Picture %1").arg(i), QStringLiteral("asset-t%1").arg(i));
    }
    // The book goes in through the app's repository, each call awaited, since a section needs its
    // chapter's id and a block its section's.
    auto books = container->read(app::bookRepositoryProvider);
    const app::BookNode chapter = benchAwait(books->addChapter(campaign, QStringLiteral("Chapter 1")));
    for (int section = 0; section < kShowBookPictures / 10; ++section) {
      const app::BookNode node = benchAwait(books->addSection(campaign, app::SectionKind::general, chapter.id()));
      for (int i = 0; i < 10; ++i) {
        benchAwait(books->addBlock(campaign, node.id(), app::BlockType::image,
                                   base::Json{{"assetId", QStringLiteral("asset-b%1-%2").arg(section).arg(i).toStdString()}}));
      }
    }
    // The callbacks do nothing; the subscriptions are there to be held for as long as the bench
    // lives. They start after the campaign is filled, so the first load already finds the full
    // lists.
    holding.push_back(container->listen(app::handoutsProvider(campaign), [](const auto&) {}));
    holding.push_back(container->listen(app::bookProvider(campaign), [](const auto&) {}));
    holding.push_back(container->listen(app::tableImagesProvider(campaign), [](const auto&) {}));
    holding.push_back(container->listen(app::campaignSessionProvider(campaign), [](const auto&) {}));
    // Loading needs the event loop, so it is run in turns of up to 10 ms until the three lists
    // have values. The session is listened to but not waited for.
    while (!container->read(app::handoutsProvider(campaign)).value() || !container->read(app::bookProvider(campaign)).value() ||
           !container->read(app::tableImagesProvider(campaign)).value()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }

  app::TableShower shower() {
    return app::TableShower(container->read(app::campaignSessionProvider(campaign)), [](const protocol::ChatMessage&) {},
                            [](const QString&) {});
  }
  // The view has no parent, so the caller owns it, and it refers to the container, so it must go
  // before the bench does. The fixed size keeps the layout the same from one view to the next.
  std::unique_ptr<app::ShowToTableView> view() {
    auto made = std::make_unique<app::ShowToTableView>(nullptr, *container, campaign, table_state::RevealedBook(), shower(),
                                                       table_state::ShownHandouts());
    made->resize(632, 560);
    return made;
  }

  // Members are destroyed in reverse order: the subscriptions first, then the container, and the
  // service last.
  testing_support::LocalService local;
  std::unique_ptr<platform::ProviderContainer> container;
  QString campaign;
  std::vector<QString> handouts;
  std::vector<platform::Subscription> holding;
};

double showToTableMillisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One tab: made and drawn once per iteration.
void BM_ShowToTableFirstFrame(benchmark::State& state) {
  ShowToTableBench bench(state);
  if (!bench.container) return;
  // The tab comes from the registered argument and is chosen before a view exists, so no change of
  // tab falls into a timed frame.
  const int tab = static_cast<int>(state.range(0));
  bench.container->read(app::showToTableTabProvider.notifier()).choose(tab);
  std::vector<double> frames;
  std::size_t tiles = 0;
  for (auto _ : state) {
    // The clock covers making, laying out and drawing; grab() renders the widget without showing
    // it. The view is destroyed at the end of the iteration, after the time was taken, so that
    // isn't counted.
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<app::ShowToTableView> view = bench.view();
    const QPixmap frame = view->grab();
    const double took = showToTableMillisSince(start);
    // The library takes seconds: a frame of 12 ms is passed on as 0.012.
    state.SetIterationTime(took / 1e3);
    frames.push_back(took);
    tiles = view->tiles().size();
    benchmark::DoNotOptimize(frame.cacheKey());
  }
  state.counters["p50_ms"] = benchPercentile(frames, 0.50);
  benchReportTail(state, "p95_ms", frames);
  state.counters["tiles"] = static_cast<double>(tiles);
}

// The handouts tab open; each update moves the table from one handout to the next.
void BM_ShowToTableTableShownUpdate(benchmark::State& state) {
  ShowToTableBench bench(state);
  if (!bench.container) return;
  bench.container->read(app::showToTableTabProvider.notifier()).choose(0);
  std::unique_ptr<app::ShowToTableView> view = bench.view();
  (void)view->grab();
  // Read after the first grab, so the tiles made for the opening frame don't count and
  // "tiles_made" shows just what the updates added.
  const int made = view->tilesMade();
  std::vector<double> updates;
  double changedTiles = 0;
  int n = 0;
  for (auto _ : state) {
    // The index wraps at 200, and neighbouring updates name different handouts, so each one is a
    // real change.
    const QString& id = bench.handouts[static_cast<std::size_t>(n % kShowHandouts)];
    ++n;
    int before = 0;
    // Sums the tiles' own update counters outside the timed part; the difference from the sum
    // taken afterwards is what this update touched.
    for (const app::ShowToTableTile* tile : view->tiles()) before += tile->updates();
    const auto start = std::chrono::steady_clock::now();
    // Handed straight to the view, so no service or network time is included. The grab that
    // follows makes the change get painted within the measured time.
    view->tableChanged(protocol::OnTableDto(protocol::TableSourceDto(protocol::TableSourceKind::handout, id.toStdString()),
                                            "asset", id.toStdString()));
    const QPixmap frame = view->grab();
    const double took = showToTableMillisSince(start);
    state.SetIterationTime(took / 1e3);
    updates.push_back(took);
    int after = 0;
    for (const app::ShowToTableTile* tile : view->tiles()) after += tile->updates();
    // Overwritten each time, so the counter reports the last update, when an earlier handout is
    // there to be taken off.
    changedTiles = after - before;
    benchmark::DoNotOptimize(frame.cacheKey());
  }
  state.counters["p50_ms"] = benchPercentile(updates, 0.50);
  benchReportTail(state, "p95_ms", updates);
  state.counters["tiles_changed"] = changedTiles;
  state.counters["tiles_made"] = view->tilesMade() - made;
}

}  // namespace

// One run per tab, each filling a campaign of its own. UseManualTime makes the library report the
// times given to SetIterationTime instead of its own clock.
BENCHMARK(BM_ShowToTableFirstFrame)->Arg(0)->Arg(1)->Arg(2)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
// With 100 updates and 200 handouts, no handout is put on the table twice in a run.
BENCHMARK(BM_ShowToTableTableShownUpdate)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
