/*
 * Checks what a table game shows and lets be picked for the GM, for a player and for the GM seeing
 * as a player. Tests of scene content build an attached game with viewGame() over roofedVillage()
 * or feltVillage(); tests of stored settings construct the game directly, because the settings
 * have to be passed in. A test then changes the scene through its store, the rows through the
 * layer view or the viewer through viewingAs, and asks the same game again, so a remembered answer
 * that was not dropped shows up as a failure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "tabletop_core/drawing.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/fog/fog_layer.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/maps/map_component.h"
#include "vtt_app/tabletop/settings/table_settings_keys.h"

namespace app {
namespace {

using protocol::FogView;
using tabletop::PickKind;
using tabletop::SceneLayer;
using tabletop::TokenModel;
using tabletop::WorldPoint;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The village with a roof of 3 × 3 cells over the fighter, the player u1's hero (through its character)
// and scout (owned too), and a drawing by the well.
tabletop::SceneModel roofedVillage() {
  tabletop::SceneModel village = DemoScenes::village();
  // The drawing's id belongs to no token, which lets the selection tests tell drawings from
  // tokens.
  const tabletop::Drawing well("well", tabletop::DrawingKind::rect, {{770, 770}, {980, 910}}, 0xFFC9AA71, 6,
                               std::nullopt, tabletop::DrawingVisibility::everyone);
  return village
      .withToken(TokenModel("roof", "Roof", {1190, 910}, {.width = 3, .height = 3, .layer = SceneLayer::overhead}))
      .withToken(TokenModel("hero", "Hero", {1855, 595}, {.characterId = "c-hero"}))
      .withToken(TokenModel("scout", "Scout", {1925, 595}, {.characterId = "c-scout", .ownerIds = {"u1"}}))
      .copyWith({.drawings = tabletop::DrawingList({well})});
}

// The GM's game belongs to the user "gm", a player's to "u1". The scene is wrapped in a fresh
// store, so games built from the same model do not affect each other.
std::unique_ptr<TabletopGame> viewGame(bool gm, tabletop::SceneModel scene = roofedVillage()) {
  auto game = std::make_unique<TabletopGame>(TabletopGameOptions{
      .gm = gm, .scene = std::make_shared<SceneStore>(std::move(scene)), .userId = gm ? "gm" : "u1"});
  // Vision and token interaction each ask about ownership through their own hook, so both have to
  // name the same two characters: one decides whose eyes count, the other which tokens can be
  // moved.
  game->vision().characterOwner = [](const std::string& id) -> std::optional<std::string> {
    if (id == "c-hero" || id == "c-scout") return "u1";
    return std::nullopt;
  };
  game->tokenInteraction().owns = [](const std::string& id) { return id == "c-hero" || id == "c-scout"; };
  game->resize({1280, 720});
  game->attach();
  return game;
}

// Replaces the token through the store, so the game receives a new scene model and its remembered
// answers no longer apply. The id has to exist, as the result of find() is dereferenced unchecked.
void moveToken(TabletopGame& game, const std::string& id, WorldPoint to) {
  game.scene().update(
      [&](const tabletop::SceneModel& s) { return s.withToken(s.tokens().find(id)->copyWith({.position = to})); });
}

// One viewer and fog setting, with the three answers expected: whether darkness is drawn, which
// fog view is used and whether the fog layer is visible.
struct GuideCase {
  const char* name;
  bool gm;
  // The player the GM looks as; empty leaves the GM's own view.
  std::optional<std::string> seeingAs;
  FogShow fog;
  bool darkness;
  FogView fogView;
  bool fogLayer;
};

TEST(TabletopViewRulesTest, DarknessAndTheFogViewFollowWhoIsLooking) {
  // Fog off counts only in the GM's own view. The same setting with "u1" as the viewer gives
  // darkness, the player's fog and a visible fog layer, and on a player's table it changes
  // nothing.
  const std::vector<GuideCase> cases = {
      {"gm dimmed", true, std::nullopt, FogShow::dimmed, true, FogView::gm, true},
      {"gm as players see", true, std::nullopt, FogShow::players, true, FogView::player, true},
      {"gm with fog off", true, std::nullopt, FogShow::off, false, FogView::gm, false},
      {"gm with fog off seeing as a player", true, "u1", FogShow::off, true, FogView::player, true},
      {"gm dimmed seeing as a player", true, "u1", FogShow::dimmed, true, FogView::player, true},
      {"player, whatever the settings hold", false, std::nullopt, FogShow::off, true, FogView::player, true},
  };
  for (const GuideCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto settings = std::make_shared<TableSettings>();
    // Stored before the game is built, so the setting has to take effect while the game is
    // constructed.
    settings->set(table_keys::layersFog, QString::fromUtf8(fogShowName(c.fog).data()));
    TabletopGame game({.gm = c.gm, .userId = c.gm ? "gm" : "u1", .settings = settings});
    // Set after construction, so the fog layer has to follow the change without attach() or a
    // frame.
    if (c.seeingAs) game.vision().viewingAs.set(c.seeingAs);
    EXPECT_EQ(game.darknessShown(), c.darkness);
    EXPECT_EQ(game.shownFogView(), c.fogView);
    EXPECT_EQ(game.tabletopWorld().isLayerVisible(SceneLayer::fog), c.fogLayer);
  }
}

TEST(TabletopViewRulesTest, APlayerNeverSeesTheGuidesButSpawnAreasWhilePlacing) {
  auto settings = std::make_shared<TableSettings>();
  // The stored rows name all three guides, yet a player's game creates no layer view that could
  // apply them.
  settings->set(table_keys::layersEyes, QStringLiteral("walls,lights,spawns"));
  TabletopGame player({.gm = false, .userId = "u1", .settings = settings});
  EXPECT_EQ(player.layers(), nullptr);
  EXPECT_FALSE(player.wallsShown());
  EXPECT_FALSE(player.lightsShown());
  EXPECT_FALSE(player.spawnAreasShown());
  // Placing is the one state that opens a guide to a player.
  player.spawns().placing().set(true);
  EXPECT_TRUE(player.spawnAreasShown());

  TabletopGame gm;
  EXPECT_FALSE(gm.wallsShown());
  EXPECT_FALSE(gm.lightsShown());
  EXPECT_FALSE(gm.spawnAreasShown());
  // Placing shows the spawn areas for the GM too, while their row is still off.
  gm.spawns().placing().set(true);
  EXPECT_TRUE(gm.spawnAreasShown());
  gm.spawns().placing().set(false);
  gm.layers()->showAll();
  EXPECT_TRUE(gm.wallsShown());
  EXPECT_TRUE(gm.lightsShown());
  EXPECT_TRUE(gm.spawnAreasShown());
}

// Walks one game through successive changes to its layer view; later expectations build on the
// rows left by earlier steps.
TEST(TabletopViewRulesTest, TheGmsViewSetsTheLayersVisibilityOpacityAndMap) {
  auto game = viewGame(true);
  TabletopWorld& world = game->tabletopWorld();
  TableLayers& layers = *game->layers();
  const auto opacity = [&world](SceneLayer layer) { return world.layer(layer).opacity(); };

  layers.setOverhead(OverheadView::hidden);
  EXPECT_FALSE(world.isLayerVisible(SceneLayer::overhead));
  // Hiding works through the layer's visibility, so the roof's own opacity stays 1.0; only the
  // dimmed setting changes it.
  EXPECT_DOUBLE_EQ(game->roofOpacity(*game->scene().value()->tokens().find("roof")), 1.0);
  layers.setOverhead(OverheadView::solid);
  EXPECT_TRUE(world.isLayerVisible(SceneLayer::overhead));
  EXPECT_DOUBLE_EQ(game->roofOpacity(*game->scene().value()->tokens().find("roof")), 1.0);
  layers.setOverhead(OverheadView::dimmed);
  EXPECT_DOUBLE_EQ(game->roofOpacity(*game->scene().value()->tokens().find("roof")), 0.55);

  // Focusing on one row dims the others to 0.55 and leaves the focused one at full strength.
  layers.setFocus(LayerRow::tokens);
  EXPECT_DOUBLE_EQ(opacity(SceneLayer::token), 1.0);
  EXPECT_DOUBLE_EQ(opacity(SceneLayer::overhead), 0.55);
  EXPECT_DOUBLE_EQ(opacity(SceneLayer::drawing), 0.55);
  // The cart lies on the map layer, which is not dimmed as a whole, so it has to answer for
  // itself.
  EXPECT_TRUE(game->tokenDimmed(*game->scene().value()->tokens().find("cart")));
  EXPECT_FALSE(game->tokenDimmed(*game->scene().value()->tokens().find("roof"))) << "only map-layer tokens";
  layers.setFocus(std::nullopt);
  EXPECT_DOUBLE_EQ(opacity(SceneLayer::overhead), 1.0);
  EXPECT_FALSE(game->tokenDimmed(*game->scene().value()->tokens().find("cart")));

  for (LayerRow row : {LayerRow::tokens, LayerRow::drawings, LayerRow::grid}) layers.setShown(row, false);
  EXPECT_FALSE(world.isLayerVisible(SceneLayer::token));
  EXPECT_FALSE(world.isLayerVisible(SceneLayer::drawing));
  EXPECT_FALSE(world.isLayerVisible(SceneLayer::grid));
  // No row switches the map layer off; the map row hides the map component alone, and the props on
  // that layer are hidden one by one.
  EXPECT_TRUE(world.isLayerVisible(SceneLayer::map));

  layers.setShown(LayerRow::map, false);
  EXPECT_FALSE(world.bridge()->mapComponent()->isVisible());
  // New bounds make the bridge replace the map component, which is why the component is fetched
  // again for each expectation instead of being kept in a variable.
  game->scene().update([](const tabletop::SceneModel& s) {
    return s.copyWith({.bounds = tabletop::WorldRect::fromLTRB(0, 0, 3500, 2100)});
  });
  EXPECT_FALSE(world.bridge()->mapComponent()->isVisible()) << "a new map component starts as the view says";
  layers.setShown(LayerRow::map, true);
  EXPECT_TRUE(world.bridge()->mapComponent()->isVisible());
}

TEST(TabletopViewRulesTest, HiddenPropsAreNotDrawnNorPicked) {
  auto game = viewGame(true);
  game->layers()->setShown(LayerRow::props, false);
  EXPECT_FALSE(game->tabletopWorld().isLayerVisible(SceneLayer::overhead));
  // The cart's layer stays visible and only this answer hides it, while the roof is hidden by its
  // layer as well.
  EXPECT_TRUE(game->tokenHidden("cart"));
  EXPECT_TRUE(game->tokenHidden("roof"));
  EXPECT_FALSE(game->tokenHidden("fighter"));
  EXPECT_EQ(game->toolContext().picks.value(), (std::set<PickKind>{PickKind::tokens, PickKind::drawings}));
  // The point works out to (630, 1050). A hidden prop must not be found there either.
  EXPECT_THAT(game->toolContext().thingsAt({8.5 * 70 + 35, 14.5 * 70 + 35}), IsEmpty()) << "the cart";
}

TEST(TabletopViewRulesTest, AWorkingRowDropsTheOtherRowsFromTheSelectionAndTheHover) {
  auto game = viewGame(true);
  ToolContext& tools = game->toolContext();
  // Two props, a token and a drawing, so that each kind of pick has something to lose.
  tools.selection.set(tabletop::Selection::only("fighter").add("cart").add("well").add("roof"));
  tools.hovered.set("well");
  // Locking takes the tokens out of the picks. The fighter leaves the selection, and the remaining
  // ids keep their order.
  game->layers()->setLocked(LayerRow::tokens, true);
  EXPECT_THAT(tools.selection.value().ids(), ElementsAre("cart", "well", "roof"));
  EXPECT_EQ(tools.hovered.value(), "well");

  // Working on props leaves them as the only pick, so the drawing goes from both the selection and
  // the hover.
  game->layers()->setFocus(LayerRow::props);
  EXPECT_EQ(tools.picks.value(), std::set<PickKind>{PickKind::props});
  EXPECT_THAT(tools.selection.value().ids(), ElementsAre("cart", "roof"));
  EXPECT_FALSE(tools.hovered.value());

  tools.hovered.set("cart");
  game->layers()->setOverhead(OverheadView::solid);  // the picks stay: nothing is dropped
  // Now the props lose their pick in turn, which empties the selection and clears the hovered
  // cart.
  game->layers()->setFocus(LayerRow::drawings);
  EXPECT_THAT(tools.selection.value().ids(), IsEmpty());
  EXPECT_FALSE(tools.hovered.value());
}

// Where the hero's centre is, how far the roof is turned in degrees, and the opacity the player
// should then get.
struct RoofCase {
  const char* name;
  WorldPoint hero;
  double rotation;
  double opacity;
};

TEST(TabletopViewRulesTest, ARoofFadesOverThePlayersOwnTokensOnly) {
  // Unturned, the roof covers x 1085 … 1295 and y 805 … 1015.
  const std::vector<RoofCase> cases = {
      {"under it", {1190, 910}, 0, 0.2},
      {"on its edge, within rounding", {1295.0000000005, 910}, 0, 0.2},
      {"just past its edge", {1295.001, 910}, 0, 1.0},
      {"beside it unturned", {1190, 1055}, 0, 1.0},
      {"beside it, under the turned corner", {1190, 1055}, 45, 0.2},
      {"far away", {1855, 595}, 45, 1.0},
  };
  // The roof's centre is x 1190 and its half width 105. The second case is 105.0000000005 away,
  // within the slack of 1e-9, while the third is 105.001 away and outside.
  for (const RoofCase& c : cases) {
    SCOPED_TRACE(c.name);
    tabletop::SceneModel scene = roofedVillage();
    const TokenModel roof = scene.tokens().find("roof")->copyWith({.rotation = c.rotation});
    // Both tokens are replaced before the game is built, so the game starts from the finished
    // scene.
    scene = scene.withToken(roof).withToken(scene.tokens().find("hero")->copyWith({.position = c.hero}));
    auto player = viewGame(false, scene);
    EXPECT_DOUBLE_EQ(player->roofOpacity(roof), c.opacity);
  }

  auto player = viewGame(false);
  // A copy, not a pointer into the scene, so it stays usable through the updates and the unloading
  // below.
  const TokenModel roof = *player->scene().value()->tokens().find("roof");
  // The hero and the scout both start more than 600 units to the right of the roof.
  EXPECT_DOUBLE_EQ(player->roofOpacity(roof), 1.0);
  moveToken(*player, "fighter", {1190, 910});
  EXPECT_DOUBLE_EQ(player->roofOpacity(roof), 1.0) << "the fighter is not the player's";
  // The cart becomes the player's own and is put right under the roof, but it is still on the map
  // layer and is passed over.
  player->scene().update([](const tabletop::SceneModel& s) {
    return s.withToken(s.tokens().find("cart")->copyWith(
        {.position = WorldPoint(1190, 910), .ownerIds = std::vector<std::string>{"u1"}}));
  });
  EXPECT_DOUBLE_EQ(player->roofOpacity(roof), 1.0) << "a prop never counts, even the player's";
  // This is 40 units left of and 40 below the roof's centre, well inside 105 on both axes.
  moveToken(*player, "scout", {1150, 950});
  EXPECT_DOUBLE_EQ(player->roofOpacity(roof), 0.2) << "owned, and the answer follows the scene";

  player->scene().unload();
  EXPECT_DOUBLE_EQ(player->roofOpacity(roof), 1.0);
}

// Dynamic vision behind a wall at x = 1400: the hero (tremorsense 30 ft = 420 units) feels the goblin
// beyond it, and the ogre farther off is out of everyone's reach.
tabletop::SceneModel feltVillage() {
  // The two eyes differ only in tremorsense, so the felt goblin can be traced to the hero alone.
  const tabletop::TokenVision feeler(tabletop::TokenVisionSettings{.enabled = true, .tremorsense = 30});
  const tabletop::TokenVision seeing(tabletop::TokenVisionSettings{.enabled = true});
  tabletop::SceneModel scene = roofedVillage();
  // The goblin is 300 units from the hero, within the 420 of tremorsense, with the wall at 1400
  // between them. The scout is 1300 units away and feels nothing.
  scene = scene.withToken(scene.tokens().find("hero")->copyWith({.position = WorldPoint(1200, 600), .vision = feeler}))
              .withToken(scene.tokens().find("scout")->copyWith({.position = WorldPoint(200, 600), .vision = seeing}))
              .withToken(scene.tokens().find("goblin-1")->copyWith({.position = WorldPoint(1500, 600)}));
  return scene.copyWith({.vision = tabletop::SceneVision({.mode = tabletop::VisionMode::dynamic}),
                         .walls = tabletop::WallList({tabletop::Wall("w", {1400, 0}, {1400, 2100})})});
}

std::vector<std::string> tokenIds(const std::vector<TokenModel>& tokens) {
  std::vector<std::string> ids;
  for (const TokenModel& token : tokens) ids.push_back(token.id());
  return ids;
}

// The frame as the table's widget paints it, over pixels left by an earlier frame.
QImage paintedOver(TabletopGame& game, QRgb left) {
  QImage frame(1280, 720, QImage::Format_ARGB32_Premultiplied);
  frame.fill(left);
  // The caller has to fill the background itself when the game does not promise to paint the whole
  // frame.
  if (!game.rendersWholeFrame()) frame.fill(Qt::black);
  QPainter painter(&frame);
  painter.setRenderHint(QPainter::Antialiasing);
  game.render(painter);
  return frame;
}

TEST(TabletopViewRulesTest, WhatTheFogHidesWhollyIsNeitherDrawnNorClearedAndTheFrameIsTheSame) {
  // A short range for both eyes, and no tremorsense for the hero, so that the fog covers a large
  // part of the view and there is something to leave undrawn.
  const tabletop::TokenVision near(tabletop::TokenVisionSettings{.enabled = true, .range = 30});
  tabletop::SceneModel scene = feltVillage();
  for (const char* eye : {"scout", "hero"}) scene = scene.withToken(scene.tokens().find(eye)->copyWith({.vision = near}));
  for (const bool gm : {false, true}) {
    auto game = viewGame(gm, scene);
    // Runs a frame before the fog layer is questioned; the callback is empty because nothing needs
    // painting yet.
    game->frame(1.0 / 60, [] {});
    ASSERT_TRUE(game->rendersWholeFrame());
    FogLayer* fog = game->tabletopWorld().bridge()->fogLayer();
    ASSERT_NE(fog, nullptr);
    // An empty optional means everything below the fog may show, while a rectangle bounds the part
    // of the view that does.
    const std::optional<QRect> shown = fog->shownBelow(game->camera().transform(), QSize(1280, 720));
    if (gm) {
      EXPECT_EQ(shown, std::nullopt) << "the GM's fog is translucent: everything below shows";
    } else {
      ASSERT_TRUE(shown.has_value());
      EXPECT_FALSE(shown->isEmpty());
      EXPECT_LT(shown->width() * shown->height(), 1280 * 720 / 2) << "the eyes see a small part of the view";
    }
    // The scout already stands at the first point; the second one makes the spared area follow a
    // move.
    for (const WorldPoint scout : {WorldPoint(200, 600), WorldPoint(420, 530)}) {
      moveToken(*game, "scout", scout);
      game->frame(1.0 / 60, [] {});
      game->tabletopWorld().sparesHiddenPixels = false;
      // The two frames start from different colours, green here and magenta below. A pixel that
      // sparing left unpainted would keep its colour and make the images differ.
      const QImage whole = paintedOver(*game, 0xFF00FF00);
      game->tabletopWorld().sparesHiddenPixels = true;
      const QImage spared = paintedOver(*game, 0xFFFF00FF);
      EXPECT_TRUE(spared == whole) << (gm ? "gm" : "player") << " at " << scout.x();
    }
  }
}

// Follows one player's game through changes of selection and closed eyes, then a GM's game through
// a change of viewer, asking about the same tokens each time.
TEST(TabletopViewRulesTest, FeltAndUnseenTokensAreHiddenFromThePlayerAndTheGmSeeingAsThem) {
  auto player = viewGame(false, feltVillage());
  EXPECT_THAT(tokenIds(player->feltTokens()), ElementsAre("goblin-1"));
  EXPECT_TRUE(player->tokenHidden("goblin-1"));
  EXPECT_FALSE(player->tokenHidden("ogre")) << "a player's table hides only the felt tokens";
  EXPECT_FALSE(player->tokenHidden("hero"));

  // Selecting an own token narrows the eyes to that token, so the hero's tremorsense no longer
  // counts.
  player->toolContext().selection.set(tabletop::Selection::only("scout"));
  EXPECT_THAT(player->feltTokens(), IsEmpty()) << "the selected scout alone sees, and feels nothing";
  EXPECT_FALSE(player->tokenHidden("goblin-1"));
  player->toolContext().selection.set(tabletop::Selection::empty);
  platform::ObservableValue<std::set<std::string>> closed{{}};
  player->setClosedEyes(&closed);
  EXPECT_TRUE(player->tokenHidden("goblin-1"));
  // The set holds character ids, not token ids, hence "c-hero" rather than "hero".
  closed.set({"c-hero"});
  EXPECT_FALSE(player->tokenHidden("goblin-1")) << "the hero's eye is closed";
  // The closed set is declared after the player and is destroyed first, so the game is told to let
  // go of it here. Passing null also opens the hero's eye again.
  player->setClosedEyes(nullptr);
  EXPECT_TRUE(player->tokenHidden("goblin-1"));

  auto gm = viewGame(true, feltVillage());
  // In the GM's own view nothing is felt, although the scene holds the same eyes.
  EXPECT_THAT(gm->feltTokens(), IsEmpty());
  EXPECT_FALSE(gm->tokenHidden("goblin-1"));
  EXPECT_FALSE(gm->tokenHidden("ogre"));
  gm->vision().viewingAs.set("u1");
  EXPECT_THAT(tokenIds(gm->feltTokens()), ElementsAre("goblin-1"));
  EXPECT_TRUE(gm->tokenHidden("goblin-1"));
  // The player's own table answers false for the ogre above. Here the tokens the player cannot see
  // are hidden as well as the felt ones.
  EXPECT_TRUE(gm->tokenHidden("ogre")) << "the player would not see it";
  EXPECT_FALSE(gm->tokenHidden("hero"));
  // At x 1300 the goblin is on the hero's side of the wall, so it is seen instead of felt and
  // neither list holds it.
  moveToken(*gm, "goblin-1", {1300, 600});
  EXPECT_FALSE(gm->tokenHidden("goblin-1")) << "now in plain sight";
  // Going back to the GM's own view has to undo the hiding without any change to the scene.
  gm->vision().viewingAs.set(std::nullopt);
  EXPECT_FALSE(gm->tokenHidden("ogre"));
}

TEST(TabletopViewRulesTest, WithoutASceneTheQueriesGiveTheirEmptyAnswers) {
  auto player = viewGame(false, feltVillage());
  // The game stays attached and has already held a scene, so these answers also show that nothing
  // of the old one lingers.
  player->scene().unload();
  EXPECT_FALSE(player->visionEyes());
  EXPECT_FALSE(player->visionLighting());
  EXPECT_THAT(player->feltTokens(), IsEmpty());
  EXPECT_THAT(player->shownDoors(), IsEmpty());
  EXPECT_THAT(*player->shownLights(), IsEmpty());
  EXPECT_FALSE(player->tokenHidden("goblin-1"));
  // Darkness depends on who is looking and not on a scene, so it stays on.
  EXPECT_TRUE(player->darknessShown());
}

TEST(TabletopViewRulesTest, ShownLightsAndTheLightingFollowTheDraggedCopies) {
  tabletop::SceneModel scene = feltVillage();
  // The scene is dark with two placed lights, so the lighting has areas whose positions can be
  // checked.
  scene = scene.copyWith(
      {.lights = tabletop::LightList(
           {tabletop::PlacedLight("lamp", {300, 300}, 20, 20), tabletop::PlacedLight("torch", {600, 300}, 10, 10)}),
       .vision = tabletop::SceneVision({.mode = tabletop::VisionMode::dynamic, .light = tabletop::SceneLight::dark})});
  auto gm = viewGame(true, scene);
  // visionLighting() relies on getting this same list back to tell that nothing is being dragged.
  EXPECT_TRUE(gm->shownLights().isSameAs(gm->scene().value()->lights())) << "nothing dragged: no new list";
  // The same id as the first light, moved from (300, 300) to (350, 400).
  const tabletop::PlacedLight dragged = tabletop::PlacedLight("lamp", {350, 400}, 20, 20);
  gm->draggedLights = [&dragged] { return std::vector<tabletop::PlacedLight>{dragged}; };
  const tabletop::LightList shown = gm->shownLights();
  // The dragged copy takes the lamp's place: still two lights, in the same order.
  ASSERT_EQ(shown->size(), 2u);
  EXPECT_EQ((*shown)[0], dragged);
  EXPECT_EQ((*shown)[1].id(), "torch");
  const std::optional<SceneLighting> lighting = gm->visionLighting();
  ASSERT_TRUE(lighting);
  ASSERT_FALSE(lighting->areas.empty());
  // The lighting is worked out from the dragged copy although the scene still holds the lamp at
  // its old place.
  EXPECT_EQ(lighting->areas.front().glow.centre(), WorldPoint(350, 400));
}

TEST(TabletopViewRulesTest, SnappingAndFoldedDrawersAreRemembered) {
  auto settings = std::make_shared<TableSettings>();
  TabletopGame game({.settings = settings});
  EXPECT_TRUE(game.toolContext().snap.value()) << "no key means on";
  // Snapping and its setting follow each other in both directions: first the tool writes the key,
  // then further down the key drives the tool.
  game.toolContext().snap.set(false);
  EXPECT_EQ((*settings)[table_keys::buildSnap], QStringLiteral("false"));
  game.toolContext().snap.set(true);
  EXPECT_EQ((*settings)[table_keys::buildSnap], QStringLiteral("true"));
  settings->set(table_keys::buildSnap, QStringLiteral("false"));
  EXPECT_FALSE(game.toolContext().snap.value());
  // Snapping was off before this line, so an unknown text has to turn it on and not just leave it
  // unchanged.
  settings->set(table_keys::buildSnap, QStringLiteral("no"));
  EXPECT_TRUE(game.toolContext().snap.value()) << "only \"false\" turns it off";

  game.setDrawerFolded("erase", true);
  EXPECT_TRUE(game.drawerFolded("draw")) << "the erase tool shares the draw tool's drawer";
  EXPECT_EQ((*settings)["drawer.folded.draw"], QStringLiteral("true"));
  // Folded through one tool and unfolded through the other, because both names lead to the same
  // key.
  game.setDrawerFolded("draw", false);
  EXPECT_FALSE((*settings)["drawer.folded.draw"]) << "unfolding removes the key";

  game.setDrawerFolded("light", true);
  // An empty selection must not unfold the drawer; only a selected light does.
  game.lightSelected({});
  EXPECT_TRUE(game.drawerFolded("light"));
  game.lightSelected({"lamp"});
  EXPECT_FALSE(game.drawerFolded("light"));
  game.lightSelected({});
  EXPECT_FALSE(game.drawerFolded("light")) << "deselecting does not fold it again";
}

// Offscreen frames of the village for review (with BRINDLE_SNAPSHOT_DIR set).
void saveTableFrame(TabletopGame& game, const QString& name) {
  const QString folder = testing_support::snapshotFolder();
  // Without a folder to write to, nothing is painted and no expectation is checked here.
  if (folder.isEmpty() || !QDir().mkpath(folder)) return;
  QImage frame(1280, 720, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::black);
  {
    // The painter lives in its own block so that it has finished with the image before the image
    // is saved.
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    game.requestRender();
    game.frame(1.0 / 60, [&] { game.render(painter); });
  }
  EXPECT_TRUE(frame.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG"));
}

// The expectations between the frames hold even when no pictures are saved.
TEST(TabletopViewRulesTest, FramesOfTheVillageAsTheGmAndSeenAsAPlayer) {
  auto game = viewGame(true, feltVillage());
  saveTableFrame(*game, "table_layers_gm_default");
  game->layers()->setShown(LayerRow::grid, false);
  game->layers()->setShown(LayerRow::drawings, false);
  game->layers()->setOverhead(OverheadView::solid);
  saveTableFrame(*game, "table_layers_gm_rows_hidden");
  game->layers()->showAll();
  game->layers()->setFocus(LayerRow::props);
  // Working on props dims the tokens, so this picture has to show them faded.
  EXPECT_DOUBLE_EQ(game->tabletopWorld().layer(SceneLayer::token).opacity(), 0.55);
  saveTableFrame(*game, "table_layers_gm_working_props");
  game->layers()->setFocus(std::nullopt);
  game->vision().viewingAs.set("u1");
  // Confirms that the player's view is in force before the last picture is taken.
  EXPECT_TRUE(game->tokenHidden("ogre"));
  saveTableFrame(*game, "table_layers_gm_seeing_as_player");
}

}  // namespace
}  // namespace app
