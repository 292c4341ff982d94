// What table undo does before each edit leaves: snapshot the kinds the edit touches in the campaign state
// before and after its fold, and diff them. One wall moved on a scene of 10,000 walls reads only the walls,
// and of those only what lies between the parts both lists share.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "table_state/campaign_state.h"
#include "tabletop_core/vision/wall.h"
#include "vtt_app/scenes/table_undo/table_undo.h"

namespace {

using table_state::CampaignState;
using tabletop::Wall;
using tabletop::WorldPoint;

CampaignState walledScene(std::size_t count) {
  std::vector<Wall> walls;
  walls.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = 70.0 * static_cast<double>(i % 100);
    const double y = 70.0 * static_cast<double>(i / 100);
    walls.emplace_back("wall-" + std::to_string(i), WorldPoint(x, y), WorldPoint(x + 70, y));
  }
  return CampaignState().applyEdit("s1", tabletop::WallAdd(std::move(walls)));
}

void BM_TrackOneWallEdit(benchmark::State& state) {
  const CampaignState scene = walledScene(static_cast<std::size_t>(state.range(0)));
  const Wall moved = scene.wallsOn("s1")->at(17).copyWith({.b = WorldPoint(35, 35)});
  const tabletop::WallUpdate edit({moved});
  const app::TableUndo::Apply apply = [&edit](const CampaignState& current, const std::string& sceneId) {
    return current.applyEdit(sceneId, edit);
  };
  for (auto _ : state) {
    app::UndoEntry entry = app::TableUndo::entryOf(scene, "s1", apply, {.walls = true}, "Change walls", {});
    benchmark::DoNotOptimize(entry);
  }
}
BENCHMARK(BM_TrackOneWallEdit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Once acknowledged: the entry settled in the confirmed state, which reads only the entry's walls.
void BM_SettleOneWallEdit(benchmark::State& state) {
  const CampaignState scene = walledScene(static_cast<std::size_t>(state.range(0)));
  const Wall moved = scene.wallsOn("s1")->at(17).copyWith({.b = WorldPoint(35, 35)});
  const tabletop::WallUpdate edit({moved});
  const CampaignState confirmed = scene.applyEdit("s1", edit);
  const app::UndoEntry entry = app::TableUndo::entryOf(
      scene, "s1", [&edit](const CampaignState& current, const std::string& sceneId) { return current.applyEdit(sceneId, edit); },
      {.walls = true}, "Change walls", {});
  for (auto _ : state) {
    app::UndoEntry settled = entry.settledIn(app::TableUndo::thingsFor(confirmed, "s1", entry));
    benchmark::DoNotOptimize(settled);
  }
}
BENCHMARK(BM_SettleOneWallEdit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
