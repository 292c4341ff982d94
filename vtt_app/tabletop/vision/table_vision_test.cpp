#include "vtt_app/tabletop/vision/table_vision.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabletop_core/fog_model.h"
#include "tabletop_core/vision/placed_light.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

using tabletop::SceneLayer;
using tabletop::SceneLight;
using tabletop::TokenModel;
using tabletop::Wall;
using tabletop::WorldPoint;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Default grid: 70 world units per 5 ft cell, so 1 ft is 14 world units.
const tabletop::TokenVision seeing(tabletop::TokenVisionSettings{.enabled = true});

TokenModel visionToken(const std::string& id, WorldPoint at, tabletop::TokenFields fields = {}) {
  return TokenModel(id, id, at, std::move(fields));
}

tabletop::SceneModel visionScene(std::vector<TokenModel> tokens, std::vector<Wall> walls = {},
                                 SceneLight light = SceneLight::bright, std::vector<tabletop::PlacedLight> lights = {},
                                 tabletop::VisionMode mode = tabletop::VisionMode::dynamic) {
  return tabletop::SceneModel("s", "Scene", tabletop::WorldRect::fromLTWH(0, 0, 1000, 1000),
                              tabletop::GridConfiguration(),
                              {.lights = tabletop::LightList(std::move(lights)),
                               .tokens = std::move(tokens),
                               .vision = tabletop::SceneVision({.mode = mode, .light = light}),
                               .walls = tabletop::WallList(std::move(walls))});
}

std::vector<std::string> eyeIds(const std::vector<VisionEye>& eyes) {
  std::vector<std::string> ids;
  for (const VisionEye& eye : eyes) ids.push_back(eye.tokenId);
  return ids;
}

std::vector<std::string> wallIds(const std::vector<Wall>& walls) {
  std::vector<std::string> ids;
  for (const Wall& wall : walls) ids.push_back(wall.id());
  return ids;
}

TEST(TableVision, ManualVisionHasNoEyesAndDoorsFollowTheFog) {
  const std::vector<Wall> doors = {Wall("d1", {100, 0}, {100, 70}, {.door = tabletop::DoorType::door}),
                                   Wall("d2", {800, 0}, {800, 70}, {.door = tabletop::DoorType::door}),
                                   Wall("plain", {0, 500}, {70, 500})};
  const tabletop::SceneModel manual =
      visionScene({visionToken("hero", {50, 50}, {.ownerIds = {"u1"}, .vision = seeing})}, doors, SceneLight::dark, {},
                  tabletop::VisionMode::manual);
  TableVision player(false, "u1");
  EXPECT_EQ(player.eyes(manual), std::nullopt);
  EXPECT_EQ(player.lighting(manual), std::nullopt);
  EXPECT_THAT(player.eyeCharacters(manual), IsEmpty());
  EXPECT_THAT(wallIds(player.doors(manual)), ElementsAre("d1", "d2"));

  const tabletop::FogModel fog(true,
                               {tabletop::FogRegion("f", tabletop::FogOperation::reveal,
                                                    tabletop::FogRect(tabletop::WorldRect::fromLTWH(0, 0, 200, 200)))});
  const tabletop::SceneModel fogged = manual.copyWith({.fog = fog});
  EXPECT_THAT(wallIds(player.doors(fogged)), ElementsAre("d1"));
  TableVision gm(true, "gm");
  gm.viewingAs.set("u1");
  EXPECT_THAT(gm.hiddenTokens(fogged), IsEmpty());
}

TEST(TableVision, AnEyeWithoutRangeSeesPastTheFarthestCornerByOneCell) {
  TableVision gm(true, "gm");
  const auto eyes = gm.eyes(visionScene({visionToken("hero", {0, 0}, {.ownerIds = {"u1"}, .vision = seeing})}));
  ASSERT_TRUE(eyes);
  ASSERT_THAT(eyeIds(*eyes), ElementsAre("hero"));
  ASSERT_TRUE(eyes->front().polygon);
  EXPECT_NEAR(eyes->front().polygon->radius(), 1484.21, 0.005);
  EXPECT_EQ(eyes->front().range, std::nullopt);
  EXPECT_TRUE(eyes->front().sees({990, 990}));
  EXPECT_FALSE(eyes->front().test) << "nothing to test in a bright scene without darkness";
}

TEST(TableVision, RecomputesOnlyWhatAMoveChanged) {
  const tabletop::TokenVision near(tabletop::TokenVisionSettings{.enabled = true, .range = 30});
  const std::vector<Wall> walls = {Wall("w", {500, 0}, {500, 1000})};
  const tabletop::SceneModel scene = visionScene(
      {visionToken("a", {100, 100}, {.ownerIds = {"u1"}, .vision = near}),
       visionToken("b", {800, 800}, {.ownerIds = {"u2"}, .vision = near})},
      walls, SceneLight::dark,
      {tabletop::PlacedLight("lamp", {200, 200}, 20, 20), tabletop::PlacedLight("torch", {700, 700}, 20, 20)});
  TableVision gm(true, "gm");
  const auto first = gm.eyes(scene);
  gm.lighting(scene);
  EXPECT_EQ(gm.polygonsComputed(), 2);
  EXPECT_EQ(gm.lightsComputed(), 2);
  // The range is 30 ft: the polygon's radius is 420 world units and the ranged outline stays inside it.
  EXPECT_DOUBLE_EQ(*first->front().range, 420);
  EXPECT_LE(first->front().rangedPath.boundingRect().width(), 840.001);

  // Nothing changed: nothing swept.
  gm.eyes(scene);
  gm.lighting(scene);
  EXPECT_EQ(gm.polygonsComputed(), 2);
  EXPECT_EQ(gm.lightsComputed(), 2);

  // One eye moved: only it is swept again; the lights keep their areas.
  const tabletop::SceneModel moved =
      scene.withToken(visionToken("a", {120, 100}, {.ownerIds = {"u1"}, .vision = near}));
  gm.eyes(moved);
  gm.lighting(moved);
  EXPECT_EQ(gm.polygonsComputed(), 3);
  EXPECT_EQ(gm.lightsComputed(), 2);

  // Magical darkness changes paths but reuses the polygons; the lights are cut again.
  const tabletop::SceneModel dark = moved.copyWith(
      {.lights = tabletop::LightList({tabletop::PlacedLight("lamp", {200, 200}, 20, 20),
                                      tabletop::PlacedLight("torch", {700, 700}, 20, 20),
                                      tabletop::PlacedLight("gloom", {300, 100}, 5, 0, {.darkness = true})})});
  const auto shrouded = gm.eyes(dark);
  gm.lighting(dark);
  EXPECT_EQ(gm.polygonsComputed(), 3);
  EXPECT_EQ(gm.lightsComputed(), 4);
  EXPECT_FALSE(shrouded->front().plain);
  EXPECT_TRUE(shrouded->front().test);
  EXPECT_FALSE(shrouded->front().path.contains(QPointF(380, 100))) << "behind the darkness";
  EXPECT_TRUE(shrouded->front().path.contains(QPointF(120, 200)));

  // A drag preview moves the eye before the move is committed.
  gm.poseOf = [](const TokenModel& token) {
    return token.id() == "b" ? token.copyWith({.position = WorldPoint(810, 800)}) : token;
  };
  EXPECT_EQ(gm.eyes(dark)->back().position, WorldPoint(810, 800));
  EXPECT_EQ(gm.polygonsComputed(), 4);
}

TEST(TableVision, APlayerSeesThroughOpenOrSelectedOwnEyes) {
  const tabletop::SceneModel scene =
      visionScene({visionToken("a", {100, 100}, {.characterId = "ca", .vision = seeing}),
                   visionToken("b", {300, 100}, {.characterId = "cb", .vision = seeing}),
                   visionToken("own", {400, 100}, {.ownerIds = {"u1"}, .vision = seeing}),
                   visionToken("c", {500, 100}, {.ownerIds = {"u2"}, .vision = seeing})});
  const tabletop::CharacterOwner owners = [](const std::string& id) -> std::optional<std::string> {
    return id == "ca" || id == "cb" ? std::optional<std::string>("u1") : std::nullopt;
  };
  TableVision player(false, "u1");
  player.characterOwner = owners;
  std::set<std::string> closed;
  std::set<std::string> selected;
  player.closedEyesOf = [&closed] { return closed; };
  player.focusOf = [&selected] { return selected; };
  EXPECT_THAT(eyeIds(*player.eyes(scene)), ElementsAre("a", "b", "own"));
  EXPECT_THAT(player.eyeCharacters(scene), UnorderedElementsAre("ca", "cb"));
  closed = {"ca"};
  EXPECT_THAT(eyeIds(*player.eyes(scene)), ElementsAre("b", "own")) << "a token without a key is always kept";
  closed = {"ca", "cb"};
  EXPECT_THAT(eyeIds(*player.eyes(scene)), ElementsAre("a", "b", "own")) << "closing every eye closes none";
  selected = {"a"};
  EXPECT_THAT(eyeIds(*player.eyes(scene)), ElementsAre("a")) << "a selected eye counts even when closed";
  selected = {"c"};
  EXPECT_THAT(eyeIds(*player.eyes(scene)), ElementsAre("a", "b", "own")) << "selecting a token that is no eye";

  // The GM sees through every party token at once, and as a player through that player's, ignoring both.
  TableVision gm(true, "gm");
  gm.characterOwner = owners;
  EXPECT_THAT(eyeIds(*gm.eyes(scene)), ElementsAre("a", "b", "own", "c"));
  gm.viewingAs.set("u2");
  EXPECT_THAT(eyeIds(*gm.eyes(scene)), ElementsAre("c"));
}

TEST(TableVision, EyeKeysComeFromGivenMonstersCompanionsAndOwnCharacters) {
  const tabletop::SceneModel scene = visionScene(
      {visionToken("wolf", {100, 100},
                   {.ownerIds = {"u1"}, .vision = seeing, .companion = tabletop::TokenCompanion("hero", "pet")}),
       visionToken("imp", {200, 100}, {.ownerIds = {"u1"}, .monsterId = "imp", .vision = seeing}),
       visionToken("hero", {300, 100}, {.characterId = "c-hero", .vision = seeing}),
       visionToken(
           "sleeper", {400, 100},
           {.characterId = "c-hero", .conditions = {tabletop::TokenCondition("unconscious")}, .vision = seeing})});
  TableVision player(false, "u1");
  player.characterOwner = [](const std::string& id) -> std::optional<std::string> {
    return id == "c-hero" ? std::optional<std::string>("u1") : std::nullopt;
  };
  EXPECT_THAT(player.eyeCharacters(scene), UnorderedElementsAre("pet", "imp", "c-hero"));
  EXPECT_THAT(eyeIds(*player.eyes(scene)), ElementsAre("wolf", "imp", "hero")) << "the unconscious have no eye";
  player.closedEyesOf = [] { return std::set<std::string>{"pet", "c-hero"}; };
  EXPECT_THAT(eyeIds(*player.eyes(scene)), ElementsAre("imp"));
}

TEST(TableVision, BlindnessAndDarknessLeaveOnlyThePierce) {
  const tabletop::TokenVision senses(tabletop::TokenVisionSettings{.enabled = true, .blindsight = 10, .truesight = 60});
  const tabletop::SceneModel scene =
      visionScene({visionToken("hero", {500, 500}, {.ownerIds = {"u1"}, .vision = senses})}, {}, SceneLight::bright,
                  {tabletop::PlacedLight("gloom", {500, 500}, 20, 0, {.darkness = true})});
  TableVision gm(true, "gm");
  // Inside the darkness: truesight (60 ft) pierces it.
  VisionEye inside = gm.eyes(scene)->front();
  EXPECT_DOUBLE_EQ(inside.pierce, 840);
  EXPECT_TRUE(inside.path.contains(QPointF(500 + 800, 500)) == false);
  EXPECT_TRUE(inside.path.contains(QPointF(500, 500 + 300)));

  // Blinded, only blindsight (10 ft = 140) is left.
  const tabletop::SceneModel blind = scene.withToken(visionToken(
      "hero", {500, 500}, {.ownerIds = {"u1"}, .conditions = {tabletop::TokenCondition("blinded")}, .vision = senses}));
  VisionEye blinded = gm.eyes(blind)->front();
  EXPECT_TRUE(blinded.blinded);
  EXPECT_DOUBLE_EQ(blinded.pierce, 140);
  EXPECT_TRUE(blinded.path.contains(QPointF(500, 600)));
  EXPECT_FALSE(blinded.path.contains(QPointF(500, 700)));
  EXPECT_DOUBLE_EQ(blinded.darkSight, 840);
}

TEST(TableVision, DenseViewsAreWalkedAndOnlyEyesNeitherWayAnswersSeeNothing) {
  // A range of 0 from a stored token, and a view with more wall ends than a sweep can number, answered
  // by the walk inside the walls' triangulation and by nothing far beyond it.
  const tabletop::TokenVision blindEye(tabletop::TokenVisionSettings{.enabled = true, .range = 0});
  std::vector<Wall> dense;
  for (int i = 0; i < 33000; ++i) {
    const double x = 10 + (i % 180) * 5;
    const double y = 10 + (i / 180) * 5;
    dense.push_back(Wall("w" + std::to_string(i), {x, y}, {x + 2, y + 2}));
  }
  TableVision gm(true, "gm");
  const tabletop::SceneModel zero =
      visionScene({visionToken("mole", {500, 500}, {.ownerIds = {"u1"}, .vision = blindEye})});
  const auto zeroEyes = gm.eyes(zero);
  ASSERT_EQ(zeroEyes->size(), 1u);
  EXPECT_FALSE(zeroEyes->front().polygon);
  EXPECT_FALSE(zeroEyes->front().sees({500, 501}));
  EXPECT_TRUE(zeroEyes->front().rangedPath.isEmpty());

  const tabletop::SceneModel crowded = visionScene(
      {visionToken("hero", {501, 500.5}, {.ownerIds = {"u1"}, .vision = seeing}),
       visionToken("far", {1e6, 500}, {.ownerIds = {"u1"}, .vision = seeing})},
      dense, SceneLight::dark, {tabletop::PlacedLight("lamp", {501, 500.5}, 40, 0)});
  const auto crowdedEyes = gm.eyes(crowded);
  ASSERT_EQ(crowdedEyes->size(), 2u);
  ASSERT_TRUE(crowdedEyes->at(0).polygon);
  EXPECT_TRUE(crowdedEyes->at(0).polygon->contains({501, 500.5}));
  EXPECT_FALSE(crowdedEyes->at(0).polygon->contains({560, 500}));  // behind the walls round it
  EXPECT_FALSE(crowdedEyes->at(1).polygon);
  EXPECT_FALSE(gm.lighting(crowded)->areas.front().path.isEmpty());
  EXPECT_FALSE(AppLog::shared()
                   .tail()
                   .filter("Vision skipped in scene s: the walls' triangulation does not hold this view, and ")
                   .isEmpty());
}

TEST(TableVision, LightsFillTheirCircleOrConeAndBrightScenesListOnlyDarkness) {
  const std::vector<tabletop::PlacedLight> lights = {
      tabletop::PlacedLight("round", {200, 200}, 5, 5),
      tabletop::PlacedLight("cone", {600, 600}, 5, 5, {.angle = 90, .rotation = 90}),
      tabletop::PlacedLight("gloom", {900, 100}, 5, 0, {.darkness = true})};
  TableVision gm(true, "gm");
  const auto lit = gm.lighting(visionScene({}, {}, SceneLight::dim, lights));
  ASSERT_TRUE(lit);
  ASSERT_EQ(lit->areas.size(), 2u);
  EXPECT_EQ(lit->light, SceneLight::dim);
  EXPECT_EQ(lit->shrouds.size(), 1u);
  const QPainterPath& round = lit->areas[0].path;
  for (const QPointF p : {QPointF(330, 200), QPointF(70, 200), QPointF(200, 330), QPointF(200, 70)}) {
    EXPECT_TRUE(round.contains(p)) << p.x() << "," << p.y();
  }
  EXPECT_FALSE(round.contains(QPointF(345, 200)));
  // Facing 90° is toward +y, down the screen.
  const QPainterPath& cone = lit->areas[1].path;
  EXPECT_TRUE(cone.contains(QPointF(600, 700)));
  EXPECT_FALSE(cone.contains(QPointF(600, 500)));
  EXPECT_FALSE(cone.contains(QPointF(700, 600)));

  const auto bright = gm.lighting(visionScene({}, {}, SceneLight::bright, lights));
  EXPECT_THAT(bright->areas, IsEmpty());
  ASSERT_EQ(bright->shrouds.size(), 1u);
  EXPECT_EQ(bright->shrouds.front().id(), "gloom");
}

TEST(TableVision, SecretDoorsShowOnceOpenAndPlayersSeeOnlyDoorsInSight) {
  const Wall secret("secret", {400, 0}, {400, 70}, {.door = tabletop::DoorType::secret});
  const Wall door("door", {300, 200}, {300, 270}, {.door = tabletop::DoorType::door});
  const Wall far("far", {900, 900}, {900, 970}, {.door = tabletop::DoorType::door});
  const Wall screen("screen", {800, 0}, {800, 1000});
  const tabletop::SceneModel scene = visionScene(
      {visionToken("hero", {100, 30}, {.ownerIds = {"u1"}, .vision = seeing})}, {secret, door, far, screen});
  TableVision gm(true, "gm");
  EXPECT_THAT(wallIds(gm.doors(scene)), ElementsAre("secret", "door", "far"));
  TableVision player(false, "u1");
  EXPECT_THAT(wallIds(player.doors(scene)), ElementsAre("door"));
  gm.viewingAs.set("u1");
  EXPECT_THAT(wallIds(gm.doors(scene)), ElementsAre("door"));

  const tabletop::SceneModel opened = scene.copyWith(
      {.walls = tabletop::WallList({secret.copyWith({.doorState = tabletop::DoorState::open}), door, far, screen})});
  EXPECT_THAT(wallIds(player.doors(opened)), ElementsAre("secret", "door"));
}

TEST(TableVision, TokensInTremorsenseThatNoEyeSeesAreFelt) {
  const tabletop::TokenVision feeler(tabletop::TokenVisionSettings{.enabled = true, .tremorsense = 30});
  const std::vector<Wall> walls = {Wall("w", {200, 0}, {200, 1000})};
  const tabletop::SceneModel scene = visionScene(
      {visionToken("mole", {100, 500}, {.ownerIds = {"u1"}, .vision = feeler}), visionToken("behind", {350, 500}),
       visionToken("beside", {100, 400}), visionToken("far", {900, 500})},
      walls);
  TableVision player(false, "u1");
  const std::vector<VisionEye> eyes = *player.eyes(scene);
  const std::vector<TokenModel> felt = player.felt(scene, eyes);
  ASSERT_EQ(felt.size(), 1u);
  EXPECT_EQ(felt.front().id(), "behind");
  EXPECT_EQ(player.felt(scene, eyes).front().id(), "behind");
}

TEST(TableVision, TheGmViewingAsAPlayerHidesWhatThatPlayerCannotSee) {
  const std::vector<Wall> walls = {Wall("w", {500, 0}, {500, 1000})};
  const tabletop::SceneModel scene =
      visionScene({visionToken("hero", {100, 500}, {.ownerIds = {"u1"}, .vision = seeing}),
                   visionToken("goblin", {300, 500}), visionToken("ogre", {800, 500})},
                  walls);
  TableVision gm(true, "gm");
  EXPECT_THAT(gm.hiddenTokens(scene), IsEmpty());
  gm.viewingAs.set("u1");
  EXPECT_THAT(gm.hiddenTokens(scene), UnorderedElementsAre("ogre"));
  EXPECT_TRUE(gm.asPlayer());
  EXPECT_EQ(gm.viewer(), "u1");
}

TEST(TableVision, UnshroudedAndInReachCutPaths) {
  QPainterPath square;
  square.addRect(QRectF(0, 0, 1000, 1000));
  EXPECT_EQ(TableVision::unshrouded(square, {100, 500}, {}), square);
  const QPainterPath cut = TableVision::unshrouded(square, {100, 500}, {tabletop::Shroud("g", {500, 500}, 100)});
  EXPECT_TRUE(cut.contains(QPointF(200, 500)));
  EXPECT_FALSE(cut.contains(QPointF(500, 500)));
  EXPECT_FALSE(cut.contains(QPointF(900, 500))) << "the shadow beyond the darkness";
  EXPECT_TRUE(cut.contains(QPointF(900, 100)));
  const QPainterPath near = TableVision::inReach(square, {500, 500}, 100);
  EXPECT_TRUE(near.contains(QPointF(550, 550)));
  EXPECT_FALSE(near.contains(QPointF(650, 500)));
}

}  // namespace
}  // namespace app
