/*
 * Builds guides with PrepGuide::of from scenes and records held in memory, and checks which steps
 * they list, which are ticked and which comes next. The first test varies the way of discovery and
 * compares the list of steps; the second keeps dynamic vision and varies the scene, the record and
 * the flags. No widget or controller takes part.
 */
#include "vtt_app/scenes/prep_guide/prep_guide.h"

#include <gtest/gtest.h>

#include "tabletop_core/scene_model.h"

namespace app {
namespace {

using tabletop::SceneLight;
using tabletop::SceneVision;
using tabletop::VisionMode;

// The defaults give a plain scene with an unset grid, so a test names only what it varies.
tabletop::SceneModel prepScene(tabletop::SceneContents contents = {},
                               tabletop::GridConfiguration grid = tabletop::GridConfiguration()) {
  return tabletop::SceneModel("s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400), grid,
                              std::move(contents));
}

std::vector<PrepStepId> idsOf(const PrepGuide& guide) {
  std::vector<PrepStepId> ids;
  for (const PrepGuideStep& step : guide.steps()) ids.push_back(step.id);
  return ids;
}

TEST(PrepGuide, TheStepsFollowTheWayOfDiscovery) {
  using enum PrepStepId;
  const PrepRecord& none = PrepRecord::defaults();
  struct Case {
    const char* name;
    tabletop::SceneContents contents;
    PrepRecord record;
    std::optional<PrepDiscovery> discovery;
    std::vector<PrepStepId> ids;
  };
  // The last case sets record and scene against each other: the record says fog, the scene has
  // dynamic vision, and vision wins. Walls, light and start then take the place of reveal and
  // startOptional.
  const std::vector<Case> cases = {
      {"a plain new scene has no discovery yet", {}, none, std::nullopt, {map, grid, discovery, monsters, view, move}},
      {"everything once the record chose it",
       {},
       none.copyWith({.discovery = PrepDiscovery::everything}),
       PrepDiscovery::everything,
       {map, grid, discovery, startOptional, monsters, view, move}},
      {"fog on the scene",
       {.fog = tabletop::FogModel(true)},
       none,
       PrepDiscovery::fog,
       {map, grid, discovery, reveal, startOptional, monsters, view, move}},
      {"dynamic vision over the fog",
       {.fog = tabletop::FogModel(true), .vision = SceneVision({.mode = VisionMode::dynamic})},
       none.copyWith({.discovery = PrepDiscovery::fog}),
       PrepDiscovery::vision,
       {map, grid, discovery, walls, light, start, monsters, view, move}},
  };
  for (const Case& c : cases) {
    const PrepGuide guide = PrepGuide::of(true, false, false, c.record, prepScene(c.contents));
    EXPECT_EQ(guide.discovery(), c.discovery) << c.name;
    EXPECT_EQ(idsOf(guide), c.ids) << c.name;
  }
  const PrepGuide fresh = PrepGuide::of(true, false, false, none, prepScene());
  // With no discovery there is no total yet, although six steps are listed and numbered: map is 1
  // and grid is 2.
  EXPECT_EQ(fresh.count(), std::nullopt);
  EXPECT_EQ(fresh.current()->id, map);
  EXPECT_FALSE(fresh.finished());
  EXPECT_EQ(fresh.numberOf(grid), 2);
  EXPECT_EQ(prepStepInfo(grid).line, QStringLiteral("Drag a box over one square printed on the map. A bigger box over "
                                                    "several squares is more exact."));
  EXPECT_EQ(prepStepInfo(reveal).tool, QStringLiteral("fog"));
}

TEST(PrepGuide, VisionStepsTickFromTheSceneAndTheRecord) {
  // The hero has an owner and no monster id, the wolf a monster id and no owner, so each ticks a
  // different step.
  const tabletop::TokenModel hero("t1", "Hero", {100, 100}, {.ownerIds = {"dev-player"}});
  const tabletop::TokenModel wolf("t2", "Wolf", {200, 100}, {.monsterId = std::string("wolf")});
  const tabletop::SceneModel bright = prepScene(
      {.mapAssetId = std::string("a1"), .tokens = {hero}, .vision = SceneVision({.mode = VisionMode::dynamic})},
      tabletop::GridConfiguration({.cellSize = 50}));
  const PrepGuide first = PrepGuide::of(true, false, true, PrepRecord::defaults(), bright);
  EXPECT_TRUE(first.step(PrepStepId::start)->done) << "a token owned by a player";
  EXPECT_TRUE(first.step(PrepStepId::grid)->done) << "the cell size was set";
  EXPECT_FALSE(first.step(PrepStepId::light)->done);
  EXPECT_FALSE(first.step(PrepStepId::monsters)->done);
  // The current step is the first unticked one in order. Map, grid and discovery are done, so it
  // is walls, even though the later start step is ticked too.
  EXPECT_EQ(first.current()->id, PrepStepId::walls);
  // Dynamic vision lists nine steps but the total is eight, so one step is not counted.
  EXPECT_EQ(first.count(), 8);
  EXPECT_EQ(first.countDone(), 5);  // map, grid, discovery, start, move

  // A level other than bright ticks the light step by itself; bright needs the record's
  // lightConfirmed, as the next guide shows.
  const tabletop::SceneModel dim = bright.copyWith({.vision = bright.vision().copyWith({.light = SceneLight::dim})});
  EXPECT_TRUE(PrepGuide::of(true, false, true, PrepRecord::defaults(), dim).step(PrepStepId::light)->done);
  // These two flags stand for what the scene cannot tell: that bright light was meant, and that
  // the GM has looked through a player's eyes.
  const PrepRecord kept = PrepRecord::defaults().copyWith({.lightConfirmed = true, .viewedAsPlayer = true});
  // The wolf ticks monsters and the single wall ticks walls. The grid needs no flag in the record,
  // since the cell size was set.
  const tabletop::SceneModel ready =
      bright.withToken(wolf).copyWith({.walls = tabletop::WallList({tabletop::Wall("w1", {0, 0}, {100, 0})})});
  const PrepGuide done = PrepGuide::of(true, false, true, kept, ready);
  EXPECT_TRUE(done.finished());
  EXPECT_TRUE(done.step(PrepStepId::monsters)->done);
  EXPECT_EQ(done.countDone(), 8);
  EXPECT_FALSE(PrepGuide::of(true, false, false, kept, ready).finished()) << "the players are elsewhere";
  // Without players the look through their eyes is optional.
  const PrepGuide alone =
      PrepGuide::of(false, false, true, PrepRecord::defaults().copyWith({.lightConfirmed = true}), ready);
  // The record lacks viewedAsPlayer here, so the view step stays open, yet as an optional step it
  // does not keep the guide from being finished.
  EXPECT_TRUE(alone.step(PrepStepId::view)->optional);
  EXPECT_TRUE(alone.finished());
}

}  // namespace
}  // namespace app
