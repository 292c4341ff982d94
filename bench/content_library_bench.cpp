// The content library is built once per list of entries (a campaign's content changing, a viewer's view) and
// looked up by id and by key on every sheet derivation. A library of 2,000 entries over every kind, with a
// campaign copy, a homebrew copy or a linked entry for some keys, and characters' copies.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_rules/sheet/content_library.h"

namespace {

using rules::ContentEntry;
using rules::ContentKind;
using rules::ContentLibrary;

constexpr int kLibraryBenchEntries = 2000;

std::vector<ContentEntry> libraryBenchEntries() {
  // Untyped kinds keep the data read out of the measurement: building indexes entries already read.
  const ContentKind kinds[] = {ContentKind::condition, ContentKind::monster};
  std::vector<ContentEntry> entries;
  entries.reserve(kLibraryBenchEntries);
  for (int i = 0; i < kLibraryBenchEntries; ++i) {
    const int key = i % 1500;  // a third of the keys have two entries
    rules::ContentSummary::Fields fields{.id = "entry-" + std::to_string(i),
                                         .kind = kinds[i % 2],
                                         .key = "key-" + std::to_string(key),
                                         .name = "Name " + std::to_string((key * 7919) % 1500)};
    if (i >= 1500 && i % 3 == 0) fields.campaignId = "campaign";
    if (i >= 1500 && i % 3 == 1) fields.ownerId = "user-1";
    if (i >= 1500 && i % 3 == 2) {
      fields.ownerId = "user-2";
      fields.referenced = true;
    }
    if (i % 100 == 99) {
      fields.characterId = "character";
      fields.key += "~copy";
    }
    entries.emplace_back(std::move(fields), base::Json::object());
  }
  return entries;
}

void BM_ContentLibraryBuild(benchmark::State& state) {
  const std::vector<ContentEntry> entries = libraryBenchEntries();
  for (auto _ : state) {
    ContentLibrary library(entries);
    benchmark::DoNotOptimize(library);
  }
}
BENCHMARK(BM_ContentLibraryBuild)->Unit(benchmark::kMicrosecond);

void BM_ContentLibraryOwnerView(benchmark::State& state) {
  const std::vector<ContentEntry> entries = libraryBenchEntries();
  for (auto _ : state) {
    ContentLibrary library(entries);
    benchmark::DoNotOptimize(library.forOwner(std::string("user-2")));
  }
}
BENCHMARK(BM_ContentLibraryOwnerView)->Unit(benchmark::kMicrosecond);

void BM_ContentLibraryLookUp(benchmark::State& state) {
  const ContentLibrary library(libraryBenchEntries());
  std::vector<std::string> ids, keys;
  for (int i = 0; i < 64; ++i) {
    ids.push_back("entry-" + std::to_string(i * 31));
    keys.push_back("key-" + std::to_string(i * 23));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(library.byId(ids[i % 64]));
    benchmark::DoNotOptimize(library.byKey(ContentKind::monster, keys[i % 64]));
    ++i;
  }
}
BENCHMARK(BM_ContentLibraryLookUp);

void BM_ContentLibraryTableRulesChange(benchmark::State& state) {
  const ContentLibrary library(libraryBenchEntries());
  const rules::TableRules rules = rules::TableRules().withRolling(rules::RollingRule::inApp);
  for (auto _ : state) benchmark::DoNotOptimize(library.withTableRules(rules));
}
BENCHMARK(BM_ContentLibraryTableRulesChange);

}  // namespace
