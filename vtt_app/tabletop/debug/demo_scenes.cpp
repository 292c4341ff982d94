/*
 * Builds small scenes from tables of tokens placed by cell. Each scene function fills a list of
 * rows, which `demoTokens` turns into token models in the same order, and wraps them in a scene
 * with the default grid. The village and the field have fixed tables and bounds; `onMap` works its
 * rows out from the size of the map picture.
 */
#include "vtt_app/tabletop/debug/demo_scenes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace app {

namespace {

// One row of a placement table, in cells and not world units. The id and name are bare pointers,
// so they must point to text that outlives the row, such as literals.
struct DemoToken {
  const char* id;
  const char* name;
  int column;
  int row;
  int size;
  std::int64_t z;
  tabletop::SceneLayer layer = tabletop::SceneLayer::token;
  std::optional<std::string> image = std::nullopt;
};

// The centre of a token of `size` cells whose top-left cell is (column, row).
tabletop::TokenModel demoToken(const DemoToken& t) {
  // Half the size moves the point from corner to centre. The ogre at (27, 8) with size 2 gets (28
  // × 70, 9 × 70) = (1960, 630).
  const double half = t.size / 2.0;
  return tabletop::TokenModel(t.id, t.name,
                              tabletop::WorldPoint((t.column + half) * DemoScenes::cell, (t.row + half) * DemoScenes::cell),
                              tabletop::TokenFields{.width = static_cast<double>(t.size),
                                                    .height = static_cast<double>(t.size),
                                                    .layer = t.layer,
                                                    .z = t.z,
                                                    .imageAssetId = t.image});
}

std::vector<tabletop::TokenModel> demoTokens(const std::vector<DemoToken>& placed) {
  std::vector<tabletop::TokenModel> tokens;
  tokens.reserve(placed.size());
  for (const DemoToken& t : placed) tokens.push_back(demoToken(t));
  return tokens;
}

}  // namespace

tabletop::SceneModel DemoScenes::village() {
  using tabletop::SceneLayer;
  // The cart shares z 0 with the fighter but lies on the map layer; the other rows take the
  // default token layer and count z upwards.
  const std::vector<DemoToken> placed{
      {"fighter", "Fighter", 16, 13, 1, 0},  {"wizard", "Wizard", 17, 13, 1, 1},   {"rogue", "Rogue", 16, 12, 1, 2},
      {"cleric", "Cleric", 17, 12, 1, 3},    {"goblin-1", "Goblin", 24, 10, 1, 4}, {"goblin-2", "Goblin", 25, 11, 1, 5},
      {"ogre", "Ogre", 27, 8, 2, 6},         {"cart", "Cart", 8, 14, 2, 0, SceneLayer::map},
  };
  return tabletop::SceneModel("demo-village", "Village", tabletop::WorldRect::fromLTRB(0, 0, 2800, 2100),
                              tabletop::GridConfiguration(), {.tokens = demoTokens(placed)});
}

tabletop::SceneModel DemoScenes::field() {
  const std::vector<DemoToken> placed{
      {"ranger", "Ranger", 4, 4, 1, 0},
      {"wolf-1", "Dire Wolf", 12, 6, 2, 1},
      {"wolf-2", "Wolf", 15, 9, 1, 2},
      {"dragon", "Young Dragon", 8, 9, 3, 3},
  };
  return tabletop::SceneModel("demo-field", "Field", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1050),
                              tabletop::GridConfiguration(), {.tokens = demoTokens(placed)});
}

tabletop::SceneModel DemoScenes::onMap(const std::string& mapId, const tabletop::MapImage& map, const std::string& name,
                                       const std::vector<std::string>& tokenImages) {
  static const char* const ids[] = {"fighter", "wizard", "rogue", "cleric", "ranger", "bard"};
  static const char* const names[] = {"Fighter", "Wizard", "Rogue", "Cleric", "Ranger", "Bard"};
  // Only whole cells count towards the middle, while the scene's bounds below keep the full
  // picture size: 4096 / 70 gives 58 columns.
  const int columns = static_cast<int>(std::floor(map.width() / cell));
  const int rows = static_cast<int>(std::floor(map.height() / cell));
  std::vector<DemoToken> placed;
  // The count must match both arrays above. Heroes fill rows of three: with 58 columns and rows
  // the block starts at (27, 28), and hero 4 lands at (27 + 1, 28 + 1) = (28, 29). The check for
  // an empty image list also keeps the modulo from dividing by zero.
  for (int i = 0; i < 6; ++i) {
    placed.push_back({.id = ids[i],
                      .name = names[i],
                      .column = columns / 2 - 2 + i % 3,
                      .row = rows / 2 - 1 + i / 3,
                      .size = 1,
                      .z = i,
                      .image = tokenImages.empty()
                                   ? std::nullopt
                                   : std::optional<std::string>(tokenImages[static_cast<std::size_t>(i) % tokenImages.size()])});
  }
  // The id depends on the map alone, so two scenes on one map share it even under different names.
  return tabletop::SceneModel(
      "map-scene-" + mapId, name,
      tabletop::WorldRect::fromLTRB(0, 0, static_cast<double>(map.width()), static_cast<double>(map.height())),
      tabletop::GridConfiguration(), {.mapAssetId = mapId, .tokens = demoTokens(placed)});
}

}  // namespace app
