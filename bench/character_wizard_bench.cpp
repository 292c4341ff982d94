// The builder derives the sheet, the steps and the gaps again on every change. One keystroke in a field of
// the about step (argument 0: the name, which the builder keeps; 1: "Faith", which goes into the build),
// with the level-20 multiclass sample (Isolde Marrow) open in a 1920 × 1080 builder against the local service
// in its own process: the time runs until the builder has derived again, updated its page in place and
// painted the whole builder once offscreen. Reports the median and the 95th percentile; the goal is p95
// under one frame (16.7 ms). Beside BM_DeriveSheetLevel20Multiclass (sheet_derive_bench.cpp), the derivation
// alone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "bench/bench_application.h"
#include "bench/bench_sample_character.h"
#include "bench/frame_size.h"
#include "bench/frame_tail.h"
#include "platform/state/state.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/characters/wizard/wizard_screen.h"
#include "vtt_app/content/content_providers.h"

namespace {

void BM_WizardKeystrokeLevel20Multiclass(benchmark::State& state) {
  ensureBenchApplication();
  BenchSampleSession sample;
  if (!sample.open(state, QStringLiteral("Isolde Marrow"))) return;
  platform::ProviderContainer& container = *sample.container;
  const std::optional<app::characters::Character>& isolde = sample.character;
  app::characters::CharacterWizardScreen wizard(container, app::characters::CharacterHome::inRoster(),
                                                {.character = isolde, .step = rules::BuildStep::about});
  wizard.resize(benchFrameSize());
  wizard.show();
  const bool named = state.range(0) == 0;
  QLineEdit* field = nullptr;
  if (!benchSpinUntil([&] {
        if (named) {
          field = wizard.findChild<QLineEdit*>(QStringLiteral("character-name"));
        } else if (auto* faith = wizard.findChild<QWidget*>(QStringLiteral("about-Faith"))) {
          field = faith->findChild<QLineEdit*>();
        }
        return wizard.frame() && field;
      })) {
    state.SkipWithError("the builder did not settle");
    return;
  }
  QCoreApplication::processEvents();
  QImage frame(wizard.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> millis;
  std::vector<double> updateMillis;  // derived, rebuilt and laid out, before the paint
  int step = 0;
  for (auto _ : state) {
    const QString typed = QStringLiteral("Isolde Marrow") + QString(QChar(u'a' + step++ % 26));
    const auto start = std::chrono::steady_clock::now();
    field->selectAll();
    field->insert(typed);  // as typed: the about fields hear only edits
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto updated = std::chrono::steady_clock::now();
    wizard.render(&frame);
    const auto painted = std::chrono::steady_clock::now();
    millis.push_back(std::chrono::duration<double, std::milli>(painted - start).count());
    updateMillis.push_back(std::chrono::duration<double, std::milli>(updated - start).count());
    const QString stored = named ? wizard.name() : QString::fromStdString(wizard.build().about().fields().faith);
    if (stored != typed) {
      state.SkipWithError("the keystroke did not reach the builder");
      return;
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
  state.counters["update_p50_ms"] = benchPercentile(updateMillis, 0.5);
  benchReportTail(state, "update_p95_ms", updateMillis);
}
BENCHMARK(BM_WizardKeystrokeLevel20Multiclass)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
