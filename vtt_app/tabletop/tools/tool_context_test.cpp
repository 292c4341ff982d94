/*
 * Checks what the tool context answers when the picks, the layers shown, the snap flag, the grid,
 * the zoom or the scene itself change. Each test builds its own table, takes the context the game
 * owns and changes one condition at a time, asking again after each, so a changed answer points to
 * a single cause. The expected values rest on the token positions and the view size set up in the
 * fixture.
 */
#include "vtt_app/tabletop/tools/tool_context.h"

#include <gtest/gtest.h>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"

namespace app {
namespace {

// A GM table on a small square-grid scene with a token on the token layer and a prop on the map layer.
struct ContextTable {
  ContextTable()
      : game({.scene = std::make_shared<SceneStore>(
                  tabletop::SceneModel("s1", "Cellar", tabletop::WorldRect::fromLTRB(0, 0, 700, 700), {})
                      .withToken(tabletop::TokenModel("goblin", "Goblin", {105, 105}))
                      .withToken(tabletop::TokenModel("cart", "Cart", {175, 105}, {.layer = tabletop::SceneLayer::map})))}) {
    game.resize({800, 600});
  }

  ToolContext& context() { return game.toolContext(); }

  TabletopGame game;
};

TEST(ToolContextTest, ThingsInABoxFollowThePicksAndTheLayersShown) {
  ContextTable t;
  ToolContext& context = t.context();
  const auto ids = [&] {
    std::vector<std::string> found;
    for (const tabletop::SceneHit& hit : context.thingsIn({0, 0}, {300, 300})) found.push_back(tabletop::hitId(hit));
    return found;
  };
  // Both lie inside the 300 by 300 box, and the default picks include tokens and props, so this is
  // the full answer that the narrower ones below are compared with.
  EXPECT_EQ(ids(), (std::vector<std::string>{"goblin", "cart"}));
  context.picks.set({tabletop::PickKind::tokens});
  EXPECT_EQ(ids(), std::vector<std::string>{"goblin"});
  context.picks.set({tabletop::PickKind::tokens, tabletop::PickKind::props});
  // Tokens are still among the picks here, so the goblin can only drop out because its layer is
  // hidden.
  t.game.tabletopWorld().setLayerVisible(tabletop::SceneLayer::token, false);
  EXPECT_FALSE(context.visibleLayers().contains(tabletop::SceneLayer::token));
  EXPECT_TRUE(context.visibleLayers().contains(tabletop::SceneLayer::map));
  EXPECT_EQ(ids(), std::vector<std::string>{"cart"});

  // The snap flag is still on and Alt is not held, so the last answer below is false only because
  // the scene is gone.
  t.game.scene().set(std::nullopt);
  EXPECT_TRUE(context.thingsIn({0, 0}, {300, 300}).empty());
  EXPECT_TRUE(context.thingsAt({105, 105}).empty());
  EXPECT_FALSE(context.snapsNow(false));
}

TEST(ToolContextTest, SnappingNeedsTheFlagNoAltAndAGrid) {
  ContextTable t;
  ToolContext& context = t.context();
  EXPECT_TRUE(context.snapsNow(false));
  EXPECT_FALSE(context.snapsNow(true));
  context.snap.set(false);
  EXPECT_FALSE(context.snapsNow(false));
  context.snap.set(true);
  t.game.scene().update([](const tabletop::SceneModel& scene) {
    return scene.copyWith({.grid = tabletop::GridConfiguration({.type = tabletop::GridType::none})});
  });
  EXPECT_FALSE(context.snapsNow(false));
}

TEST(ToolContextTest, TheReadableViewLeavesOutWhatTheStatusLineCovers) {
  ContextTable t;
  ToolContext& context = t.context();
  t.game.tabletopCamera().zoomTo(2);
  const tabletop::WorldRect whole = t.game.tabletopCamera().state().visibleWorldBounds();
  EXPECT_EQ(context.readableView(), whole);
  context.statusCover = 28;
  // The cover is in screen pixels and the view in world units: at zoom 2, 28 pixels take 28 / 2 =
  // 14 units off the bottom.
  EXPECT_EQ(context.readableView(), tabletop::WorldRect::fromLTRB(whole.left(), whole.top(), whole.right(), whole.bottom() - 14));
  context.statusCover = 5000;  // more than the view: nothing left, but no inverted box
  EXPECT_EQ(context.readableView().bottom(), whole.top());
  EXPECT_EQ(&context.overlay(), &t.game.tabletopWorld().layer(tabletop::SceneLayer::overlay));
}

}  // namespace
}  // namespace app
