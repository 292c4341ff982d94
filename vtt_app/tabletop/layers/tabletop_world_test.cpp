/*
 * Renders a small scene through a whole TabletopGame and checks the world's layers by the pixels
 * and the component tree. The layer components exist from construction, while the scene's own
 * components come with the bridge that attaching the game creates. Tests that look at pixels
 * therefore set the size, attach and place the camera before they render or hit-test.
 */
#include "vtt_app/tabletop/layers/tabletop_world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/maps/placeholder_map.h"

namespace {

using tabletop::SceneLayer;

// Two tokens on the token layer, the second half over the first, on a placeholder map.
tabletop::SceneModel overlappingTokens() {
  // Named alike, so both show the same art.
  std::vector<tabletop::TokenModel> tokens{tabletop::TokenModel("low", "Twin", {105, 105}, {.z = 0}),
                                           tabletop::TokenModel("high", "Twin", {140, 105}, {.z = 1})};
  return tabletop::SceneModel("s", "Two", tabletop::WorldRect::fromLTRB(0, 0, 280, 210), tabletop::GridConfiguration(),
                              {.tokens = std::move(tokens)});
}

// World units are screen pixels: the scene fills the 280 × 210 view.
void showAtZoomOne(app::TabletopGame& game) {
  // The camera centre is half the view size, so at zoom 1 a world point and its pixel have the
  // same numbers.
  game.resize({280, 210});
  game.attach();
  game.tabletopCamera().zoomTo(1);
  game.tabletopCamera().centerOn({140, 105});
}

QImage renderOf(app::TabletopGame& game) {
  QImage image(280, 210, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter painter(&image);
  game.render(painter);
  return image;
}

TEST(TabletopWorldTest, EveryLayerHasOneComponentInDrawingOrderBeforeAndAfterLoading) {
  app::TabletopGame game;
  for (SceneLayer layer : tabletop::allSceneLayers) {
    EXPECT_EQ(game.tabletopWorld().layer(layer).layer(), layer);
    EXPECT_EQ(game.tabletopWorld().layer(layer).priority(), tabletop::drawingPriority(layer));
  }
  // Attaching moves the components built with the world into its tree. They stay the same objects,
  // so references taken earlier hold.
  game.attach();
  const auto& children = game.tabletopWorld().children();
  ASSERT_EQ(children.size(), tabletop::allSceneLayers.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(children[i].get(), &game.tabletopWorld().layer(tabletop::allSceneLayers[i]));
  }
  const auto& overlay = game.tabletopWorld().layer(SceneLayer::overlay).children();
  std::vector<int> priorities;
  for (const auto& c : overlay) priorities.push_back(c->priority());
  // Six standing components, sorted by priority. No tool has added a preview yet.
  EXPECT_THAT(priorities, ::testing::ElementsAre(-2, -2, -1, 0, 0, 5));
}

TEST(TabletopWorldTest, AFadedLayerIsCompositedAsOnePicture) {
  app::TabletopGame game({.scene = std::make_shared<app::SceneStore>(overlappingTokens())});
  showAtZoomOne(game);
  app::LayerComponent& tokens = game.tabletopWorld().layer(SceneLayer::token);
  const QColor map = renderOf(game).pixelColor(20, 20);

  // Blended one by one, the two tokens would cover the overlap by 1 - 0.45 × 0.45, about 0.80. As
  // one picture the overlap gets 0.55, the same as the lower token alone. Pixel 85 lies on the
  // lower token only, pixel 122 on both.
  tokens.setOpacity(0.55);
  const QImage faded = renderOf(game);
  const QColor lowOnly = faded.pixelColor(85, 105);
  const QColor both = faded.pixelColor(122, 105);
  EXPECT_NE(lowOnly, map) << "the token is drawn";
  EXPECT_EQ(both, lowOnly) << "the lower token does not show through the upper one";
  EXPECT_EQ(tokens.offscreenPasses(), 1);

  tokens.setOpacity(1);
  const QImage opaque = renderOf(game);
  EXPECT_EQ(tokens.offscreenPasses(), 1) << "no off-screen picture at opacity 1";
  EXPECT_NE(opaque.pixelColor(85, 105), lowOnly) << "the map shows through the faded token only";
}

// A still view is not cleared under the placeholder map, which lays the picture it kept: the frame comes out
// the same over whatever the last frame left, black around the map included.
TEST(TabletopWorldTest, AStillViewComesOutTheSameWhereTheMapLaysWhatItKept) {
  app::TabletopGame game({.scene = std::make_shared<app::SceneStore>(overlappingTokens())});
  showAtZoomOne(game);
  // The scene shrinks to about 204 × 153 pixels, which leaves a border of some 38 pixels at the
  // sides and 28 above and below. Pixel (2, 2) lies in it.
  game.tabletopCamera().zoomTo(0.73);
  const QImage cleared = renderOf(game);
  QImage stale(cleared.size(), QImage::Format_ARGB32_Premultiplied);
  // Magenta stands in for an old frame: a pixel neither cleared nor drawn over would keep it and
  // fail the comparison.
  stale.fill(Qt::magenta);
  {
    QPainter painter(&stale);
    game.render(painter);
  }
  const auto* map = dynamic_cast<app::PlaceholderMap*>(game.tabletopWorld().bridge()->mapComponent());
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->laidKept());
  EXPECT_EQ(stale, cleared);
  EXPECT_EQ(stale.pixelColor(2, 2), QColor(Qt::black)) << "outside the map";
}

TEST(TabletopWorldTest, AHiddenLayerDrawsNothingAndIsNotHit) {
  app::TabletopGame game({.scene = std::make_shared<app::SceneStore>(overlappingTokens())});
  showAtZoomOne(game);
  const QColor map = renderOf(game).pixelColor(20, 20);
  // The point lies in the overlap, so both tokens are hit.
  EXPECT_EQ(game.componentsAt({122, 105}).size(), 2u);
  game.tabletopWorld().setLayerVisible(SceneLayer::token, false);
  EXPECT_FALSE(game.tabletopWorld().isLayerVisible(SceneLayer::token));
  EXPECT_EQ(renderOf(game).pixelColor(122, 105), map);
  EXPECT_TRUE(game.componentsAt({122, 105}).empty());
}

TEST(TabletopWorldTest, AGameDisposedBeforeItsWorldLoadedHasNoBridgeToDispose) {
  app::TabletopGame game;
  EXPECT_EQ(game.tabletopWorld().bridge(), nullptr);
  // Without a bridge, disposing it returns early. The layers are still there because the world
  // owns them from construction, but nothing has filled them.
  game.dispose();
  EXPECT_EQ(game.tabletopWorld().bridge(), nullptr);
  EXPECT_TRUE(game.tabletopWorld().layer(SceneLayer::token).children().empty());
}

}  // namespace
