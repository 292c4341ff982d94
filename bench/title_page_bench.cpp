// A title page by itself at the frame size, on no service: the map backdrop, the settling panel (a heading,
// a text, three fields, the primary button and the back link) and its shadow. BM_TitlePageOpening opens the
// page (its first frame, then every frame of the panel's fade until it has settled) and types in its first
// field, a fresh page in a fresh window each repetition; each frame is timed from the change to the window's
// repaint of what it changed (bench/screen_frames.h). The goal is under 16.7 ms, p95 and
// longest, opening and input both. BM_TitleBackdropFirstPaint times the frame of a shown window's map backdrop
// at a size it has never had (a pixel narrower each repetition, as in a live resize), where the backdrop
// stands in for its drawing until that lands (p95_ms, max_ms), and the frame that takes the drawing when it
// lands (landed_p95_ms, landed_max_ms); drawn_ms is the time from the resize to the landing (p50).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QThreadPool>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/painted_frame.h"
#include "bench/screen_frames.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/theme.h"

namespace {

std::unique_ptr<QWidget> benchTitlePage(QLineEdit*& field) {
  std::vector<QWidget*> children;
  children.push_back(new app::TitleBackLink(QStringLiteral("Back")));
  children.push_back(new app::TitleHeading(QStringLiteral("Your profile"), 30, app::palette::onSurface));
  children.push_back(app::titleText(QStringLiteral("How the other players at your table see you: your name, "
                                                   "your photo and the colour of your marks."),
                                    app::appTheme().text.bodyMedium));
  for (const char* text : {"Ser Aldous", "aldous@example.com", "The Gilded Hart"}) {
    auto* line = new QLineEdit(QString::fromLatin1(text));
    children.push_back(line);
    if (!field) field = line;
  }
  children.push_back(new app::TitlePrimaryButton(QStringLiteral("Save")));
  return std::make_unique<app::TitleScreen>(std::move(children), 600);
}

void BM_TitlePageOpening(benchmark::State& state) {
  std::vector<double> opening;
  std::vector<double> input;
  for (auto _ : state) {
    // A window of its own each time, so its animation clock starts afresh with the page's fade.
    BenchScreenWindow window;
    QLineEdit* field = nullptr;
    app::TitleScreen* page = nullptr;
    opening.push_back(window.frame([&] {
      std::unique_ptr<QWidget> made = benchTitlePage(field);
      page = static_cast<app::TitleScreen*>(made.get());
      app::openTitlePage(window.context(), std::move(made), QStringLiteral("bench-title"));
    }));
    // The fade, a frame at a time, until the panel has settled.
    for (int step = 0; step < 40 && page->settleIn()->progress() < 1; ++step) {
      opening.push_back(window.frame([&] { window.clock().advance(16); }));
    }
    if (page->settleIn()->progress() < 1) return state.SkipWithError("the panel did not settle in");
    field->setFocus();
    field->end(false);
    for (int key = 0; key < 10; ++key) {
      input.push_back(window.frame([&] {
        if (key % 2 == 0) {
          field->insert(QStringLiteral("e"));
        } else {
          field->backspace();
        }
      }));
    }
    window.close();
  }
  benchReportScreenFrames(state, opening, input);
}
BENCHMARK(BM_TitlePageOpening)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_TitleBackdropFirstPaint(benchmark::State& state) {
  ensureThemedBenchApplication();
  QWidget window;
  auto* backdrop = new app::TitleMapBackdrop(&window);
  window.resize(benchFrameSize());
  backdrop->resize(window.size());
  window.show();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  QImage frame = benchFrameImage(benchFrameSize());
  benchPaintFrame(window, frame);
  std::vector<double> resized;
  std::vector<double> landed;
  std::vector<double> drawn;
  int step = 0;
  const auto since = [](std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    const QSize size = benchFrameSize() - QSize(++step, 0);
    const auto start = std::chrono::steady_clock::now();
    window.resize(size);
    backdrop->resize(size);
    benchPaintFrame(window, frame);
    resized.push_back(since(start));
    // Untimed: the worker's drawing, until its landing is posted.
    QThreadPool::globalInstance()->waitForDone();
    drawn.push_back(since(start));
    const auto landing = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
    benchPaintFrame(window, frame);
    landed.push_back(since(landing));
    // A repaint the window put off asks for its drawing a turn later.
    for (int turn = 0; turn < 50 && backdrop->isStandingIn(); ++turn) {
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
      benchPaintFrame(window, frame);
    }
    if (backdrop->isStandingIn()) return state.SkipWithError("the backdrop's drawing did not land");
  }
  state.counters["p50_ms"] = benchPercentile(resized, 0.5);
  benchReportTail(state, "p95_ms", resized);
  benchReportTail(state, "landed_p95_ms", landed);
  state.counters["drawn_ms"] = benchPercentile(drawn, 0.5);
}
BENCHMARK(BM_TitleBackdropFirstPaint)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
