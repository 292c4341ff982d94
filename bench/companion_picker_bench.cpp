// The companion picker filters the library's monsters on every keystroke. One keystroke here is the search
// text changing between "wo" and "w" (about half the rows match either), measured until the list has been
// filtered, resized and painted once offscreen; over the sample library's monsters (argument 0) and over
// 2,000. Reports the median and the 95th percentile of one keystroke.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/json.h"
#include "bench/bench_application.h"
#include "bench/bench_entries.h"
#include "bench/frame_tail.h"
#include "bench/painted_frame.h"
#include "testing/sample_content.h"
#include "vtt_app/characters/sheet/companion_picker.h"

namespace {

// The monsters of the local service's library.
std::vector<rules::ContentEntry> pickerSampleMonsters() {
  std::vector<rules::ContentEntry> entries;
  for (const base::Json& entry : testing_support::sampleContent()) {
    if (entry.value("kind", std::string()) == "MONSTER") entries.push_back(rules::ContentEntry::fromJson(entry));
  }
  return entries;
}

std::vector<rules::ContentEntry> pickerBenchMonsters(int count) {
  if (count == 0) return pickerSampleMonsters();
  return benchMonsterEntries(count, {"Wolf", "Dire Wolf", "Brown Bear", "Hawk", "Owl", "Giant Spider", "Worg", "Boar"},
                             [](int) { return base::Json{{"type", "beast"}, {"challengeRating", "1/4"}, {"hitPoints", 11}}; });
}

void BM_CompanionPickerKeystroke(benchmark::State& state) {
  ensureBenchApplication();
  std::vector<rules::ContentEntry> entries = pickerBenchMonsters(static_cast<int>(state.range(0)));
  const std::size_t monsters = entries.size();
  app::characters::CompanionPicker picker(std::move(entries),
                                          {.reason = [](const rules::ContentEntry& entry) -> std::optional<QString> {
                                             if (entry.name().starts_with("Hawk")) return QStringLiteral("No flying forms");
                                             return std::nullopt;
                                           }},
                                          {});
  picker.resize(480, 520);
  picker.show();
  QCoreApplication::processEvents();
  QImage frame(picker.size(), QImage::Format_ARGB32_Premultiplied);
  bool longer = false;
  std::vector<double> millis;
  for (auto _ : state) {
    longer = !longer;
    const auto start = std::chrono::steady_clock::now();
    picker.setSearch(longer ? QStringLiteral("wo") : QStringLiteral("w"));
    benchPaintFrame(picker, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(picker.shown().size());
  }
  state.counters["monsters"] = static_cast<double>(monsters);
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}
BENCHMARK(BM_CompanionPickerKeystroke)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
