// The book's screens at the frame size, on the local service with the GM signed in and a generated book
// of 12 chapters: the full-screen reader (opened until its pages are laid out, then a spread turned forward
// and back, every frame of the turn drawn), the book details dialog (opened, then a level picked), the cover
// page with the campaign's cover picture (opened until the picture has faded in, then the window resized),
// the handout editor page of a long handout (opened, then keystrokes in its body) and the run guide as a
// page of its own (opened, then its steps opened one after the other). Each frame is timed from the change
// to the window's repaint of what changed (bench/screen_frames.h); the goal is under 16.7 ms, p95 and
// longest, opening and input both.
#include <benchmark/benchmark.h>

#include <QTest>
#include <memory>

#include "bench/bench_picture.h"
#include "bench/screen_frames.h"
#include "testing/generated_book.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/run_guide.h"
#include "vtt_app/book/run_guide_store.h"
#include "vtt_app/book_pages/book_cover_views.h"
#include "vtt_app/book_pages/book_details_dialog.h"
#include "vtt_app/book_pages/book_reader.h"
#include "vtt_app/book_pages/book_reader_screen.h"
#include "vtt_app/book_pages/handout_page.h"
#include "vtt_app/book_pages/run_guide_view.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/richtext/brindle_rich_editor.h"

namespace {

// The service's book for the campaign: the generated one of 12 chapters.
void benchWriteBook(BenchScreenService& bench) {
  bench.local.setBook(bench.campaign, testing_support::generatedBook({.chapters = 12}));
}

void BM_BookReaderScreen(benchmark::State& state) {
  BenchScreenService bench(state);
  if (!bench.container) return;
  benchWriteBook(bench);
  for (auto _ : state) {
    bench.window.open([&] {
      benchDetach(app::BookReaderScreen::open(bench.window.context(), *bench.container, bench.campaign,
                                                   QStringLiteral("Bench")));
    });
    app::BookReader* reader = nullptr;
    if (!bench.window.openUntil([&] {
          reader = bench.found<app::BookReader>();
          return reader && reader->positionCount() > 8 && !reader->pending();
        })) {
      return state.SkipWithError("the reader did not lay the book out");
    }
    reader->turnTo(4);
    bench.window.settle();
    for (int turn = 0; turn < 6; ++turn) bench.window.input([&] { reader->step(turn % 2 == 0 ? 1 : -1); });
    bench.window.close();
  }
  bench.window.report(state);
}
BENCHMARK(BM_BookReaderScreen)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_BookDetailsDialogScreen(benchmark::State& state) {
  BenchScreenService bench(state);
  if (!bench.container) return;
  benchWriteBook(bench);
  const app::Book book = benchAwait(bench.container->read(app::bookProvider(bench.campaign).future()));
  for (auto _ : state) {
    bench.window.open([&] {
      benchDetach(app::showBookDetailsDialog(bench.window.context(), book.header(), false,
                                                  [book](app::BookHeader) -> QCoro::Task<app::Book> { co_return book; }));
    });
    auto* dialog = bench.found<app::BookDetailsDialog>();
    if (!dialog) return state.SkipWithError("the details dialog did not open");
    for (int pick = 0; pick < 10; ++pick) {
      bench.window.input([&] { dialog->pick(dialog->levelMaxSelect(), pick % 2 == 0 ? 12 : 10); });
    }
    bench.window.close();
  }
  bench.window.report(state);
}
BENCHMARK(BM_BookDetailsDialogScreen)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_BookCoverScreen(benchmark::State& state) {
  BenchScreenService bench(state);
  if (!bench.container) return;
  benchWriteBook(bench);
  bench.local.setCampaignCover(bench.campaign, benchJpeg(QSize(2400, 3200)));
  const app::Book book = benchAwait(bench.container->read(app::bookProvider(bench.campaign).future()));
  const QSize full = benchFrameSize();
  for (auto _ : state) {
    app::BookCoverBoard* cover = nullptr;
    bench.window.open([&] {
      cover = new app::BookCoverBoard(*bench.container, bench.campaign, QStringLiteral("The Sunken Abbey"), book.header());
      bench.push(cover);
    });
    if (!bench.window.openUntil([&] { return cover->picture() && !cover->picture()->isFading(); })) {
      return state.SkipWithError("the cover picture did not show");
    }
    for (int resize = 0; resize < 6; ++resize) {
      bench.window.input([&] { bench.window.window().resize(resize % 2 == 0 ? full * 0.9 : full); });
    }
    bench.window.close();
  }
  bench.window.report(state);
}
BENCHMARK(BM_BookCoverScreen)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_HandoutEditorScreen(benchmark::State& state) {
  BenchScreenService bench(state);
  if (!bench.container) return;
  benchWriteBook(bench);
  QString body;
  for (int paragraph = 0; paragraph < 40; ++paragraph) {
    body += QStringLiteral("The letter is stained and the hand is hurried; **they are in the loft** and the wheel won't "
                           "turn. Come by the ford road, not the mill lane, and bring rope. Paragraph %1.\n\n")
                .arg(paragraph);
  }
  const QString id = bench.local.addHandout(bench.campaign, QStringLiteral("The miller's letter"), body);
  platform::Subscription holding = bench.container->listen(app::handoutsProvider(bench.campaign), [](const auto&) {});
  const std::vector<app::Handout> handouts = benchAwait(bench.container->read(app::handoutsProvider(bench.campaign).future()));
  const auto handout = std::find_if(handouts.begin(), handouts.end(), [&](const app::Handout& each) { return each.id() == id; });
  if (handout == handouts.end()) return state.SkipWithError("the handout did not load");
  for (auto _ : state) {
    app::HandoutPage* page = nullptr;
    bench.window.open([&] {
      page = new app::HandoutPage(*bench.container, bench.campaign, *handout, false, {});
      bench.push(page);
    });
    app::BrindleRichEditor* editor = page->body();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    for (int key = 0; key < 20; ++key) {
      bench.window.input([&] { QTest::keyClick(editor, key % 2 == 0 ? Qt::Key_E : Qt::Key_Backspace); });
    }
    bench.window.close();
  }
  bench.window.report(state);
}
BENCHMARK(BM_HandoutEditorScreen)->Iterations(10)->Unit(benchmark::kMillisecond);

// The guide's closed flag, open, in memory.
class BenchRunGuideStore final : public app::RunGuideStore {
 public:
  QCoro::Task<bool> closed(QString) override { co_return false; }
  QCoro::Task<> setClosed(QString, bool) override { co_return; }
};

void BM_RunGuideScreen(benchmark::State& state) {
  BenchScreenService bench(state);
  if (!bench.container) return;
  benchWriteBook(bench);
  const app::Book book = benchAwait(bench.container->read(app::bookProvider(bench.campaign).future()));
  app::RunGuideController controller(bench.campaign, std::make_shared<BenchRunGuideStore>());
  bench.window.settle();
  for (auto _ : state) {
    bench.window.open([&] {
      auto* guide = new app::RunGuide(controller, {.write = [] {}, .pin = [] {}, .reveal = [] {}, .see = [] {}});
      guide->setInputs(book, table_state::RevealedBook());
      bench.push(guide);
    });
    for (int open = 0; open < 8; ++open) {
      bench.window.input([&] {
        const QString key = QStringLiteral("run-guide-step-%1").arg(open % 4 + 1);
        if (auto* row = bench.found<app::RunStepRow>(key)) row->press();
      });
    }
    bench.window.close();
  }
  bench.window.report(state);
}
BENCHMARK(BM_RunGuideScreen)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
