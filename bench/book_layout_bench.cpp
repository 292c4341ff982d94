// The book reader's layout of a generated book of about 300 pages (a dozen chapters, sections three deep,
// text blocks of several paragraphs, read-aloud and sidebar boxes of which some are broken across pages,
// pictures, rows), at the full-screen spread of a 1800 × 1000 window, with heights estimated from the text
// by the tests' stand-in measurer. Each run is timed alone and reported as p50 and p95:
// - the whole flow with every height cached, as after a resize back to a known size: the outline indexed
//   once, then flow units, paragraph splitting and pagination of every chapter, and the contents pages
//   (goal: under 16.7 ms of UI-thread time, no chapter over 4 ms); the same through the layout controller,
//   which adds the cache look-ups and the publication;
// - the splitter per megabyte of markdown and pagination per thousand units, at several sizes, to show both
//   stay linear;
// - how many units the controller measures again after editing one paragraph, pinning an area on another
//   scene and going back to the previous page size (goal: 1, 1 and 0);
// - the real measurer, the reader's own views laid out off screen in a page stack's overlay: one batch of 24
//   units of the book in reading order (goal: p95 under 8 ms, so a page turn running meanwhile keeps its
//   frames), and through the layout controller the time until the first chapter is published and until the
//   book is complete (goals: 300 ms and 3 s on one core).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "bench/bench_application.h"
#include "bench/frame_tail.h"
#include "testing/book_layout_fakes.h"
#include "testing/generated_book.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/book/reader/book_layout_controller.h"
#include "vtt_app/book_pages/reader_unit_view.h"
#include "vtt_app/book_pages/widget_unit_measurer.h"
#include "vtt_app/ui/page_stack.h"

namespace {

using app::BookPageMetrics;
using app::FlowUnitPtr;

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void reportTimes(benchmark::State& state, std::vector<double> runs) {
  std::ranges::sort(runs);
  const auto at = [&](double q) { return runs[static_cast<std::size_t>(q * static_cast<double>(runs.size() - 1))]; };
  state.counters["p50_ms"] = at(0.50);
  benchReportTail(state, "p95_ms", runs);
}

// The generated book with every unit's height (box parts too) measured once, as the controller keeps them.
struct MeasuredBook {
  MeasuredBook() {
    const app::BookFlowIndex index(book);
    for (const app::BookNode& chapter : book.chapters()) {
      for (const FlowUnitPtr& unit : app::flowUnits(index, chapter.id(), sceneNames)) {
        remember(*unit);
        if (const auto* box = app::unitAs<app::BoxUnit>(*unit)) {
          for (const auto& part : box->parts()) remember(*part);
        }
      }
    }
  }
  void remember(const app::FlowUnit& unit) {
    heights.insert(unit.id(), {unit.contentHash(), testing_support::EstimatingUnitMeasurer::heightOf(unit, metrics)});
  }
  double heightOf(const app::FlowUnit& unit) const {
    const auto found = heights.constFind(unit.id());
    return found != heights.constEnd() && found->first == unit.contentHash() ? found->second : 0;
  }

  app::Book book = app::Book::fromJson(testing_support::generatedBook());
  BookPageMetrics metrics = BookPageMetrics::fit(QSizeF(1800, 1000));
  app::SceneNames sceneNames;
  QHash<QString, std::pair<std::size_t, double>> heights;
};

const MeasuredBook& measuredBook() {
  static const MeasuredBook book;
  return book;
}

void BM_BookLayoutWholeFlowCached(benchmark::State& state) {
  const MeasuredBook& measured = measuredBook();
  const app::UnitHeight heightOf = [&](const app::FlowUnit& unit) { return measured.heightOf(unit); };
  std::vector<double> runs;
  double worstChapter = 0;
  std::size_t pages = 0;
  std::size_t units = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const app::BookFlowIndex index(measured.book);
    const auto contents = app::contentsPages(measured.book, measured.metrics);
    pages = contents.size() + 2;
    units = 0;
    for (const app::BookNode& chapter : measured.book.chapters()) {
      const auto chapterStart = std::chrono::steady_clock::now();
      const std::vector<FlowUnitPtr> flowed = app::flowUnits(index, chapter.id(), measured.sceneNames);
      const std::vector<app::ChapterPage> placed = app::paginate(chapter, flowed, heightOf, measured.metrics);
      worstChapter = std::max(worstChapter, millisSince(chapterStart));
      pages += placed.size();
      units += flowed.size();
      benchmark::DoNotOptimize(placed.data());
    }
    runs.push_back(millisSince(start));
  }
  reportTimes(state, runs);
  state.counters["worst_chapter_ms"] = worstChapter;
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["units"] = static_cast<double>(units);
  state.counters["chapters"] = static_cast<double>(measured.book.chapters().size());
}
BENCHMARK(BM_BookLayoutWholeFlowCached)->Unit(benchmark::kMillisecond)->Iterations(200);

// Through the controller: back and forth between the spread and the single page of the panel, both
// measured already, so each request flows and publishes with nothing to measure.
void BM_BookLayoutControllerResizeBack(benchmark::State& state) {
  ensureBenchApplication();
  const MeasuredBook& measured = measuredBook();
  auto measurer = std::make_shared<testing_support::EstimatingUnitMeasurer>();
  app::BookLayoutController layout(app::PictureAspect(), measurer, [](const QString&) {});
  const BookPageMetrics sizes[] = {measured.metrics, BookPageMetrics::fit(QSizeF(900, 1000))};
  layout.layout(measured.book, sizes[0], {});
  layout.layout(measured.book, sizes[1], {});
  const int measuredBefore = measurer->measured;
  std::vector<double> runs;
  int turn = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    layout.layout(measured.book, sizes[turn++ % 2], {});
    runs.push_back(millisSince(start));
    if (!layout.pages() || !layout.pages()->complete()) state.SkipWithError("the layout did not complete at once");
  }
  reportTimes(state, runs);
  state.counters["measured_again"] = measurer->measured - measuredBefore;
  state.counters["leaves"] = static_cast<double>(layout.pages()->leaves().size());
}
BENCHMARK(BM_BookLayoutControllerResizeBack)->Unit(benchmark::kMillisecond)->Iterations(200);

// Markdown of about `bytes`: the generated book's texts repeated.
QString markdownOf(std::size_t bytes) {
  QString all;
  for (const app::BookBlock& block : measuredBook().book.blocks()) {
    if (!block.markdown().isEmpty()) all += block.markdown() + QStringLiteral("\n\n");
  }
  QString text;
  while (static_cast<std::size_t>(text.size()) < bytes) text += all;
  text.truncate(static_cast<qsizetype>(bytes));
  return text;
}

void BM_BookLayoutSplitMarkdownPerMegabyte(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 18;  // quarters of a megabyte
  const QString text = markdownOf(bytes);
  std::vector<double> runs;
  qsizetype paragraphs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    paragraphs = app::splitMarkdown(text).size();
    runs.push_back(millisSince(start));
  }
  reportTimes(state, runs);
  state.counters["megabytes"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["ms_per_megabyte"] = runs[runs.size() / 2] / (static_cast<double>(bytes) / (1 << 20));
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
}
BENCHMARK(BM_BookLayoutSplitMarkdownPerMegabyte)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(30);

// The book's hostile shapes: one line of a megabyte, ten thousand list items with blank lines between.
void BM_BookLayoutSplitMarkdownHostile(benchmark::State& state) {
  QString text;
  if (state.range(0) == 0) {
    text = QString(1 << 20, u'x');
  } else {
    for (int i = 0; i < 10000; ++i) text += QStringLiteral("- item\n\n");
  }
  std::vector<double> runs;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(app::splitMarkdown(text).size());
    runs.push_back(millisSince(start));
  }
  reportTimes(state, runs);
  state.counters["kilobytes"] = static_cast<double>(text.size()) / 1024;
}
BENCHMARK(BM_BookLayoutSplitMarkdownHostile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_BookLayoutPaginatePerThousandUnits(benchmark::State& state) {
  const MeasuredBook& measured = measuredBook();
  const app::BookFlowIndex index(measured.book);
  std::vector<FlowUnitPtr> all;
  for (const app::BookNode& chapter : measured.book.chapters()) {
    for (FlowUnitPtr& unit : app::flowUnits(index, chapter.id(), measured.sceneNames)) {
      if (unit->kind() != app::FlowUnitKind::opener || all.empty()) all.push_back(std::move(unit));
    }
  }
  const std::size_t count = static_cast<std::size_t>(state.range(0)) * 1000;
  std::vector<FlowUnitPtr> units;
  while (units.size() < count) units.insert(units.end(), all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), count - units.size())));
  const app::UnitHeight heightOf = [&](const app::FlowUnit& unit) { return measured.heightOf(unit); };
  const app::BookNode chapter = measured.book.chapters().front();
  std::vector<double> runs;
  std::size_t pages = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pages = app::paginate(chapter, units, heightOf, measured.metrics).size();
    runs.push_back(millisSince(start));
  }
  reportTimes(state, runs);
  state.counters["units"] = static_cast<double>(units.size());
  state.counters["ms_per_thousand_units"] = runs[runs.size() / 2] / static_cast<double>(state.range(0));
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_BookLayoutPaginatePerThousandUnits)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(50);

// The units measured again after each change, with the stand-in measurer: one paragraph edited, an area
// pinned on another scene, the previous page size again.
void BM_BookLayoutMeasuredAgain(benchmark::State& state) {
  ensureBenchApplication();
  const MeasuredBook& measured = measuredBook();
  int afterEdit = 0, afterPin = 0, afterResizeBack = 0;
  std::vector<double> runs;
  for (auto _ : state) {
    auto measurer = std::make_shared<testing_support::EstimatingUnitMeasurer>();
    app::BookLayoutController layout(app::PictureAspect(), measurer, [](const QString&) {});
    const BookPageMetrics panel = BookPageMetrics::fit(QSizeF(900, 1000));
    layout.layout(measured.book, panel, {});
    layout.layout(measured.book, measured.metrics, {});

    std::vector<app::BookBlock> blocks = measured.book.blocks();
    const auto text = std::ranges::find_if(blocks, [](const app::BookBlock& b) { return b.type() == app::BlockType::text; });
    const QStringList paragraphs = app::splitMarkdown(text->markdown());
    *text = text->copyWith(base::Json{{"markdown", (paragraphs.join(QStringLiteral("\n\n")) + QStringLiteral(" More.")).toStdString()}});
    const app::Book edited = measured.book.copyWith({.blocks = blocks});
    int before = measurer->measured;
    const auto start = std::chrono::steady_clock::now();
    layout.layout(edited, measured.metrics, {});
    runs.push_back(millisSince(start));
    afterEdit = measurer->measured - before;

    const auto area = std::ranges::find_if(edited.nodes(), [](const app::BookNode& n) { return n.areaKey().has_value(); });
    before = measurer->measured;
    layout.layout(edited, measured.metrics, {{area->id(), QStringLiteral("Cellar")}});
    afterPin = measurer->measured - before;

    before = measurer->measured;
    layout.layout(edited, panel, {{area->id(), QStringLiteral("Cellar")}});
    afterResizeBack = measurer->measured - before;
  }
  reportTimes(state, runs);
  state.counters["after_edit"] = afterEdit;
  state.counters["after_pin"] = afterPin;
  state.counters["after_resize_back"] = afterResizeBack;
}
BENCHMARK(BM_BookLayoutMeasuredAgain)->Unit(benchmark::kMillisecond)->Iterations(10);

// The reader's views in a page stack at the full-screen size, over a container whose service refuses at once
// (the rows' lists fail and show as missing, as they would offline).
struct RealMeasuring {
  RealMeasuring() {
    stack.resize(1800, 1000);
    stack.show();
    QCoreApplication::processEvents();
  }
  std::shared_ptr<app::WidgetUnitMeasurer> measurer(const app::BookLayoutController* layout) {
    return std::make_shared<app::WidgetUnitMeasurer>(
        [this] { return stack.overlay(); },
        [this, layout](const FlowUnitPtr& unit, const BookPageMetrics& metrics) -> QWidget* {
          return new app::ReaderUnitView(container, {.unit = unit, .metrics = metrics, .campaignId = QStringLiteral("bench"),
                                                     .layout = layout});
        });
  }
  bool themed = (ensureThemedBenchApplication(), true);  // before the first widget
  platform::ProviderContainer container{{platform::override(app::serverUrlProvider, QUrl(QStringLiteral("http://127.0.0.1:9/")))}};
  app::PageStack stack;
};

void BM_BookLayoutRealMeasurerBatch(benchmark::State& state) {
  const MeasuredBook& measured = measuredBook();
  RealMeasuring real;
  auto measurer = real.measurer(nullptr);
  const app::BookFlowIndex index(measured.book);
  std::vector<FlowUnitPtr> units;
  for (const app::BookNode& chapter : measured.book.chapters()) {
    for (FlowUnitPtr& unit : app::flowUnits(index, chapter.id(), measured.sceneNames)) units.push_back(std::move(unit));
  }
  std::vector<double> runs;
  std::size_t at = 0;
  for (auto _ : state) {
    if (at + app::WidgetUnitMeasurer::kBatch > units.size()) at = 0;
    std::vector<FlowUnitPtr> batch(units.begin() + static_cast<std::ptrdiff_t>(at),
                                   units.begin() + static_cast<std::ptrdiff_t>(at + app::WidgetUnitMeasurer::kBatch));
    at += app::WidgetUnitMeasurer::kBatch;
    const auto start = std::chrono::steady_clock::now();
    bool done = false;
    auto task = [&]() -> QCoro::Task<> {
      benchmark::DoNotOptimize((co_await measurer->measure(batch, measured.metrics, [] { return false; })).data());
      done = true;
    }();
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents);
    runs.push_back(millisSince(start));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the batch's views go outside the timing
  }
  reportTimes(state, runs);
  state.counters["units"] = static_cast<double>(units.size());
}
BENCHMARK(BM_BookLayoutRealMeasurerBatch)->Unit(benchmark::kMillisecond)->Iterations(150);

void BM_BookLayoutRealMeasurerWholeBook(benchmark::State& state) {
  const MeasuredBook& measured = measuredBook();
  RealMeasuring real;
  std::vector<double> firstChapter, complete;
  std::size_t leaves = 0;
  for (auto _ : state) {
    std::unique_ptr<app::BookLayoutController> layout;
    auto measurer = real.measurer(nullptr);
    layout = std::make_unique<app::BookLayoutController>(app::PictureAspect(), measurer, [](const QString&) {});
    const auto start = std::chrono::steady_clock::now();
    std::optional<double> first;
    platform::Subscription published = layout->listen([&] {
      if (first || !layout->pages()) return;
      const auto& leaves = layout->pages()->leaves();
      if (std::ranges::any_of(leaves, [](const app::BookLeaf& leaf) { return std::holds_alternative<app::ChapterLeaf>(leaf); })) {
        first = millisSince(start);
      }
    });
    layout->layout(measured.book, measured.metrics, {});
    while (!layout->pages() || !layout->pages()->complete()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    complete.push_back(millisSince(start));
    firstChapter.push_back(first.value_or(complete.back()));
    leaves = layout->pages()->leaves().size();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::ranges::sort(firstChapter);
  std::ranges::sort(complete);
  state.counters["first_chapter_ms"] = firstChapter[firstChapter.size() / 2];
  state.counters["complete_ms"] = complete[complete.size() / 2];
  state.counters["complete_max_ms"] = complete.back();
  state.counters["leaves"] = static_cast<double>(leaves);
}
BENCHMARK(BM_BookLayoutRealMeasurerWholeBook)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
