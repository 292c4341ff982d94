// The book page of a section of 40 blocks (text, read-aloud and sidebar in turn, none open) handed the book
// again after one rename of the section and after one block's body change, from `setBook` to the page laid out
// and what changed repainted by the shown view (bench/painted_frame.h) in the editor's page pane: 760 wide,
// the frame's height less the editor's bars (900 at 1080p; BRINDLE_FRAME_SIZE sets the frame). Blocks are kept by id, so a rename makes none again and a
// body change one. Beside them, the page built whole, as a first showing does (its closed blocks painted, with
// no text edit each; the old page deleted on the next turn, as the editor does). Goal: p95 under one frame
// (16.7 ms) for all three.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QScrollArea>
#include <chrono>
#include <functional>
#include <vector>

#include "bench/bench_application.h"
#include "bench/frame_size.h"
#include "bench/frame_tail.h"
#include "bench/painted_frame.h"
#include "platform/state/state.h"
#include "vtt_app/book_pages/book_page.h"

namespace {

app::Book benchPageBook(int renamed, int bodyStep) {
  std::vector<app::BookNode> nodes{
      app::BookNode({.id = "c1", .isChapter = true, .anchor = "keep", .title = "The Keep"}),
      app::BookNode({.id = "s1", .parentId = QString("c1"), .anchor = "hall",
                     .title = QStringLiteral("The great hall %1").arg(renamed)})};
  std::vector<app::BookBlock> blocks;
  const app::BlockType types[] = {app::BlockType::text, app::BlockType::readAloud, app::BlockType::sidebar};
  for (int i = 0; i < 40; ++i) {
    std::string markdown = "Paragraph " + std::to_string(i) + ": the **hall** is long and *cold*, its hearth unlit.";
    if (i == 20) markdown += " Change " + std::to_string(bodyStep);
    base::Json body{{"markdown", markdown}};
    if (types[i % 3] == app::BlockType::sidebar) body["title"] = "Note " + std::to_string(i);
    blocks.emplace_back(QStringLiteral("b%1").arg(i), "s1", types[i % 3], std::move(body), i);
  }
  return app::Book(true, app::BookHeader(), std::move(nodes), std::move(blocks), {});
}

// Times `setBook` of `next(step)` (or, with `whole`, a new page of it), the layout and one offscreen paint.
void timePageRebuild(benchmark::State& state, const std::function<app::Book(int)>& next, bool whole = false) {
  ensureThemedBenchApplication();
  platform::ProviderContainer container;
  QScrollArea view;
  view.setWidgetResizable(true);
  view.setFrameShape(QFrame::NoFrame);
  view.resize(760, benchFrameSize().height() - 180);
  const app::Book first = next(0);
  auto* page = new app::BookPage(container, QStringLiteral("campaign"), first, *first.node("s1"), std::nullopt, 0, {});
  view.setWidget(page);
  view.show();
  QCoreApplication::processEvents();
  QImage frame = benchFrameImage(view.size());
  std::vector<double> millis;
  int step = 1;
  for (auto _ : state) {
    const app::Book book = next(step++);
    const auto start = std::chrono::steady_clock::now();
    if (whole) {
      // As the editor does: the old page goes on the event loop's next turn, outside the frame.
      QWidget* old = view.takeWidget();
      old->hide();
      old->setParent(nullptr);
      old->deleteLater();
      page = new app::BookPage(container, QStringLiteral("campaign"), book, *book.node("s1"), std::nullopt, 0, {});
      view.setWidget(page);
    } else {
      page->setBook(book, *book.node("s1"), std::nullopt, 0, {});
    }
    benchPaintFrame(view, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}

void BM_BookPageAfterRename(benchmark::State& state) {
  timePageRebuild(state, [](int step) { return benchPageBook(step, 0); });
}
BENCHMARK(BM_BookPageAfterRename)->Unit(benchmark::kMillisecond);

void BM_BookPageAfterBodyChange(benchmark::State& state) {
  timePageRebuild(state, [](int step) { return benchPageBook(0, step); });
}
BENCHMARK(BM_BookPageAfterBodyChange)->Unit(benchmark::kMillisecond);

void BM_BookPageBuiltWhole(benchmark::State& state) {
  timePageRebuild(state, [](int step) { return benchPageBook(0, step); }, true);
}
BENCHMARK(BM_BookPageBuiltWhole)->Unit(benchmark::kMillisecond);

}  // namespace
