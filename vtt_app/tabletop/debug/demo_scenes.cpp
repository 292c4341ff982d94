#include "vtt_app/tabletop/debug/demo_scenes.h"

#include <cstdint>
#include <vector>

namespace app {

namespace {

constexpr double demoCell = 70;

struct DemoToken {
  const char* id;
  const char* name;
  int column;
  int row;
  int size;
  std::int64_t z;
  tabletop::SceneLayer layer;
};

// The centre of a token of `size` cells whose top-left cell is (column, row).
tabletop::TokenModel demoToken(const DemoToken& t) {
  const double half = t.size / 2.0;
  return tabletop::TokenModel(
      t.id, t.name, tabletop::WorldPoint((t.column + half) * demoCell, (t.row + half) * demoCell),
      tabletop::TokenFields{
          .width = static_cast<double>(t.size), .height = static_cast<double>(t.size), .layer = t.layer, .z = t.z});
}

}  // namespace

tabletop::SceneModel DemoScenes::village() {
  using tabletop::SceneLayer;
  const DemoToken placed[] = {
      {"fighter", "Fighter", 16, 13, 1, 0, SceneLayer::token}, {"wizard", "Wizard", 17, 13, 1, 1, SceneLayer::token},
      {"rogue", "Rogue", 16, 12, 1, 2, SceneLayer::token},     {"cleric", "Cleric", 17, 12, 1, 3, SceneLayer::token},
      {"goblin-1", "Goblin", 24, 10, 1, 4, SceneLayer::token}, {"goblin-2", "Goblin", 25, 11, 1, 5, SceneLayer::token},
      {"ogre", "Ogre", 27, 8, 2, 6, SceneLayer::token},        {"cart", "Cart", 8, 14, 2, 0, SceneLayer::map},
  };
  std::vector<tabletop::TokenModel> tokens;
  for (const DemoToken& t : placed) tokens.push_back(demoToken(t));
  return tabletop::SceneModel("demo-village", "Village", tabletop::WorldRect::fromLTRB(0, 0, 2800, 2100),
                              tabletop::GridConfiguration(), {.tokens = std::move(tokens)});
}

}  // namespace app
