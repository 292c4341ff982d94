/*
 * Builds whole table games and checks them from outside: what a new game holds, how the selection
 * and the selected door affect each other, when statistics are published, and what disposal and a
 * frame leave behind. State is changed through the game's observable values, the scene store and
 * the camera, then read back from the game, its world or its settings. Tests that need the scene
 * bridge call attach() first.
 */
#include "vtt_app/tabletop/game/tabletop_game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "vtt_app/tabletop/layers/tabletop_world.h"

namespace {

using tabletop::PickKind;
using tabletop::SceneLayer;
using ::testing::ElementsAre;

TEST(TabletopGameTest, ANewGameIsAGmTableOnTheVillage) {
  app::TabletopGame game;
  EXPECT_TRUE(game.gm());
  EXPECT_FALSE(game.userId());
  ASSERT_TRUE(game.scene().value());
  EXPECT_EQ(game.scene().value()->id(), "demo-village");
  EXPECT_EQ(game.scene().value()->tokens().size(), 8u);
  EXPECT_EQ(game.toolContext().picks.value(),
            (std::set<PickKind>{PickKind::tokens, PickKind::props, PickKind::drawings}));

  game.attach();
  const app::SceneBridge* bridge = game.tabletopWorld().bridge();
  ASSERT_NE(bridge, nullptr);
  // A token's component hangs under the layer its own model names, so the cart, a map-layer prop,
  // is not beside the ogre.
  EXPECT_EQ(bridge->tokenComponents().at("cart")->parent(), &game.tabletopWorld().layer(SceneLayer::map));
  EXPECT_EQ(bridge->tokenComponents().at("ogre")->parent(), &game.tabletopWorld().layer(SceneLayer::token));
}

TEST(TabletopGameTest, APlayerPicksOnlyTokensAndDrawings) {
  app::TabletopGame game({.gm = false, .userId = "u1"});
  EXPECT_EQ(game.toolContext().picks.value(), (std::set<PickKind>{PickKind::tokens, PickKind::drawings}));
  game.toolContext().selection.set(tabletop::Selection::only("fighter"));
  game.selectedDoorId.set("door-1");
  // A second, different selection, so the value really changes while the door is set.
  game.toolContext().selection.set(tabletop::Selection::only("wizard"));
  EXPECT_EQ(game.selectedDoorId.value(), "door-1") << "only the GM's selection clears the door";
}

TEST(TabletopGameTest, SelectingAnythingClearsTheSelectedDoorButClearingTheSelectionDoesNot) {
  app::TabletopGame game;
  game.selectedDoorId.set("door-1");
  game.toolContext().selection.set(tabletop::Selection::only("fighter"));
  EXPECT_FALSE(game.selectedDoorId.value());
  game.selectedDoorId.set("door-2");
  // Setting the empty selection is a change too, and it has to leave the door alone.
  game.toolContext().selection.set(tabletop::Selection::empty);
  EXPECT_EQ(game.selectedDoorId.value(), "door-2");
}

// Each frame adds a component to the overlay so that every computed statistic differs from the last.
std::vector<int> framesPublishingStats(const std::vector<double>& frames) {
  app::TabletopGame game;
  game.attach();
  std::vector<int> published;
  int frame = 0;
  platform::Subscription listening = game.stats.listen([&](const app::TabletopStats&) { published.push_back(frame); });
  for (double dt : frames) {
    // Counted before the update, so a listener called during the update records frame numbers
    // starting at 1.
    ++frame;
    game.tabletopWorld().layer(SceneLayer::overlay).insert(std::make_unique<platform::Component>());
    game.update(dt);
  }
  return published;
}

TEST(TabletopGameTest, StatisticsArePublishedEveryQuarterSecondDroppingTheOvershoot) {
  // Three steps of 0.1 reach 0.3, past the 0.25 limit, and the count starts again from zero;
  // carrying the extra 0.05 over would bring the next publication forward from frame 6.
  EXPECT_THAT(framesPublishingStats(std::vector<double>(10, 0.1)), ElementsAre(3, 6, 9));
  // One long frame publishes once, not once for each quarter second it spans.
  EXPECT_THAT(framesPublishingStats({1.0}), ElementsAre(1));
  EXPECT_THAT(framesPublishingStats({0.2, 0.2, 0.05, 0.25}), ElementsAre(2, 4));
}

TEST(TabletopGameTest, StatisticsCountEveryComponentBelowTheWorld) {
  app::TabletopGame game;
  // A single step of exactly 0.25 already publishes, so no second update is needed. The expected
  // value leaves loading at 0, so the test also demands that no held entry is still loading.
  game.update(0.25);
  // 11 layers, 11 standing components, the map, grid, fog, drawing and wall layers and 8 tokens; the tokens'
  // six arts of 256 × 256 (the goblins share one, and so do the cleric and the cart, both a "C" alike).
  EXPECT_EQ(game.stats.value(),
            (app::TabletopStats{.components = 11 + 11 + 5 + 8, .textures = 6, .bytes = 6 * 256 * 256 * 4}));
}

TEST(TabletopGameTest, DisposalUnloadsTheSceneAndTheResizeReachesTheCamera) {
  app::TabletopGame game;
  game.resize({800, 600});
  EXPECT_EQ(game.tabletopCamera().state().viewportSize(), tabletop::ScreenSize(800, 600));
  game.attach();
  EXPECT_TRUE(game.tabletopCamera().sceneBounds());
  game.dispose();
  EXPECT_EQ(game.tabletopWorld().bridge(), nullptr);
  EXPECT_FALSE(game.tabletopCamera().sceneBounds());
  EXPECT_TRUE(game.textureCache.isDisposed());
  // Unloading after disposal must not call back into the disposed world or camera.
  game.scene().unload();  // nothing listens any more
}

}  // namespace

TEST(TabletopGameTest, TheGameKeepsTheSettingsItIsGivenAndDisposesThemWithItself) {
  // The test holds its own reference, so the settings object outlives the game below and can still
  // be asked whether it was disposed.
  auto settings = std::make_shared<app::TableSettings>();
  {
    app::TabletopGame game({.settings = settings});
    EXPECT_EQ(&game.settings(), settings.get());
    EXPECT_FALSE(settings->isDisposed());
  }
  EXPECT_TRUE(settings->isDisposed());
  app::TabletopGame own;
  EXPECT_FALSE(own.settings().remembers()) << "a game made without settings keeps its own in memory";
}

TEST(TabletopGameTest, TheCameraTellsItsListenersAfterTheFrameThatMovedIt) {
  app::TabletopGame game;
  game.resize({800, 600});
  game.attach();
  int notified = 0;
  platform::Subscription listening = game.tabletopCamera().listen([&] { ++notified; });
  game.tabletopCamera().glideTo({1000, 1000});
  // The value -1 tells a frame callback that never ran from one that ran before any notification.
  int duringFrame = -1;
  game.requestRender();
  // The count is read inside the callback: 0 there and 1 afterwards puts the notification after
  // the callback but still within frame().
  game.frame(0.1, [&] { duringFrame = notified; });
  EXPECT_EQ(duringFrame, 0);
  EXPECT_EQ(notified, 1);
}
