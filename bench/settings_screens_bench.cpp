// The screens of the settings page's area at the frame size, on the local service with the GM signed in:
// the settings page (opened, then the sections stepped through with the arrow keys, each until it is
// whole), the profile page (opened, then keystrokes in the name), the photo crop (the dialog opened on a
// 4000 × 3000 photo, then a drag of the crop, a frame per pointer move) and the connected apps page of 8
// assistants (opened, then a scope switched, until the service's answer is shown). Each frame is timed from
// the change to the window's repaint of what changed (bench/screen_frames.h); the goal is under 16.7 ms, p95
// and longest, opening and input both.
#include <benchmark/benchmark.h>

#include <QMouseEvent>
#include <QLineEdit>
#include <chrono>
#include <memory>

#include "bench/bench_picture.h"
#include "bench/screen_frames.h"
#include "vtt_app/settings_page/connected_apps_screen.h"
#include "vtt_app/settings_page/display_sections.h"
#include "vtt_app/settings_page/photo_crop.h"
#include "vtt_app/settings_page/profile_screen.h"
#include "vtt_app/settings_page/settings_screen.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/updates/latest_update.h"

namespace {

// The screen service with the app's update checks put off past the benchmark's end: the about section
// starts them (the first a few seconds on), and a benchmark asks nothing of the internet. The container is
// made again with that setting and the GM signed in on it.
struct BenchSettingsService : BenchScreenService {
  explicit BenchSettingsService(benchmark::State& state) : BenchScreenService(state) {
    if (!container) return;
    std::vector<platform::Override> overrides = benchServiceOverrides(local.url());
    overrides.push_back(benchSettingsOverride());
    overrides.push_back(
        platform::override(app::updateScheduleProvider, app::UpdateSchedule{.first = std::chrono::hours(24)}));
    container = std::make_unique<platform::ProviderContainer>(std::move(overrides));
    if (!benchSignInDev(*container, QStringLiteral("Game Master"))) {
      state.SkipWithError("the sign-in failed");
      container.reset();
    }
  }
};

void BM_SettingsPageScreen(benchmark::State& state) {
  BenchSettingsService bench(state);
  if (!bench.container) return;
  for (auto _ : state) {
    bench.window.open([&] { app::SettingsScreen::open(bench.window.context(), *bench.container, app::SettingsSection::display); });
    auto* page = bench.found<app::SettingsScreen>();
    if (!page) return state.SkipWithError("the settings page did not open");
    const int sections = static_cast<int>(page->visible().size());
    for (int step = 0; step < 2 * (sections - 1); ++step) {
      bench.window.input([&] { page->step(step < sections - 1 ? 1 : -1); });
      // The shortcut table comes a few rows a turn: each turn until it is whole is a frame of the step.
      const auto whole = [&] {
        const auto* shortcuts = qobject_cast<app::ShortcutsSection*>(page->sectionView());
        return !shortcuts || shortcuts->isBuilt();
      };
      if (!bench.window.inputUntil(whole)) return state.SkipWithError("the shortcut table was not made whole");
    }
    bench.window.close();
  }
  bench.window.report(state);
}
BENCHMARK(BM_SettingsPageScreen)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ProfileScreen(benchmark::State& state) {
  BenchScreenService bench(state);
  if (!bench.container) return;
  for (auto _ : state) {
    bench.window.open([&] { app::ProfileScreen::open(bench.window.context(), *bench.container); });
    auto* page = bench.found<app::ProfileScreen>();
    if (!page || !bench.window.openUntil([&] { return page->nameField()->isVisibleTo(page); })) {
      return state.SkipWithError("the profile did not load");
    }
    bench.window.typeInto(page->nameField(), 20);
    bench.window.close();
  }
  bench.window.report(state);
}
BENCHMARK(BM_ProfileScreen)->Iterations(10)->Unit(benchmark::kMillisecond);

void benchCropPointer(QWidget* view, QEvent::Type type, QPointF at) {
  QMouseEvent event(type, at, view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &event);
}

void BM_PhotoCropScreen(benchmark::State& state) {
  BenchScreenService bench(state);
  if (!bench.container) return;
  const QByteArray photo = benchJpeg(QSize(4000, 3000));
  for (auto _ : state) {
    bench.window.open([&] {
      benchDetach(app::showPhotoCropDialog(bench.window.context(), photo, [](QByteArray) -> QCoro::Task<> { co_return; }));
    });
    app::PhotoCropDialog* dialog = nullptr;
    if (!bench.window.openUntil([&] {
          dialog = bench.found<app::PhotoCropDialog>();
          return dialog && dialog->view();
        })) {
      return state.SkipWithError("the photo did not decode");
    }
    dialog->setZoom(2);
    QWidget* view = dialog->view();
    const QPointF centre = QRectF(view->rect()).center();
    bench.window.input([&] { benchCropPointer(view, QEvent::MouseButtonPress, centre); });
    for (int move = 1; move <= 40; ++move) {
      const double x = move <= 20 ? move * 4.0 : (40 - move) * 4.0;
      bench.window.input([&] { benchCropPointer(view, QEvent::MouseMove, centre + QPointF(x, x / 2)); });
    }
    bench.window.input([&] { benchCropPointer(view, QEvent::MouseButtonRelease, centre); });
    bench.window.close();
  }
  bench.window.report(state);
}
BENCHMARK(BM_PhotoCropScreen)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ConnectedAppsScreen(benchmark::State& state) {
  BenchScreenService bench(state);
  if (!bench.container) return;
  std::vector<QString> grants;
  for (int i = 0; i < 8; ++i) {
    grants.push_back(bench.local.addGrant(QStringLiteral("dev-game-master"), QStringLiteral("Assistant %1").arg(i),
                                          QStringLiteral("127.0.0.1"), {QStringLiteral("library"), QStringLiteral("scenes")},
                                          {bench.campaign}));
  }
  const auto scenesRow = [&] {
    return bench.found<app::BrindleToggleRow>(QStringLiteral("connectedApps.grant.") + grants.front() + QStringLiteral(".scope.book"));
  };
  for (auto _ : state) {
    bench.window.open([&] { app::ConnectedAppsScreen::open(bench.window.context(), *bench.container); });
    if (!bench.window.openUntil([&] { return scenesRow() != nullptr; })) return state.SkipWithError("the grants did not load");
    for (int toggle = 0; toggle < 6; ++toggle) {
      const bool on = !scenesRow()->value();
      bench.window.input([&] { scenesRow()->press(); });
      // The switch flips at once; the frames until the service has stored it count as well.
      const auto stored = [&] {
        for (const base::Json& grant : bench.local.grantsOf(QStringLiteral("dev-game-master"))) {
          if (grant.value("id", std::string()) != grants.front().toStdString()) continue;
          const base::Json& scopes = grant["scopes"];
          return (std::find(scopes.begin(), scopes.end(), base::Json("book")) != scopes.end()) == on;
        }
        return false;
      };
      if (!bench.window.inputUntil(stored)) {
        return state.SkipWithError("the switch was not answered");
      }
    }
    bench.window.close();
  }
  bench.window.report(state);
}
BENCHMARK(BM_ConnectedAppsScreen)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
