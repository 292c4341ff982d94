/*
 * Checks the built-in scenes: sampled tokens and bounds of the two fixed ones, and for a map scene
 * the exact cells, default name and image order. Token cells are worked back from centres, undoing
 * the placement done in DemoScenes.
 */
#include "vtt_app/tabletop/debug/demo_scenes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {
namespace {

using tabletop::SceneLayer;

// A token's top-left cell from its centre and size.
std::pair<int, int> demoCellOf(const tabletop::TokenModel& token) {
  // The cast drops any fraction, which works because tokens placed on whole cells leave none: 1925
  // / 70 - 0.5 = 27.
  return {static_cast<int>(token.position().x() / DemoScenes::cell - token.width() / 2),
          static_cast<int>(token.position().y() / DemoScenes::cell - token.height() / 2)};
}

TEST(DemoScenesTest, TheVillageAndTheFieldHoldTheirHandPlacedTokens) {
  const tabletop::SceneModel village = DemoScenes::village();
  EXPECT_EQ(village.id(), "demo-village");
  EXPECT_EQ(village.tokens().size(), 8u);
  const tabletop::TokenModel& cart = *village.tokens().find("cart");
  EXPECT_EQ(cart.layer(), SceneLayer::map);
  EXPECT_EQ(cart.z(), 0);

  const tabletop::SceneModel field = DemoScenes::field();
  EXPECT_EQ(field.id(), "demo-field");
  EXPECT_EQ(field.name(), "Field");
  EXPECT_EQ(field.bounds(), tabletop::WorldRect::fromLTRB(0, 0, 1400, 1050));
  EXPECT_EQ(field.tokens().size(), 4u);
  const tabletop::TokenModel& dragon = *field.tokens().find("dragon");
  EXPECT_EQ(dragon.name(), "Young Dragon");
  EXPECT_EQ(dragon.width(), 3);
  // (8 + 1.5) × 70 = 665 and (9 + 1.5) × 70 = 735.
  EXPECT_EQ(dragon.position(), tabletop::WorldPoint(665, 735)) << "cell (8, 9), three cells";
  EXPECT_EQ(dragon.z(), 3);
}

TEST(DemoScenesTest, AMapScenePutsSixHeroesInTheMiddleOfTheMapWithTheImagesInTurn) {
  const tabletop::MapImage map = tabletop::MapImage::plan("jpg", 4096, 4096);
  // Called without a name or images, to cover both defaults: the name "Map" and tokens with no
  // image.
  const tabletop::SceneModel bare = DemoScenes::onMap("map-1", map);
  EXPECT_EQ(bare.id(), "map-scene-map-1");
  EXPECT_EQ(bare.name(), "Map");
  EXPECT_EQ(bare.mapAssetId(), "map-1");
  EXPECT_EQ(bare.bounds(), tabletop::WorldRect::fromLTRB(0, 0, 4096, 4096));
  std::vector<std::pair<int, int>> cells;
  for (const tabletop::TokenModel& token : bare.tokens().values()) {
    cells.push_back(demoCellOf(token));
    EXPECT_EQ(token.imageAssetId(), std::nullopt) << token.id();
  }
  // ElementsAre compares the order as well, so `values` must give the heroes as they were added,
  // row by row. With 58 whole cells each way, the first column is 58 / 2 - 2 = 27 and the first
  // row 58 / 2 - 1 = 28.
  EXPECT_THAT(cells, testing::ElementsAre(std::pair(27, 28), std::pair(28, 28), std::pair(29, 28), std::pair(27, 29),
                                          std::pair(28, 29), std::pair(29, 29)));

  // Three images for six heroes make the list go round twice.
  const tabletop::SceneModel dressed = DemoScenes::onMap("map-1", map, "cave.png", {"a", "b", "c"});
  EXPECT_EQ(dressed.name(), "cave.png");
  const tabletop::TokenModel& ranger = *dressed.tokens().find("ranger");
  EXPECT_EQ(ranger.name(), "Ranger");
  EXPECT_EQ(ranger.z(), 4);
  EXPECT_EQ(ranger.imageAssetId(), "b") << "token 4 gets the second of three";
  // Hero 5 takes image 5 mod 3 = 2, the last of the list.
  EXPECT_EQ(dressed.tokens().find("bard")->imageAssetId(), "c");
}

}  // namespace
}  // namespace app
