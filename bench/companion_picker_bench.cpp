// The companion picker filters the library's monsters on every keystroke. One keystroke here is the search
// text changing between "wo" and "w" (about half the rows match either), measured until the list has been
// filtered, resized and painted once offscreen; over the sample library's few monsters and over 2,000.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <string>
#include <vector>

#include "base/json.h"
#include "bench/bench_application.h"
#include "vtt_app/characters/sheet/companion_picker.h"

namespace {

std::vector<rules::ContentEntry> pickerBenchMonsters(int count) {
  static const char* const names[] = {"Wolf", "Dire Wolf", "Brown Bear", "Hawk", "Owl", "Giant Spider", "Worg", "Boar"};
  std::vector<rules::ContentEntry> entries;
  for (int i = 0; i < count; ++i) {
    const std::string id = "m" + std::to_string(i);
    entries.push_back(rules::ContentEntry::fromJson(
        base::Json{{"id", id},
                   {"source", i % 3 == 0 ? "CUSTOM" : "SRD_5_2"},
                   {"kind", "MONSTER"},
                   {"key", id},
                   {"name", std::string(names[i % 8]) + " " + std::to_string(i)},
                   {"data", {{"type", "beast"}, {"challengeRating", "1/4"}, {"hitPoints", 11}}}}));
  }
  return entries;
}

void BM_CompanionPickerKeystroke(benchmark::State& state) {
  ensureBenchApplication();
  app::characters::CompanionPicker picker(pickerBenchMonsters(static_cast<int>(state.range(0))),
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
  for (auto _ : state) {
    longer = !longer;
    picker.setSearch(longer ? QStringLiteral("wo") : QStringLiteral("w"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    picker.render(&frame);
    benchmark::DoNotOptimize(picker.shown().size());
  }
}
BENCHMARK(BM_CompanionPickerKeystroke)->Arg(3)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
