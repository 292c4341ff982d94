/*
 * Checks the sight rules on small scenes and the shroud geometry on its own. The viewer always
 * stands at the origin and many targets lie along +x, so a distance in feet times `foot` is the
 * target's x coordinate. Tests fill in a `Scene`, ask it for a `Perception` and query that; where
 * a test changes the scene, it asks for a new one, because glows and shrouds are fixed at
 * construction.
 */
#include "tabletop_core/vision/perception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tabletop {
namespace {

// The default grid: 70 world units per 5 ft cell, so 14 units per foot.
constexpr double foot = 14;

// Sets `enabled` whatever the caller passed, so a case names only the senses it is about.
TokenModel viewer(TokenVisionSettings senses, std::vector<std::string> conditions = {}) {
  std::vector<TokenCondition> marked;
  for (auto& key : conditions) marked.emplace_back(key);
  senses.enabled = true;
  return TokenModel("eye", "Eye", {0, 0}, {.conditions = marked, .vision = TokenVision(senses)});
}

// Starts dark and empty, so a test states only what differs from that.
struct Scene {
  std::vector<Wall> walls = {};
  std::vector<PlacedLight> lights = {};
  std::vector<TokenModel> tokens = {};
  SceneLight light = SceneLight::dark;

  // Builds a new wall index and perception from the current fields on each call, which is how
  // edits between two checks take effect.
  Perception perception() const {
    return Perception(GridConfiguration(), std::make_shared<WallIndex>(walls, 280), light, lights, tokens);
  }
};

// Puts the whole radius in `bright` and leaves `dim` at 0; a shroud uses only their sum.
PlacedLight darkness(WorldPoint at, double feet) { return PlacedLight("dark", at, feet, 0, {.darkness = true}); }

TEST(Perception, SensesDecideInTheirOrder) {
  struct Case {
    const char* what;
    TokenVisionSettings senses;
    std::vector<std::string> conditions;
    double feet;  // distance of the point along +x
    bool seen;
  };
  // The rows pair distances with the limits they probe: 25 ft is inside a blindsight of 30 and 35
  // ft is outside it. With no darkvision the eye's own point is still seen, since 0 <= 0, while 1
  // / 14 ft, one world unit, is already too far.
  const std::vector<Case> cases = {
      {"unconscious, even within blindsight", {.blindsight = 30}, {"unconscious"}, 10, false},
      {"blinded, within blindsight", {.blindsight = 30}, {"blinded"}, 25, true},
      {"blinded, beyond blindsight", {.darkvision = 120, .blindsight = 30}, {"blinded"}, 35, false},
      {"blinded, truesight does not help", {.truesight = 60}, {"blinded"}, 10, false},
      {"beyond range despite darkvision", {.range = 60, .darkvision = 120}, {}, 70, false},
      {"within range and darkvision", {.range = 60, .darkvision = 120}, {}, 60, true},
      {"no darkvision, at the eye", {}, {}, 0, true},
      {"no darkvision, one unit off", {}, {}, 1 / foot, false},
      {"darkvision edge included", {.darkvision = 60}, {}, 60, true},
      {"devil's sight in the dark", {.devilsSight = 30}, {}, 30, true},
      {"truesight in the dark", {.truesight = 30}, {}, 29, true},
  };
  const Perception dark = Scene{}.perception();
  for (const Case& c : cases) {
    EXPECT_EQ(dark.sees(viewer(c.senses, c.conditions), {c.feet * foot, 0}), c.seen) << c.what;
  }
  // A bright or dim scene needs no special sense, but range still holds.
  for (SceneLight level : {SceneLight::bright, SceneLight::dim}) {
    const Perception lit = Scene{.light = level}.perception();
    // 5000 units are about 357 ft, seen without any sense because no range is set.
    EXPECT_TRUE(lit.sees(viewer({}), {5000, 0}));
    // 61 ft is 854 units, just over the range of 840.
    EXPECT_FALSE(lit.sees(viewer({.range = 60}), {61 * foot, 0}));
  }
}

TEST(Perception, WallsStopEverySenseButTremorsense) {
  // The wall ends at y = 50. The line to (200, 0) hits it, while the line to (200, 120) passes x =
  // 100 at y = 60 and clears it.
  Scene scene{.walls = {Wall("w", {100, -50}, {100, 50})}, .light = SceneLight::bright};
  const Perception perception = scene.perception();
  // The point is only about 14 ft away, well within both senses, so the wall alone decides this.
  EXPECT_FALSE(perception.sees(viewer({.blindsight = 60, .truesight = 60}), {200, 0}));
  EXPECT_TRUE(perception.sees(viewer({}), {200, 120}));
}

TEST(Perception, MagicalDarknessIsPiercedByTruesightAndDevilsSightOnly) {
  // A 10 ft sphere 50 ft away; the point is its centre.
  Scene scene{.lights = {darkness({700, 0}, 10)}, .light = SceneLight::bright};
  // The sphere's radius is 140 units and its centre 700 units away, within the 840 units that 60
  // ft of a sense covers.
  const Perception perception = scene.perception();
  const WorldPoint inside(700, 0);
  EXPECT_TRUE(perception.sees(viewer({.truesight = 60}), inside));
  EXPECT_TRUE(perception.sees(viewer({.devilsSight = 60}), inside));
  EXPECT_FALSE(perception.sees(viewer({.darkvision = 120}), inside));
  // The target is outside the sphere, but the line to it runs through the centre.
  EXPECT_FALSE(perception.sees(viewer({}), {1400, 0}));  // behind it
  // This line passes about 276 units from the centre, clear of the radius of 140.
  EXPECT_TRUE(perception.sees(viewer({}), {700, 300}));  // beside it
  EXPECT_TRUE(perception.sees(viewer({.blindsight = 60}), inside));
  // A disabled darkness casts nothing.
  scene.lights = {darkness({700, 0}, 10).copyWith({.enabled = false})};
  EXPECT_TRUE(scene.perception().sees(viewer({}), inside));
}

TEST(Perception, LightMakesPointsVisibleInTheDark) {
  const PlacedLight lamp("lamp", {1000, 0}, 10, 10);  // reaches 280 units
  Scene scene{.lights = {lamp}};
  EXPECT_TRUE(scene.perception().lit({1280, 0}));
  EXPECT_FALSE(scene.perception().lit({1281, 0}));
  EXPECT_TRUE(scene.perception().sees(viewer({}), {1200, 0}));
  // The point is 500 units from the lamp, beyond its 280, and the viewer has no darkvision.
  EXPECT_FALSE(scene.perception().sees(viewer({}), {500, 0}));
  // A wall between the light and the point, or darkness in the light's way, leaves it dark.
  scene.walls = {Wall("w", {1100, -50}, {1100, 50})};
  EXPECT_FALSE(scene.perception().lit({1200, 0}));
  EXPECT_TRUE(scene.perception().lit({900, 0}));
  scene.walls.clear();
  // The darkness spans x from 1072 to 1128, so the point at 1200 is outside it and is dark only
  // because the lamp's line crosses it.
  scene.lights = {lamp, darkness({1100, 0}, 2)};
  EXPECT_FALSE(scene.perception().lit({1200, 0}));
  // A cone lights only where it faces.
  scene.lights = {lamp.copyWith({.angle = 90, .rotation = 180})};
  // From the lamp this point bears 180°, straight along the facing; the next one bears 0°, far
  // outside the 45° on either side.
  EXPECT_TRUE(scene.perception().lit({900, 0}));
  EXPECT_FALSE(scene.perception().lit({1100, 0}));
}

TEST(Perception, TokensCarryLightUnlessDousedHiddenOrScenery) {
  const TokenLight torch(TokenLightSettings{.bright = 20, .dim = 20, .animation = LightAnimation::torch});
  auto carrier = [&](TokenFields fields) {
    // A case that gives its own light keeps it; a light equal to the default is replaced by the
    // torch.
    fields.light = fields.light == TokenLight() ? torch : fields.light;
    return TokenModel("torch", "Torch", {2000, 0}, fields);
  };
  const std::vector<std::pair<TokenModel, bool>> cases = {
      {carrier({}), true},
      {carrier({.light = torch.withLit(false)}), false},
      {carrier({.layer = SceneLayer::overhead}), false},
      {carrier({.layer = SceneLayer::map}), false},
      {carrier({.visibility = TokenVisibility::gmOnly}), false},
  };
  for (const auto& [token, lights] : cases) {
    Scene scene{.tokens = {token}};
    // The torch reaches 40 ft, or 560 units, and the point is 500 away, so only a dropped light
    // leaves it dark.
    EXPECT_EQ(scene.perception().lit({2500, 0}), lights) << token.toString();
    // The count shows that an excluded token is left out of the glows altogether rather than
    // failing to reach the point.
    EXPECT_EQ(scene.perception().glows().size(), lights ? 1u : 0u) << token.toString();
  }
  const Glow glow = Scene{.tokens = {carrier({})}}.perception().glows().front();
  EXPECT_EQ(glow, Glow("torch", {2000, 0}, 280, 560, 360, 0, std::nullopt, LightAnimation::torch));
}

TEST(Perception, GlowsAndShroudsComeFromEnabledLightsInOrder) {
  const GridConfiguration grid({.cellSize = 50, .distancePerCell = 10});  // 5 units per foot
  const std::vector<PlacedLight> lights = {
      PlacedLight("a", {0, 0}, 10, 20, {.angle = 90, .rotation = 45, .color = 0xFF112233}),
      PlacedLight("off", {0, 0}, 10, 20, {.enabled = false}),
      PlacedLight("none", {0, 0}, 0, 0),
      PlacedLight("dark", {5, 5}, 4, 2, {.darkness = true}),
      PlacedLight("b", {9, 9}, 0, 1),
  };
  const TokenModel token("t", "T", {1, 2}, {.light = TokenLight(TokenLightSettings{.bright = 2, .dim = 0})});
  const std::vector<TokenModel> tokens = {token};
  const std::vector<Glow> glows = Perception::glowsOf(tokens, lights, grid);
  // "off", "none" and "dark" are skipped; "a" and "b" keep their list order and the token follows
  // them.
  ASSERT_EQ(glows.size(), 3u);
  // 10 ft bright gives 50 units, and 10 + 20 ft gives an outer radius of 150.
  EXPECT_EQ(glows[0], Glow("a", {0, 0}, 50, 150, 90, 45, 0xFF112233, LightAnimation::none));
  EXPECT_EQ(glows[1].id(), "b");
  EXPECT_EQ(glows[2], Glow("t", {1, 2}, 10, 10, 360, 0, std::nullopt, LightAnimation::none));
  const std::vector<Shroud> shrouds = Perception::shroudsOf(lights, grid);
  ASSERT_EQ(shrouds.size(), 1u);
  // The radius is (4 + 2) ft × 5 units = 30.
  EXPECT_EQ(shrouds[0], Shroud("dark", {5, 5}, 30));
  EXPECT_EQ(std::hash<Shroud>{}(shrouds[0]), std::hash<Shroud>{}(Shroud("dark", {5, 5}, 30)));
}

TEST(Shroud, CrossesSegmentsThatTouchItsRim) {
  const Shroud shroud("s", {0, 0}, 10);
  EXPECT_TRUE(shroud.crosses({-20, 10}, {20, 10}));
  EXPECT_FALSE(shroud.crosses({-20, 10.001}, {20, 10.001}));
  EXPECT_TRUE(shroud.crosses({5, 5}, {5, 5}));     // a point inside
  // Unclamped, t would be -400 / 400 = -1 and land on the centre; clamped to 0, the nearest point
  // stays 20 units away.
  EXPECT_FALSE(shroud.crosses({20, 0}, {40, 0}));  // beyond, on the line through the centre
  EXPECT_TRUE(shroud.crosses({-40, 0}, {40, 0}));
}

TEST(Shroud, CastsAShadowAwayFromTheEye) {
  const Shroud shroud("s", {100, 0}, 50);
  EXPECT_FALSE(shroud.shadowFrom({50, 0}, 1000).has_value());  // on the rim
  EXPECT_FALSE(shroud.shadowFrom({90, 0}, 1000).has_value());
  // The sine of the half-angle is 50 / 100, so α is 30° and the tangent points lie about 86.6
  // units from the eye.
  const auto shadow = shroud.shadowFrom({0, 0}, 1000);
  ASSERT_TRUE(shadow.has_value());
  const auto& p = *shadow;
  const double tangent = std::sqrt(100.0 * 100 - 50 * 50);
  EXPECT_NEAR(p[0].distanceTo({0, 0}), tangent, 1e-9);
  EXPECT_NEAR(p[0].distanceTo({100, 0}), 50, 1e-9);
  EXPECT_NEAR(p[4].distanceTo({100, 0}), 50, 1e-9);
  EXPECT_LT(p[0].y(), 0);  // θ − α first: toward smaller y
  EXPECT_GT(p[4].y(), 0);
  // With α / 2 = 15° this is about 1035.3, which puts the middle of each far edge 1000 units from
  // the eye.
  const double far = 1000 / std::cos(std::asin(0.5) / 2);
  EXPECT_NEAR(p[2].x(), far, 1e-9);
  EXPECT_NEAR(p[2].y(), 0, 1e-9);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p[i].distanceTo({0, 0}), far, 1e-9);
}

}  // namespace
}  // namespace tabletop
