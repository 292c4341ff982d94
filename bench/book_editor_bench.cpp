// Typing in the book editor: 1,000 keystrokes spread over five blocks (200 each, in turn) of a section of a
// 300-section book, typed into the open block's rich-text editor, with the local service in its own process
// answering the saves. Each keystroke is timed from the key to the page laid out again: the editor's text,
// the status line and the save chain's bookkeeping, all on the UI thread. Moving to the next block is the
// pause that sends the last one. Counters: p50_ms and p95_ms per keystroke (goal: p95 under 4 ms), "patches"
// (the bodies sent; goal: one per block per pause, 5) and "rows_rebuilt" (outline rows made again while
// typing; goal 0).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <vector>

#include "bench/bench_application.h"
#include "bench/bench_sign_in.h"
#include "bench/frame_tail.h"
#include "bench/local_service_process.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_repository.h"
#include "vtt_app/book_pages/book_body_saver.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/book_pages/book_page_blocks.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/ui/richtext/brindle_rich_editor.h"

namespace {

constexpr int kEditorChapters = 10;
constexpr int kEditorSectionsPerChapter = 30;
constexpr int kEditorBlocks = 5;
constexpr int kEditorKeystrokes = 1000;

void BM_BookEditorTyping(benchmark::State& state) {
  ensureThemedBenchApplication();
  LocalServiceProcess service;
  if (service.url().isEmpty()) return state.SkipWithError("the local service did not start");
  platform::ProviderContainer container(benchServiceOverrides(service.url()));
  if (!benchSignInDev(container, QStringLiteral("Game Master"))) return state.SkipWithError("the sign-in failed");
  const QString campaign = benchAwait(container.read(app::campaignRepositoryProvider)->create("Bench")).id();
  auto books = container.read(app::bookRepositoryProvider);
  QString typedIn;
  std::vector<app::BookBlock> blocks;
  for (int c = 0; c < kEditorChapters; ++c) {
    const app::BookNode chapter = benchAwait(books->addChapter(campaign, QStringLiteral("Chapter %1").arg(c + 1)));
    for (int s = 0; s < kEditorSectionsPerChapter; ++s) {
      const app::BookNode section = benchAwait(books->addSection(campaign, app::SectionKind::general, chapter.id()));
      if (c == kEditorChapters / 2 && s == 0) {
        typedIn = section.id();
        for (int b = 0; b < kEditorBlocks; ++b) {
          blocks.push_back(benchAwait(books->addBlock(campaign, section.id(), app::BlockType::text,
                                                      base::Json{{"markdown", "The hall is long and cold."}})));
        }
      }
    }
  }

  auto* page = new app::BookEditorPage(container, campaign, QStringLiteral("Bench"), typedIn);
  page->resize(1280, 860);
  page->show();
  while (!page->book()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  QCoreApplication::processEvents();

  std::vector<double> millis;
  int rowsRebuilt = 0;
  for (auto _ : state) {
    const int perBlock = kEditorKeystrokes / kEditorBlocks;
    for (const app::BookBlock& block : blocks) {
      page->selectBlock(block.id(), *page->book());
      QCoreApplication::processEvents();
      app::BookBlockTarget* target = page->nodePage()->blocks()->targetOf(block.id());
      auto* fields = target ? qobject_cast<app::BookInlineFields*>(target->content()) : nullptr;
      if (!fields) return state.SkipWithError("the block did not open");
      app::BrindleRichEditor* editor = fields->editor();
      editor->moveCursor(QTextCursor::End);
      for (int key = 0; key < perBlock; ++key) {
        const char letter = static_cast<char>('a' + key % 26);
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(editor, letter);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        rowsRebuilt += page->outline()->lastRebuiltRows();
        // Answers of saves in flight, as the event loop takes them between keys.
        QCoreApplication::processEvents();
      }
    }
    page->leaveBlock();
    benchAwait(page->flush()->wait());
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
  state.counters["patches"] = page->saver().sentBodies();
  state.counters["rows_rebuilt"] = rowsRebuilt;
  delete page;
}
BENCHMARK(BM_BookEditorTyping)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
