// Table undo on a crowded scene: the diff of two snapshots after one token moved, the revert of that
// change against the scene as it is now, and a record that merges an arrow-key step, which the table does
// after every acknowledged edit. Each walks the scene's id maps once, so the cost grows with the scene.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/state/fake_clock.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/vision/wall.h"
#include "vtt_app/tabletop/history/table_history.h"

namespace {

using app::TableThings;
using app::UndoEntry;
using tabletop::TokenModel;
using tabletop::Wall;
using tabletop::WorldPoint;

// `count` tokens and as many walls, with token 0 moved `steps` cells to the right.
TableThings crowded(std::size_t count, int steps) {
  std::vector<TokenModel> tokens;
  std::vector<Wall> walls;
  tokens.reserve(count);
  walls.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = 70.0 * static_cast<double>(i % 100);
    const double y = 70.0 * static_cast<double>(i / 100);
    tokens.emplace_back("token-" + std::to_string(i), "Goblin", WorldPoint(i == 0 ? x + 70.0 * steps : x, y));
    walls.emplace_back("wall-" + std::to_string(i), WorldPoint(x, y), WorldPoint(x + 70, y));
  }
  return TableThings({.tokens = std::move(tokens), .walls = std::move(walls)});
}

void BM_UndoEntryBetween(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const TableThings before = crowded(count, 0);
  const TableThings after = crowded(count, 1);
  for (auto _ : state) benchmark::DoNotOptimize(UndoEntry::between(before, after, "Move Goblin"));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(2 * count));
}
BENCHMARK(BM_UndoEntryBetween)->Arg(1000)->Arg(10000);

void BM_UndoEntryRevert(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const TableThings after = crowded(count, 1);
  const UndoEntry entry = UndoEntry::between(crowded(count, 0), after, "Move Goblin");
  for (auto _ : state) benchmark::DoNotOptimize(entry.revert(after));
}
BENCHMARK(BM_UndoEntryRevert)->Arg(1000)->Arg(10000);

// Twenty tokens stepped together: each record joins their paths into the last entry until the bounds stop it.
void BM_TableHistoryRecordSteps(benchmark::State& state) {
  auto clock = std::make_shared<platform::FakeClock>();
  std::vector<UndoEntry> steps;
  for (int step = 0; step < 49; ++step) {
    std::vector<TokenModel> from;
    std::vector<TokenModel> to;
    app::UndoDetails details{.stepOf = std::set<std::string>{}};
    for (int i = 0; i < 20; ++i) {
      const std::string id = "token-" + std::to_string(i);
      const WorldPoint a(70.0 * step, 70.0 * i);
      const WorldPoint b(70.0 * (step + 1), 70.0 * i);
      from.emplace_back(id, "Goblin", a);
      to.emplace_back(id, "Goblin", b);
      details.stepOf->insert(id);
      details.paths[id] = {a, b};
    }
    details.at = clock->now().plusMicros(100'000LL * step);
    steps.push_back(
        UndoEntry::between(TableThings({.tokens = from}), TableThings({.tokens = to}), "Move", std::move(details)));
  }
  for (auto _ : state) {
    app::TableHistory history(clock);
    for (const UndoEntry& step : steps) history.record("s1", step);
    benchmark::DoNotOptimize(history.nextUndo("s1"));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(steps.size()));
}
BENCHMARK(BM_TableHistoryRecordSteps);

}  // namespace
