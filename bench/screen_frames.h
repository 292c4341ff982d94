#pragma once
// For benchmarks of whole screens: the app's root layers (`KitTestWindow`) at the frame size, shown offscreen,
// with every animation on a clock of the benchmark's own; a frame is timed from a change to the window's repaint
// of what it changed (bench/painted_frame.h), and the motions a change starts are run a frame (16 ms) at a time,
// each frame painted and timed too. Opening and input are reported apart, each by its p50, p95 and longest frame (the
// goal: both under 16.7 ms):
//
//   BenchScreenWindow window;
//   window.open([&] { ProfileScreen::open(window.context(), container); });   // the entrance's frames
//   window.input([&] { page->nameField()->insert("a"); });                    // the key's frames
//   window.close();                                                           // untimed
//   window.report(state);
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bench_application.h"
#include "bench/bench_sign_in.h"
#include "bench/frame_size.h"
#include "bench/frame_tail.h"
#include "bench/painted_frame.h"
#include "platform/state/detached_task.h"
#include "platform/state/state.h"
#include "testing/animation_clock.h"
#include "testing/local_service.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

// The app settings of a benchmark's container, kept in a file of the benchmark's own, never the user's.
inline platform::Override benchSettingsOverride() {
  static QTemporaryDir* folder = new QTemporaryDir;
  const app::AppSettingsFile file(folder->path() + QStringLiteral("/app_settings.json"));
  return platform::override(app::appSettingsProvider,
                            [file] { return std::make_shared<app::AppSettingsNotifier>(file.read(), file); });
}

// Runs what opens a dialog or a page to its end (when it closes), its failure printed.
inline void benchDetach(QCoro::Task<> opening) {
  platform::detach(std::move(opening), "Opening a screen", [](std::string_view what, std::exception_ptr) {
    std::fprintf(stderr, "%.*s failed\n", static_cast<int>(what.size()), what.data());
  });
}

// A screen benchmark's figures: its opening's and its input's frames, each by p50, p95 and longest, the frame
// size, the measure, and the steps that drew nothing and were left out.
inline void benchReportScreenFrames(benchmark::State& state, const std::vector<double>& opening,
                                    const std::vector<double>& input, int idleSteps = 0) {
  state.counters["open_p50_ms"] = benchPercentile(opening, 0.5);
  benchReportTail(state, "open_p95_ms", opening);
  state.counters["input_p50_ms"] = benchPercentile(input, 0.5);
  benchReportTail(state, "input_p95_ms", input);
  state.counters["width"] = benchFrameSize().width();
  state.counters["whole_frames"] = benchWholeFrames() ? 1 : 0;
  state.counters["idle_steps"] = idleSteps;
}

class BenchScreenWindow {
 public:
  BenchScreenWindow() {
    _kit->stack().push(std::make_unique<app::BrindleRoute>(std::make_unique<QWidget>()));
    QCoreApplication::processEvents();
  }

  app::PageStack& stack() { return _kit->stack(); }
  QWidget& window() { return _kit->window(); }
  // The page the screens open over.
  QWidget* context() { return stack().routes().front()->page(); }
  testing_support::AnimationClock& clock() { return _clock; }

  // `change`, the events it posted and the window's repaint of what changed; its milliseconds.
  double frame(const std::function<void()>& change) {
    const int repaints = _repaints.count();
    const auto start = std::chrono::steady_clock::now();
    if (change) change();
    benchPaintFrame(window(), _image);
    const double millis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    _painted = _repaints.count() != repaints;
    return millis;
  }

  // The frame of `change` and those of the motions it started, into `into`. What the change put off to the event
  // loop's next turn (a zero timer, a motion started there) is a frame of the change's too.
  void frames(const std::function<void()>& change, std::vector<double>& into) {
    record(into, frame(change));
    pass(into);
    for (int at = 0; at < _motionFrames && motionRunning(); ++at) record(into, frame([this] { _clock.advance(16); }));
  }
  void open(const std::function<void()>& change) { frames(change, _opening); }
  void input(const std::function<void()>& change) { frames(change, _input); }
  // `keys` keystrokes at the end of `field`, a letter and a backspace in turn, each an input.
  void typeInto(QLineEdit* field, int keys) {
    field->setFocus();
    field->end(false);
    for (int key = 0; key < keys; ++key) {
      input([&] {
        if (key % 2 == 0) {
          field->insert(QStringLiteral("e"));
        } else {
          field->backspace();
        }
      });
    }
  }

  // Runs the event loop until `done` holds (at most `limitMs`); each pass that handled something is a frame,
  // drawn and timed into `into`, so the work an answer of the service brings is counted where it lands, and
  // so is each 16 ms step of a running motion.
  // Whether `done` held.
  bool until(const std::function<bool()>& done, std::vector<double>& into, int limitMs = 30000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
      if (waited.elapsed() > limitMs) return false;
      // A running motion moves on a frame at a time, as on screen.
      if (motionRunning()) {
        record(into, frame([this] { _clock.advance(16); }));
        continue;
      }
      if (!pass(into)) QThread::usleep(200);
    }
    return true;
  }
  bool openUntil(const std::function<bool()>& done, int limitMs = 30000) { return until(done, _opening, limitMs); }
  bool inputUntil(const std::function<bool()>& done, int limitMs = 30000) { return until(done, _input, limitMs); }

  // Untimed: back to the first page, every motion run out, what was closed deleted.
  void close() {
    stack().popToFirst();
    for (int at = 0; at < _motionFrames && motionRunning(); ++at) _clock.advance(16);
    settle();
  }
  // Untimed: the events waiting now handled.
  void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  const std::vector<double>& opening() const { return _opening; }
  const std::vector<double>& inputs() const { return _input; }

  void report(benchmark::State& state) const { benchReportScreenFrames(state, _opening, _input, _idle); }

 private:
  bool motionRunning() const { return _clock.isRunning(); }
  // A frame into `into`, unless the last one drew nothing and did next to no work (a motion's step that changed
  // nothing on screen, a turn of the loop with only a timer to restart): on screen that is no frame, and counted
  // it would only thin out the percentiles. Such steps are counted apart.
  void record(std::vector<double>& into, double millis) {
    if (_painted || millis >= _idleMillis) {
      into.push_back(millis);
    } else {
      ++_idle;
    }
  }
  // One turn of the event loop and the window's repaint, a frame into `into` when it handled something; whether it did.
  bool pass(std::vector<double>& into) {
    const auto start = std::chrono::steady_clock::now();
    if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) return false;
    frame({});
    record(into, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return true;
  }

  static constexpr int _motionFrames = 60;
  static constexpr double _idleMillis = 0.1;  // a motion longer than a second is a spinner: no more of it
  bool _themed = (ensureThemedBenchApplication(), true);
  testing_support::AnimationClock _clock;
  std::unique_ptr<app::KitTestWindow> _kit = std::make_unique<app::KitTestWindow>(benchFrameSize());
  QImage _image{benchFrameSize(), QImage::Format_ARGB32_Premultiplied};
  std::vector<double> _opening;
  std::vector<double> _input;
  BenchRepaintCount _repaints{window()};
  bool _painted = false;
  int _idle = 0;
};

// A screen benchmark on the local service in this process: the GM signed in (with settings of the
// benchmark's own) and a new campaign "Bench", and the window; without a container when either failed (the
// benchmark skipped with the reason).
struct BenchScreenService {
  explicit BenchScreenService(benchmark::State& state) {
    if (!local.start()) {
      state.SkipWithError("the local service did not start");
      return;
    }
    std::vector<platform::Override> overrides = benchServiceOverrides(local.url());
    overrides.push_back(benchSettingsOverride());
    container = std::make_unique<platform::ProviderContainer>(std::move(overrides));
    if (!benchSignInDev(*container, QStringLiteral("Game Master"))) {
      state.SkipWithError("the sign-in failed");
      container.reset();
      return;
    }
    campaign = benchAwait(container->read(app::campaignRepositoryProvider)->create(QStringLiteral("Bench"))).id();
  }

  // The first widget of the window of that type (and object name).
  template <class T>
  T* found(const QString& key = {}) {
    return key.isEmpty() ? window.window().findChild<T*>() : window.window().findChild<T*>(key);
  }
  // Pushes `page` as a route of its own.
  void push(QWidget* page) { window.stack().push(std::make_unique<app::BrindleRoute>(std::unique_ptr<QWidget>(page))); }

  testing_support::LocalService local;
  std::unique_ptr<platform::ProviderContainer> container;
  QString campaign;
  BenchScreenWindow window;
};
