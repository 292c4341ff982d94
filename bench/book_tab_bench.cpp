// The GM's Book tab and everyone's Journal taking one more reveal. The tab shows a section of a generated
// book of 300 sections; each iteration reveals (or hides again) one of its blocks, timed from the state's
// change to the tab laid out and what changed repainted by the shown view (bench/painted_frame.h) in the
// sidebar's 320 × 900. The Journal holds 500 revealed blocks and 50 shown handouts; each iteration reveals
// one block more, timed the same way. Counters:
// p50_ms and p95_ms (goal: p95 under one frame, 16.7 ms), "made" (views made per step; goal 1) and, for the
// Journal, "measured" (rows whose height was asked again per step).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_application.h"
#include "bench/bench_gm_campaign.h"
#include "bench/bench_sign_in.h"
#include "bench/frame_tail.h"
#include "bench/painted_frame.h"
#include "testing/generated_book.h"
#include "testing/local_service.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_revealer.h"
#include "vtt_app/book/journal_controller.h"
#include "vtt_app/book_pages/book_tab.h"
#include "vtt_app/book_pages/journal_column.h"
#include "vtt_app/book_pages/journal_tab.h"
#include "vtt_app/campaigns/campaign_repository.h"

namespace {

template <class T>
std::shared_ptr<platform::ObservableValue<T>> benchObservable(T value) {
  return std::make_shared<platform::ObservableValue<T>>(std::move(value));
}

struct BookTabBench {
  explicit BookTabBench(benchmark::State& state) {
    ensureThemedBenchApplication();
    if (!benchStartGmCampaign(state, local, container, campaign)) return;
  }

  double paintedAfter(QWidget& view, const std::function<void()>& change) {
    const auto start = std::chrono::steady_clock::now();
    change();
    benchPaintFrame(view, frame);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  testing_support::LocalService local;
  std::unique_ptr<platform::ProviderContainer> container;
  QString campaign;
  QImage frame{QSize(320, 900), QImage::Format_ARGB32_Premultiplied};
};

void BM_BookTabAfterOneReveal(benchmark::State& state) {
  BookTabBench bench(state);
  if (!bench.container) return;
  bench.local.setBook(bench.campaign, testing_support::generatedBook({.chapters = 15}));
  platform::Subscription holding = bench.container->listen(app::bookProvider(bench.campaign), [](const auto&) {});
  const app::Book book = benchAwait(bench.container->read(app::bookProvider(bench.campaign).future()));
  app::BookTabController controller;
  const std::optional<app::BookNode> shown = controller.current(book);
  std::optional<app::BookBlock> target;
  for (const app::BookBlock& block : book.blocksOf(shown ? shown->id() : QString())) {
    if (!app::whyNotRevealable(block) && !target) target = block;
  }
  if (!target || book.sections().size() < 300) return state.SkipWithError("the generated book has no such section");
  auto revealed = benchObservable(table_state::RevealedBook());
  platform::ObservableValue<std::optional<app::ArmedPin>> armed{std::nullopt};
  app::BookTabActions actions;
  actions.shownHandouts = benchObservable(table_state::ShownHandouts());
  actions.revealed = revealed;
  actions.reveal = [](const app::Book&, const app::BookBlock&, bool) {};
  actions.armedPin = &armed;
  actions.sceneId = benchObservable(std::optional<QString>());
  app::BookTabOptions options;
  options.campaignId = bench.campaign;
  options.controller = &controller;
  options.actions = std::move(actions);
  app::BookTab tab(*bench.container, std::move(options));
  tab.resize(320, 900);
  tab.show();
  QCoreApplication::processEvents();
  std::vector<double> millis;
  bool reveal = true;
  int made = 0;
  for (auto _ : state) {
    millis.push_back(bench.paintedAfter(tab, [&] {
      revealed->set(revealed->value().mark(target->id().toStdString(), reveal));
    }));
    made = std::max(made, tab.rowsMade());
    reveal = !reveal;
    QCoreApplication::processEvents();
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
  state.counters["made"] = made;
  state.counters["sections"] = static_cast<double>(book.sections().size());
}
BENCHMARK(BM_BookTabAfterOneReveal)->Unit(benchmark::kMillisecond);

// Blocks of five to a room, ten rooms to a chapter; those past the first 500 join the last room.
base::Json benchJournalCopy(int i) {
  const int at = std::min(i, 499);
  return {{"id", "b" + std::to_string(i)}, {"type", "TEXT"},
          {"body", {{"markdown", "The hall is long and cold; a draught comes from the stairs."}}},
          {"chapterTitle", "Chapter " + std::to_string(at / 50 + 1)}, {"sectionTitle", "Room " + std::to_string(at / 5)},
          {"path", {at / 50, at / 5, i}}};
}

void BM_JournalAfterOneReveal(benchmark::State& state) {
  BookTabBench bench(state);
  if (!bench.container) return;
  base::Json blocks = base::Json::array();
  for (int i = 0; i < 500; ++i) blocks.push_back(benchJournalCopy(i));
  std::vector<protocol::ShownHandoutDto> handouts;
  for (int i = 0; i < 50; ++i) handouts.emplace_back("h" + std::to_string(i), "Handout " + std::to_string(i), "A few words.");
  auto revealed = benchObservable(table_state::RevealedBook::fromSnapshot({{"blocks", blocks}}));
  auto controller = std::make_shared<app::JournalController>();
  app::JournalTabOptions options;
  options.campaignId = bench.campaign;
  options.revealed = revealed;
  options.controller = controller;
  options.shownHandouts = benchObservable(table_state::ShownHandouts(std::move(handouts)));
  app::JournalTab journal(*bench.container, std::move(options));
  journal.resize(320, 900);
  journal.show();
  QCoreApplication::processEvents();
  std::vector<double> millis;
  int next = 500;
  int made = 0;
  int measured = 0;
  for (auto _ : state) {
    blocks.push_back(benchJournalCopy(next++));
    const table_state::RevealedBook more = table_state::RevealedBook::fromSnapshot({{"blocks", blocks}});
    const int before = journal.list().madeInAll();
    const int measuredBefore = journal.list().rows().measuredInAll();
    millis.push_back(bench.paintedAfter(journal, [&] { revealed->set(more); }));
    made = std::max(made, journal.list().madeInAll() - before);
    measured = std::max(measured, journal.list().rows().measuredInAll() - measuredBefore);
    QCoreApplication::processEvents();
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
  state.counters["made"] = made;
  state.counters["measured"] = measured;
}
BENCHMARK(BM_JournalAfterOneReveal)->Unit(benchmark::kMillisecond);

}  // namespace
