// The book editor's outline handed a reloaded book: a generated book of 30 chapters and 300 sections (ten
// under each chapter, every third of them with two sub-sections, area keys, pins and level-ups among them),
// after one section's rename and after one block's body change, from `setBook` to the outline laid out and
// what changed repainted by the shown view (bench/painted_frame.h) in a 300 × 900 view, the editor's outline
// pane. Rows are kept by node id, so a rename repaints one row and a body change none. Goal: p95 under one frame (16.7 ms) each.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QScrollArea>
#include <chrono>
#include <functional>
#include <vector>

#include "bench/bench_application.h"
#include "bench/frame_tail.h"
#include "bench/painted_frame.h"
#include "vtt_app/book_pages/book_outline.h"

namespace {

using Book = app::Book;

Book benchOutlineBook(int renamed, int bodyStep) {
  std::vector<app::BookNode> nodes;
  std::vector<app::BookBlock> blocks;
  std::vector<app::AreaPin> pins;
  int sections = 0;
  for (int c = 0; c < 30; ++c) {
    const QString chapter = QStringLiteral("c%1").arg(c);
    app::BookNodeFields fields{.id = chapter, .isChapter = true, .anchor = chapter, .title = QStringLiteral("Chapter %1").arg(c + 1), .sortOrder = c};
    if (c % 4 == 3) fields.levelUp = app::LevelUp(1 + c % 2);
    nodes.emplace_back(fields);
    for (int s = 0; s < 10 && sections < 300; ++s) {
      const QString id = QStringLiteral("s%1").arg(sections);
      const bool nested = s % 3 == 2 && sections > 0;
      const QString parent = nested ? QStringLiteral("s%1").arg(sections - 1) : chapter;
      app::BookNodeFields section{.id = id, .parentId = parent, .anchor = id,
                                  .title = QStringLiteral("Room %1").arg(sections + 1), .sortOrder = s};
      if (sections % 5 == 0) {
        section.sectionKind = app::SectionKind::area;
        section.areaKey = QStringLiteral("B%1").arg(sections);
        pins.emplace_back(QStringLiteral("p%1").arg(sections), id, QStringLiteral("hall"), *section.areaKey, 10, 20);
      }
      if (sections == 150) section.title = QStringLiteral("Renamed room %1").arg(renamed);
      nodes.emplace_back(section);
      blocks.emplace_back(QStringLiteral("b%1").arg(sections), id, app::BlockType::text,
                          base::Json{{"markdown", sections == 150 ? "Body " + std::to_string(bodyStep) : std::string("Body")}}, 0);
      ++sections;
    }
  }
  return Book(true, app::BookHeader(), std::move(nodes), std::move(blocks), std::move(pins));
}

// Times each iteration's `setBook` of `next(step)`, the layout and one offscreen paint; `rows` is the number of
// rows each rebuild must repaint (the benchmark is skipped otherwise).
void timeOutlineRebuild(benchmark::State& state, const std::function<Book(int)>& next, int rows) {
  ensureThemedBenchApplication();
  QScrollArea view;
  view.setWidgetResizable(true);
  view.setFrameShape(QFrame::NoFrame);
  auto* outline = new app::BookOutline({.onSelect = [](const app::BookNode&) {},
                                        .onAction = [](const app::BookNode&, app::OutlineAction) {},
                                        .onDrop = [](const app::BookNode&, const app::BookNode&) {},
                                        .onAddChapter = [] {}});
  outline->setBook(next(0), QStringLiteral("s150"));
  view.setWidget(outline);
  view.resize(300, 900);
  view.show();
  QCoreApplication::processEvents();
  QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> millis;
  int step = 1;
  for (auto _ : state) {
    const Book book = next(step++);
    const auto start = std::chrono::steady_clock::now();
    outline->setBook(book, QStringLiteral("s150"));
    benchPaintFrame(view, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (outline->lastRebuiltRows() != rows) {
      state.SkipWithError("the rebuild touched other rows");
      return;
    }
    QCoreApplication::processEvents();
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}

void BM_BookOutlineAfterRename(benchmark::State& state) {
  timeOutlineRebuild(state, [](int step) { return benchOutlineBook(step, 0); }, 1);
}
BENCHMARK(BM_BookOutlineAfterRename)->Unit(benchmark::kMillisecond);

void BM_BookOutlineAfterBodyChange(benchmark::State& state) {
  timeOutlineRebuild(state, [](int step) { return benchOutlineBook(0, step); }, 0);
}
BENCHMARK(BM_BookOutlineAfterBodyChange)->Unit(benchmark::kMillisecond);

}  // namespace
