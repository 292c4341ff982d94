// A scope's entry list: read from a list answer of 5,000 summaries of every kind into the sorted list (each
// fetch of a campaign's or the homebrew's list), and one save patched into it (every write the controller
// makes). Goals: the answer under 30 ms, the patch under 2 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_repository.h"

namespace {

constexpr int kListBenchSummaries = 5000;

base::Json listBenchAnswer() {
  const char* const kinds[] = {"CLASS", "SUBCLASS", "SPECIES", "BACKGROUND", "FEAT",
                               "SPELL", "ITEM",     "CONDITION", "MONSTER"};
  base::Json answer = base::Json::array();
  for (int i = 0; i < kListBenchSummaries; ++i) {
    // Names in scattered order and case, a fifth of them reference content.
    const int scattered = (i * 7919) % kListBenchSummaries;
    base::Json summary = {{"id", "entry-" + std::to_string(i)}};
    if (i % 3 == 0) summary["campaignId"] = "campaign";
    if (i % 3 == 1) {
      summary["ownerId"] = "user-1";
      summary["ownerName"] = "Gail";
    }
    summary["source"] = i % 5 == 0 ? "SRD_5_2" : "CUSTOM";
    summary["kind"] = kinds[i % 9];
    summary["key"] = "key-" + std::to_string(scattered);
    summary["name"] = std::string(i % 2 ? "Entry " : "entry ") + std::to_string(scattered);
    summary["authorId"] = "user-1";
    summary["updatedAt"] = "2026-03-01T10:00:00Z";
    answer.push_back(std::move(summary));
  }
  return answer;
}

void BM_ContentListAnswer(benchmark::State& state) {
  const base::Json answer = listBenchAnswer();
  for (auto _ : state) {
    app::ContentController::List list = app::ContentRepository::readSummaries(answer);
    app::ContentController::sortSummaries(list);
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_ContentListAnswer)->Unit(benchmark::kMillisecond);

void BM_ContentListSavePatch(benchmark::State& state) {
  app::ContentController::List list = app::ContentRepository::readSummaries(listBenchAnswer());
  app::ContentController::sortSummaries(list);
  rules::ContentSummary::Fields fields = list[kListBenchSummaries / 2].fields();
  fields.name = "Renamed entry";
  const rules::ContentSummary saved(std::move(fields));
  for (auto _ : state) {
    app::ContentController::List next = app::ContentController::withEntry(list, saved);
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(BM_ContentListSavePatch)->Unit(benchmark::kMicrosecond);

}  // namespace
