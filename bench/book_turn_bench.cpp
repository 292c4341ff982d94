// The book reader's page turn at a full-HD window (`fit(1920, 1080)`: a spread of pages about 623 × 860)
// over real chapter pages of the generated book (text, a box broken across pages, a picture), laid out by
// the reader's own measurer off screen. Each frame of a turn is drawn offscreen, alone and timed, at 60
// frames a second of the turn's length: a spread forward and back, a single page forward, and the reduced
// motion cross-fade. Reported: p50 and p95 per frame (goal p95 under 16.7 ms, aim under 8 ms), the start of
// a turn (building and rendering the pages involved, once per turn) and the page views built per turn (the
// new position's pages; the old ones are rendered from their views at rest). The load of the machine is
// written beside every figure in the notes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <memory>
#include <variant>
#include <vector>

#include "bench/bench_application.h"
#include "bench/frame_tail.h"
#include "testing/animation_clock.h"
#include "testing/generated_book.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/book/reader/book_layout_controller.h"
#include "vtt_app/book_pages/book_page_view.h"
#include "vtt_app/book_pages/page_turn.h"
#include "vtt_app/book_pages/reader_unit_view.h"
#include "vtt_app/book_pages/widget_unit_measurer.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/view_settings.h"

namespace {

using app::BookPageMetrics;
using app::FlowUnitPtr;

double turnMillisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double turnQuantile(std::vector<double> runs, double q) {
  std::ranges::sort(runs);
  return runs[static_cast<std::size_t>(q * static_cast<double>(runs.size() - 1))];
}

// The generated book laid out once by the real measurer, and the first spread whose pages hold both a
// piece of a broken box and a picture (else the first with a broken box).
struct TurnBook {
  TurnBook() {
    stack.resize(1920, 1080);
    stack.show();
    QCoreApplication::processEvents();
    auto measurer = std::make_shared<app::WidgetUnitMeasurer>(
        [this] { return stack.overlay(); },
        [this](const FlowUnitPtr& unit, const BookPageMetrics& at) -> QWidget* {
          return new app::ReaderUnitView(container, {.unit = unit, .metrics = at, .campaignId = QStringLiteral("bench"),
                                                     .layout = layout.get()});
        });
    layout = std::make_unique<app::BookLayoutController>(app::PictureAspect(), measurer, [](const QString&) {});
    layout->layout(book, metrics, {});
    while (!layout->pages() || !layout->pages()->complete()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    const auto& leaves = layout->pages()->leaves();
    const auto holds = [&](std::size_t leaf, auto test) {
      const auto* chapter = leaf < leaves.size() ? std::get_if<app::ChapterLeaf>(&leaves[leaf]) : nullptr;
      return chapter && std::ranges::any_of(chapter->page.units(), [&](const app::PlacedUnit& placed) { return test(*placed.unit); });
    };
    const auto brokenBox = [](const app::FlowUnit& unit) {
      const auto* part = app::unitAs<app::ParagraphUnit>(unit);
      return part && part->inBox();
    };
    const auto picture = [](const app::FlowUnit& unit) { return app::unitAs<app::ImageUnit>(unit) != nullptr; };
    for (int position = 2; position * 2 < static_cast<int>(leaves.size()); ++position) {
      const std::size_t left = 2 * static_cast<std::size_t>(position) - 1;
      const bool box = holds(left, brokenBox) || holds(left + 1, brokenBox);
      const bool image = holds(left, picture) || holds(left + 1, picture);
      if (box && image) {
        spreadAt = position;
        break;
      }
      if (box && spreadAt == 0) spreadAt = position;
    }
    scope = app::ReaderPageScope{.campaignId = QStringLiteral("bench"), .title = QStringLiteral("The Sunken Abbey"),
                                 .book = book, .pages = layout->pages(), .layout = layout.get(), .revealed = nullptr};
  }

  app::PageTurnPages pages(bool spread, int& built) {
    const std::size_t count = layout->pages()->leaves().size();
    return {.pagesOf = [count, spread](int position) -> app::LeafPair {
              const auto leaf = [&](long index) -> std::optional<std::size_t> {
                if (index < 0 || index >= static_cast<long>(count)) return std::nullopt;
                return static_cast<std::size_t>(index);
              };
              if (position <= 0) return {std::nullopt, leaf(0)};
              return spread ? app::LeafPair{leaf(2L * position - 1), leaf(2L * position)} : app::LeafPair{std::nullopt, leaf(position + 1L)};
            },
            .pageBuilder = [this, &built](std::size_t leaf, app::PageSide side) -> QWidget* {
              ++built;
              return new app::BookPageView(container, leaf, side, scope);
            },
            .pageSize = metrics.page().toSize()};
  }

  bool themed = (ensureThemedBenchApplication(), true);  // before the first widget
  platform::ProviderContainer container{{platform::override(app::serverUrlProvider, QUrl(QStringLiteral("http://127.0.0.1:9/")))}};
  app::PageStack stack;
  app::Book book = app::Book::fromJson(testing_support::generatedBook());
  BookPageMetrics metrics = BookPageMetrics::fit(QSizeF(1920, 1080));
  std::unique_ptr<app::BookLayoutController> layout;
  app::ReaderPageScope scope;
  int spreadAt = 0;
};

// Kept to the end of the process: its widgets must not outlive the application in a static destructor.
TurnBook& turnBook() {
  static TurnBook* book = new TurnBook;
  return *book;
}

// One turn from `from` to `to`, each frame drawn offscreen and timed; the turn's start (its pictures) apart.
void runTurns(benchmark::State& state, bool spread, int from, int to, bool reduced) {
  TurnBook& book = turnBook();
  app::UiScale scale;
  scale.setPlatformReducesMotion(false);
  scale.setSettings(1.0, reduced ? app::ReduceMotion::on : app::ReduceMotion::off);
  int built = 0;
  std::vector<double> frames;
  std::vector<double> starts;
  std::vector<int> builtPerTurn;
  const int frameMs = 1000 / 60;
  const QSize page = book.metrics.page().toSize();
  QImage target(QSize(2 * page.width(), page.height()), QImage::Format_ARGB32_Premultiplied);
  auto* turn = new app::PageTurn;
  scale.setContent(turn);
  for (auto _ : state) {
    // Back to `from` at rest, as the reader stands before a key press: a change of mode shows at once.
    turn->configure(from, !spread, book.pages(!spread, built));
    turn->configure(from, spread, book.pages(spread, built));
    QCoreApplication::processEvents();
    // A clock of its own per turn: a stopped driver started again counts from its first time.
    testing_support::AnimationClock clock;
    const int before = built;
    const auto start = std::chrono::steady_clock::now();
    turn->configure(to, spread, book.pages(spread, built));
    starts.push_back(turnMillisSince(start));
    while (turn->turning()) {
      clock.advance(frameMs);
      if (!turn->turning()) break;
      target.fill(Qt::transparent);
      const auto frameStart = std::chrono::steady_clock::now();
      QPainter painter(&target);
      turn->paintFrame(painter);
      painter.end();
      frames.push_back(turnMillisSince(frameStart));
    }
    // The pages built from the turn's start to its end; the views at rest after it are the next position's.
    builtPerTurn.push_back(built - before - (spread ? 2 : 1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["frame_p50_ms"] = turnQuantile(frames, 0.5);
  benchReportTail(state, "frame_p95_ms", frames);
  state.counters["start_p50_ms"] = turnQuantile(starts, 0.5);
  benchReportTail(state, "start_p95_ms", starts);
  state.counters["views_built_per_turn"] = turnQuantile(std::vector<double>(builtPerTurn.begin(), builtPerTurn.end()), 1.0);
  state.counters["frames"] = static_cast<double>(frames.size());
}

void BM_BookTurnSpreadForward(benchmark::State& state) {
  runTurns(state, true, turnBook().spreadAt, turnBook().spreadAt + 1, false);
}
BENCHMARK(BM_BookTurnSpreadForward)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BookTurnSpreadBack(benchmark::State& state) {
  runTurns(state, true, turnBook().spreadAt + 1, turnBook().spreadAt, false);
}
BENCHMARK(BM_BookTurnSpreadBack)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BookTurnSinglePage(benchmark::State& state) {
  runTurns(state, false, 2 * turnBook().spreadAt, 2 * turnBook().spreadAt + 1, false);
}
BENCHMARK(BM_BookTurnSinglePage)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BookTurnCrossFade(benchmark::State& state) {
  runTurns(state, true, turnBook().spreadAt, turnBook().spreadAt + 1, true);
}
BENCHMARK(BM_BookTurnCrossFade)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
