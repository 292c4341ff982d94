/*
 * Runs the bridge inside a whole game: a test changes the scene store, and the bridge's listener
 * brings the change to the layers and the camera. Comparing component pointers before and after
 * tells an update in place from a replacement, and counting the layers' children shows what was
 * left behind. The table shares its store with the game, so setting or updating it is the only
 * step a test needs to trigger a sync.
 */
#include "vtt_app/tabletop/bridge/scene_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vtt_app/tabletop/fog/fog_layer.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/grid/grid_layer.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/maps/placeholder_map.h"
#include "vtt_app/tabletop/maps/tiled_map.h"
#include "vtt_app/tabletop/drawing/drawing_layer.h"
#include "vtt_app/tabletop/walls/wall_layer.h"

namespace {

using tabletop::SceneLayer;
using tabletop::SceneModel;
using tabletop::TokenModel;
using tabletop::WorldRect;

// Uses the default grid, whose cells are 70. Without an asset id the bridge makes a placeholder
// map.
SceneModel sceneWith(std::string id, WorldRect bounds, std::vector<TokenModel> tokens,
                     std::optional<std::string> mapAssetId = std::nullopt) {
  return SceneModel(std::move(id), "Scene", bounds, tabletop::GridConfiguration(),
                    {.mapAssetId = std::move(mapAssetId), .tokens = std::move(tokens)});
}

// The bounds are 20 x 10 cells of 70, so the placeholder map covers them exactly. Both tokens
// start on the token layer.
SceneModel sceneA() {
  return sceneWith("a", WorldRect::fromLTRB(0, 0, 1400, 700),
                   {TokenModel("fighter", "Fighter", {35, 35}), TokenModel("ogre", "Ogre", {140, 140}, {.width = 2})});
}

// A game on `scene`, 800 × 600 and loaded.
struct BridgeTable {
  explicit BridgeTable(std::optional<SceneModel> scene)
      : store(std::make_shared<app::SceneStore>(std::move(scene))), game({.scene = store}) {
    // The size comes before attaching, just as the reference camera in the first test gets its
    // viewport before its fit.
    game.resize({800, 600});
    game.attach();
  }
  app::SceneBridge& bridge() { return *game.tabletopWorld().bridge(); }
  app::LayerComponent& layer(SceneLayer l) { return game.tabletopWorld().layer(l); }
  // Every component of the scene: everything in the layers but the standing components.
  std::size_t sceneComponents() {
    std::size_t count = 0;
    for (SceneLayer l : {SceneLayer::map, SceneLayer::grid, SceneLayer::drawing, SceneLayer::wall, SceneLayer::token,
                         SceneLayer::overhead, SceneLayer::fog}) {
      count += layer(l).children().size();
    }
    // These three stand there with or without a scene, so an unloaded table counts 0. Another
    // standing component in these layers means raising the number; the count is unsigned and would
    // wrap if fewer than 3 were found.
    return count - 3;  // the door layer, the felt marks and the own tokens over the fog
  }

  // Declared before `game` because members are built in this order and the game takes the store.
  std::shared_ptr<app::SceneStore> store;
  app::TabletopGame game;
};

TEST(SceneBridgeTest, LoadingPlacesEveryPartAndFitsTheCamera) {
  BridgeTable table(sceneA());
  app::SceneBridge& bridge = table.bridge();
  // Five parts (map, grid, fog, drawings, walls) and two tokens.
  EXPECT_EQ(table.sceneComponents(), 5u + 2u);
  EXPECT_EQ(bridge.gridLayer()->parent(), &table.layer(SceneLayer::grid));
  EXPECT_EQ(bridge.fogLayer()->parent(), &table.layer(SceneLayer::fog));
  EXPECT_EQ(bridge.drawingLayer()->parent(), &table.layer(SceneLayer::drawing));
  EXPECT_EQ(bridge.wallLayer()->parent(), &table.layer(SceneLayer::wall));
  EXPECT_THAT(bridge.tokenOrder(), ::testing::ElementsAre("fighter", "ogre"));
  EXPECT_EQ(bridge.cellSize(), 70.0);
  EXPECT_EQ(table.game.tabletopCamera().sceneBounds(), sceneA().bounds());
  // The expected view is worked out by a second camera given the same viewport and bounds, so the
  // test holds no zoom or offset numbers of its own.
  platform::GameCamera referenceView;
  app::TabletopCamera reference(referenceView);  // a camera fitted by hand
  reference.setViewportSize({800, 600});
  reference.setSceneBounds(sceneA().bounds());
  reference.fitScene();
  EXPECT_EQ(table.game.tabletopCamera().state(), reference.state());
}

TEST(SceneBridgeTest, AnotherSceneReplacesEveryComponentAndFitsButAnEditNeverFits) {
  BridgeTable table(sceneA());
  app::TabletopCamera& camera = table.game.tabletopCamera();
  // Panning first moves the view off the fitted one, so an unwanted fit after the edit would show
  // as a changed state.
  camera.panBy({100, 40});
  const tabletop::CameraState panned = camera.state();
  const app::TokenComponent* fighter = table.bridge().tokenComponents().at("fighter");
  const platform::Component* grid = table.bridge().gridLayer();

  // The id stays "a", so this goes through update() and only the fighter's component has something
  // to apply.
  table.store->update([](const SceneModel& s) {
    return s.withToken(s.tokens().find("fighter")->copyWith({.position = tabletop::WorldPoint(105, 35)}));
  });
  EXPECT_EQ(camera.state(), panned) << "an edit of the shown scene never fits";
  EXPECT_EQ(table.bridge().tokenComponents().at("fighter"), fighter) << "the same component, updated";
  EXPECT_EQ(fighter->token().position(), tabletop::WorldPoint(105, 35));
  EXPECT_EQ(table.bridge().gridLayer(), grid);

  // Scene b uses the token id "fighter" again, so a component left over from scene a would show up
  // as a second child of the token layer.
  const SceneModel b =
      sceneWith("b", WorldRect::fromLTRB(0, 0, 700, 700), {TokenModel("fighter", "Fighter", {35, 35})});
  table.store->set(b);
  EXPECT_NE(camera.state(), panned);
  EXPECT_EQ(camera.sceneBounds(), b.bounds());
  EXPECT_EQ(table.sceneComponents(), 5u + 1u) << "nothing of scene a is left";
  EXPECT_EQ(table.layer(SceneLayer::token).children().size(), 1u);
  EXPECT_EQ(table.bridge().tokenComponents().at("fighter")->token(), b.tokens().values().front());
}

TEST(SceneBridgeTest, UnloadingEmptiesTheLayersAndClearsTheSceneBounds) {
  BridgeTable table(sceneA());
  // An empty store makes sync() unload without loading anything after it.
  table.store->unload();
  EXPECT_EQ(table.sceneComponents(), 0u);
  EXPECT_FALSE(table.game.tabletopCamera().sceneBounds());
  EXPECT_EQ(table.bridge().mapComponent(), nullptr);
  EXPECT_TRUE(table.bridge().tokenComponents().empty());
  // The same scene loads again because unloading also forgot which scene was shown.
  table.store->set(sceneA());
  EXPECT_EQ(table.sceneComponents(), 5u + 2u);
}

TEST(SceneBridgeTest, TokensMoveBetweenLayersAsTheSameComponentAndRefreshOnANewCellSize) {
  BridgeTable table(sceneA());
  app::TokenComponent* ogre = table.bridge().tokenComponents().at("ogre");
  // Only the ogre's layer changes, so its component is expected under a new parent at the same
  // address.
  table.store->update([](const SceneModel& s) {
    return s.withToken(s.tokens().find("ogre")->copyWith({.layer = SceneLayer::overhead}));
  });
  EXPECT_EQ(table.bridge().tokenComponents().at("ogre"), ogre);
  EXPECT_EQ(ogre->parent(), &table.layer(SceneLayer::overhead));

  // The tokens themselves stay equal here; they are applied again only because the cell size went
  // from 70 to 100. The drawings need the new grid as well, though their list is the same.
  table.store->update([](const SceneModel& s) {
    return s.copyWith({.grid = tabletop::GridConfiguration(tabletop::GridSettings{.cellSize = 100})});
  });
  EXPECT_EQ(table.bridge().tokenComponents().at("fighter")->cellSize(), 100);
  EXPECT_EQ(ogre->cellSize(), 100);
  EXPECT_EQ(table.bridge().gridLayer()->grid().cellSize(), 100);
  EXPECT_EQ(table.bridge().drawingLayer()->grid().cellSize(), 100);

  table.store->update([](const SceneModel& s) { return s.withoutToken("fighter"); });
  EXPECT_THAT(table.bridge().tokenOrder(), ::testing::ElementsAre("ogre"));
  // The fighter is gone and the ogre is on the overhead layer, which leaves this one empty.
  EXPECT_TRUE(table.layer(SceneLayer::token).children().empty());
}

TEST(SceneBridgeTest, DrawingsAndWallsRefreshByIdentityEvenWhenEqual) {
  BridgeTable table(sceneA());
  const SceneModel shown = *table.store->value();
  // Only a token changes, but the lists are new (equal) objects.
  const SceneModel next = shown.withoutToken("ogre").copyWith(
      {.drawings = tabletop::DrawingList(*shown.drawings()), .walls = tabletop::WallList(*shown.walls())});
  // Comparing lists by value would find them equal and keep the old objects, and the two identity
  // checks below would fail.
  table.store->set(next);
  EXPECT_TRUE(table.bridge().drawingLayer()->drawings().isSameAs(next.drawings()));
  EXPECT_TRUE(table.bridge().wallLayer()->walls().isSameAs(next.walls()));
}

TEST(SceneBridgeTest, TheSeenMapViewChangesATiledMapInPlace) {
  tabletop::SeenMapView seen = tabletop::SeenMapView("p", true, 1);
  // Starts with an empty store, so the tiled map comes from a load that happens after attaching.
  BridgeTable table(std::nullopt);
  table.store->set(sceneWith("m", WorldRect::fromLTRB(0, 0, 1000, 1000), {}, "map-1"));
  auto* tiled = dynamic_cast<app::TiledMap*>(table.bridge().mapComponent());
  ASSERT_NE(tiled, nullptr);
  EXPECT_FALSE(tiled->sceneId()) << "the GM records no seen tiles";
  // Bounds and asset are unchanged, so the existing map only gets a new view and the pointer taken
  // above stays valid.
  table.store->update([&](const SceneModel& s) { return s.copyWith({.mapView = seen}); });
  EXPECT_EQ(table.bridge().mapComponent(), tiled);
  EXPECT_EQ(tiled->view(), seen);

  // Another asset needs another map. `tiled` must not be used from here on, and the single child
  // checked below shows that the old map left its layer.
  table.store->update([](const SceneModel& s) { return s.copyWith({.mapAssetId = "map-2"}); });
  auto* other = dynamic_cast<app::TiledMap*>(table.bridge().mapComponent());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->mapAssetId(), "map-2");
  EXPECT_EQ(table.layer(SceneLayer::map).children().size(), 1u);
}

TEST(SceneBridgeTest, APlaceholderMapSizesTheGridByItsOwnCells) {
  // The bounds start at (10, 20) to show that rounding to whole cells changes the size but keeps
  // the corner.
  BridgeTable table(sceneWith("p", WorldRect::fromLTRB(10, 20, 1010, 520), {}));
  auto* placeholder = dynamic_cast<app::PlaceholderMap*>(table.bridge().mapComponent());
  ASSERT_NE(placeholder, nullptr);
  // 1000 / 70 = 14.3 → 14 cells, 500 / 70 = 7.1 → 7 cells.
  EXPECT_EQ(placeholder->rect(), WorldRect::fromLTWH(10, 20, 980, 490));
  EXPECT_EQ(table.bridge().gridLayer()->rect(), placeholder->rect());
  // Tries both ends of the rounding. A width of 10 is less than half a cell and still gives one
  // cell of 70; a height of 100000 would be about 1429 cells but ends at 70000, which is 1000
  // cells.
  table.store->update(
      [](const SceneModel& s) { return s.copyWith({.bounds = WorldRect::fromLTRB(0, 0, 10, 100000)}); });
  EXPECT_EQ(table.bridge().gridLayer()->rect(), WorldRect::fromLTWH(0, 0, 70, 70000));
  // The camera keeps the scene's own bounds and not the placeholder's rounded rectangle.
  EXPECT_EQ(table.game.tabletopCamera().sceneBounds(), WorldRect::fromLTRB(0, 0, 10, 100000));

  // A view of seen tiles means nothing to a placeholder, so the update has to pass over it.
  table.store->update([](const SceneModel& s) { return s.copyWith({.mapView = tabletop::SeenMapView("p", true, 1)}); });
  EXPECT_NE(dynamic_cast<app::PlaceholderMap*>(table.bridge().mapComponent()), nullptr);
}

TEST(SceneBridgeTest, FogAndExploredAreasFollowTheScene) {
  BridgeTable table(sceneA());
  // The same pointer is used through both updates, so the fog layer must be changed in place.
  app::FogLayer* fog = table.bridge().fogLayer();
  // The default vision does not explore, which makes the change below a real one.
  EXPECT_FALSE(fog->explores());
  table.store->update([](const SceneModel& s) {
    return s.copyWith(
        {.vision = tabletop::SceneVision().copyWith({.mode = tabletop::VisionMode::dynamic, .exploration = true})});
  });
  EXPECT_TRUE(fog->explores()) << "the explored map is equal but the flag changed";
  table.store->update([](const SceneModel& s) { return s.copyWith({.fog = tabletop::FogModel(true)}); });
  EXPECT_EQ(fog->fog(), table.store->value()->fog());
}

TEST(SceneBridgeTest, ADisposedBridgeIgnoresTheStore) {
  BridgeTable table(sceneA());
  table.bridge().dispose();
  // The second call finds the bridge detached and returns at once.
  table.bridge().dispose();
  EXPECT_EQ(table.sceneComponents(), 0u);
  // The subscription is cancelled, so a scene with a new id, which would otherwise be loaded,
  // leaves the layers empty.
  table.store->set(sceneWith("b", WorldRect::fromLTRB(0, 0, 70, 70), {}));
  EXPECT_EQ(table.sceneComponents(), 0u);
}

}  // namespace
