/*
 * Checks the generated scenes by their results: where the tokens lie, which ids and names they
 * carry, and that asking twice gives equal scenes. Maps are described by format and side alone
 * through MapImage::plan, and the image ids are plain strings, so `build` and the asset library
 * take no part. The three block scenes share one test driven by a table of cell ranges, while the
 * dungeon and the encounter area are tested on their own.
 */
#include "vtt_app/tabletop/debug/benchmark_scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace app {
namespace {

struct BenchBlock {
  BenchmarkScene kind;
  int first;  // the block's first column and row
  int last;
};

// The expected ranges sit around the map's middle cell. A 4096-pixel side holds 58 whole cells of
// 70, middle 29, and 23 to 34 is 12 cells from 29 - 6. A side of 8192 holds 117, middle 58, giving
// 20 cells from 48 and 30 cells from 43.
TEST(BenchmarkScenesTest, TokensFillTheMiddleBlockWithoutSharingACellTheSameEveryTime) {
  const std::vector<std::string> images{"i0", "i1", "i2"};
  for (const BenchBlock& block : {BenchBlock{BenchmarkScene::normal, 23, 34}, BenchBlock{BenchmarkScene::large, 48, 67},
                                  BenchBlock{BenchmarkScene::stress, 43, 72}}) {
    SCOPED_TRACE(BenchmarkScenes::name(block.kind));
    const int side = BenchmarkScenes::mapSize(block.kind);
    const tabletop::MapImage map = tabletop::MapImage::plan("jpg", side, side);
    const tabletop::SceneModel scene = BenchmarkScenes::scene(block.kind, map, "test-map", images);
    EXPECT_EQ(scene.id(), BenchmarkScenes::sceneId(block.kind));
    EXPECT_EQ(scene.name(), BenchmarkScenes::label(block.kind).toStdString() + " benchmark");
    EXPECT_EQ(scene.mapAssetId(), "test-map");
    // Stops the test at a wrong count, before the lookups further down rely on the tokens being
    // there.
    ASSERT_EQ(static_cast<int>(scene.tokens().size()), BenchmarkScenes::tokenCount(block.kind));
    std::set<std::pair<int, int>> covered;
    for (const tabletop::TokenModel& token : scene.tokens().values()) {
      const int s = static_cast<int>(token.width());
      // Positions are centres, so half the size is taken off to get the first cell; rounding
      // absorbs floating-point error.
      const int column = static_cast<int>(std::lround(token.position().x() / 70 - s / 2.0));
      const int row = static_cast<int>(std::lround(token.position().y() / 70 - s / 2.0));
      EXPECT_GE(column, block.first);
      EXPECT_LE(column + s - 1, block.last);
      EXPECT_GE(row, block.first);
      EXPECT_LE(row + s - 1, block.last);
      for (int dx = 0; dx < s; ++dx) {
        // Inserting a cell a second time reports false, which is how two overlapping tokens show
        // up.
        for (int dy = 0; dy < s; ++dy) EXPECT_TRUE(covered.insert({column + dx, row + dy}).second) << token.id();
      }
    }
    const tabletop::TokenModel& fourth = *scene.tokens().find("bench-3");
    EXPECT_EQ(fourth.name(), "Wolf 4");
    EXPECT_EQ(fourth.z(), 3);
    EXPECT_EQ(fourth.imageAssetId(), "i0");
    EXPECT_TRUE(scene.fog().enabled());
    // Must be an ASSERT, as the next line indexes region 11.
    ASSERT_EQ(scene.fog().regions().size(), 12u);
    EXPECT_EQ(scene.fog().regions()[11].id(), "fog-11");
    EXPECT_EQ(scene, BenchmarkScenes::scene(block.kind, map, "test-map", images)) << "the same scene again";
  }
}

TEST(BenchmarkScenesTest, TheDungeonHasItsViewersInTheDarkAndFortyGoblinsAtItsLights) {
  const tabletop::SceneModel dungeon = BenchmarkScenes::dungeon("test-map-8192", {"i0"});
  EXPECT_EQ(dungeon.id(), "benchmark-dungeon");
  EXPECT_EQ(dungeon.name(), "Dungeon benchmark");
  // Eight viewers and forty goblins.
  EXPECT_EQ(dungeon.tokens().size(), 48u);
  EXPECT_EQ(dungeon.lights()->size(), 30u);
  EXPECT_FALSE(dungeon.walls()->empty());
  EXPECT_EQ(dungeon.vision().mode(), tabletop::VisionMode::dynamic);
  EXPECT_EQ(dungeon.vision().light(), tabletop::SceneLight::dark);
  EXPECT_FALSE(dungeon.vision().exploration());
  const tabletop::TokenModel& torchBearer = *dungeon.tokens().find("viewer-0");
  EXPECT_EQ(torchBearer.name(), "Fighter 1");
  EXPECT_TRUE(torchBearer.vision().enabled());
  EXPECT_GT(torchBearer.light().bright(), 0);
  EXPECT_EQ(torchBearer.light().animation(), tabletop::LightAnimation::torch);
  const tabletop::TokenModel& dwarf = *dungeon.tokens().find("viewer-7");
  EXPECT_EQ(dwarf.name(), "Dwarf 8");
  EXPECT_GT(dwarf.vision().darkvision(), 0);
  EXPECT_EQ(dwarf.ownerIds(), std::vector<std::string>{"player"});
  EXPECT_EQ(dungeon.tokens().find("monster-39")->z(), 139);
  // Asking `scene` for the dungeon must give the same model as the direct call with the same map
  // id and images.
  EXPECT_EQ(dungeon, BenchmarkScenes::scene(BenchmarkScene::dungeon, tabletop::MapImage::plan("jpg", 8192, 8192),
                                            "test-map-8192", {"i0"}));
}

TEST(BenchmarkScenesTest, TheEncounterAreaHoldsEveryTokenCentre) {
  const tabletop::SceneModel empty("s", "Empty", tabletop::WorldRect::fromLTRB(0, 0, 700, 350), {});
  EXPECT_EQ(BenchmarkScenes::encounterArea(empty), empty.bounds());
  const tabletop::SceneModel one = empty.withToken(tabletop::TokenModel("t", "T", {105, 35}));
  EXPECT_EQ(BenchmarkScenes::encounterArea(one), tabletop::WorldRect::fromLTRB(105, 35, 105, 35));
  // Left comes from the second token and top from the first, so each edge is sought separately.
  const tabletop::SceneModel two = one.withToken(tabletop::TokenModel("u", "U", {35, 315}));
  EXPECT_EQ(BenchmarkScenes::encounterArea(two), tabletop::WorldRect::fromLTRB(35, 35, 105, 315));
}

}  // namespace
}  // namespace app
