#include "tabletop_core/scene_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tabletop_core/map_pin.h"
#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;

const WorldRect bounds = WorldRect::fromLTWH(0, 0, 1400, 1050);

TokenModel sceneToken(const std::string& id, std::int64_t z = 0) { return TokenModel(id, "T " + id, {35, 35}, {.z = z}); }
Wall sceneWall(const std::string& id, double x = 0) { return Wall(id, {x, 0}, {x, 70}); }
PlacedLight light(const std::string& id) { return PlacedLight(id, {100, 100}, 20, 20); }

SceneModel sceneOf(SceneContents contents = {}) {
  return SceneModel("s1", "Crypt", bounds, GridConfiguration(), std::move(contents));
}

TEST(SceneModel, StartsEmpty) {
  const SceneModel s = sceneOf();
  EXPECT_TRUE(s.tokens().empty());
  EXPECT_TRUE(s.drawings()->empty());
  EXPECT_TRUE(s.walls()->empty());
  EXPECT_TRUE(s.lights()->empty());
  EXPECT_TRUE(s.fog().isSameAs(FogModel::none()));
  EXPECT_TRUE(s.explored().isEmpty());
  EXPECT_EQ(s.explored(), ExploredMap::none());
  EXPECT_EQ(s.mapAssetId(), std::nullopt);
  EXPECT_EQ(s.mapView(), std::nullopt);
  EXPECT_EQ(s.vision().mode(), VisionMode::manual);
  EXPECT_EQ(s.toString(), "SceneModel(s1, \"Crypt\", WorldRect.fromLTRB(0.0, 0.0, 1400.0, 1050.0), 0 tokens)");
}

TEST(SceneModel, RefusesRepeatedIdsTokensFirst) {
  EXPECT_THAT(
      [] {
        sceneOf({.tokens = {sceneToken("a"), sceneToken("a")}, .walls = WallList({sceneWall("w"), sceneWall("w")})});
      },
      throwsArgumentError("Duplicate token id: a"));
  EXPECT_THAT(
      [] {
        sceneOf({.walls = WallList({sceneWall("w"), sceneWall("v", 5), sceneWall("w", 9)})});
      },
      throwsArgumentError("Duplicate wall ids: [" + sceneWall("w").toString() + ", " + sceneWall("v", 5).toString() + ", " +
                          sceneWall("w", 9).toString() + "]"));
  const Drawing d("d1", DrawingKind::line, {{0, 0}, {10, 10}}, 0xff000000u, 2, std::nullopt,
                  DrawingVisibility::everyone);
  EXPECT_THAT(
      [&] {
        sceneOf().copyWith({.drawings = DrawingList({d, d}), .walls = WallList({sceneWall("w"), sceneWall("w")})});
      },
      throwsArgumentError("Duplicate drawing ids: [" + d.toString() + ", " + d.toString() + "]"));
  EXPECT_EQ(sceneOf({.lights = LightList({light("l"), light("l")})}).lights()->size(), 2u);
}

TEST(SceneModel, CopyWithSharesWhatItKeepsAndClearsExplicitNones) {
  const SceneModel s = sceneOf({.mapAssetId = "map", .tokens = {sceneToken("a")}, .walls = WallList({sceneWall("w")})});
  const SceneModel same = s.copyWith({});
  EXPECT_TRUE(same.isSameAs(s));
  EXPECT_EQ(same.mapAssetId(), "map");
  const SceneModel cleared = s.copyWith({.mapAssetId = std::nullopt});
  EXPECT_EQ(cleared.mapAssetId(), std::nullopt);
  EXPECT_TRUE(cleared.walls().isSameAs(s.walls()));
  EXPECT_NE(cleared, s);
  const SeenMapView view("map", true, 3);
  const SceneModel viewed = s.copyWith({.mapView = view});
  EXPECT_EQ(viewed.mapView(), view);
  EXPECT_EQ(viewed.copyWith({}).mapView(), view);
  EXPECT_EQ(viewed.copyWith({.mapView = std::nullopt}).mapView(), std::nullopt);
  const SceneModel walled = s.copyWith({.walls = WallList({sceneWall("x")})});
  EXPECT_EQ(walled.walls()->front().id(), "x");
  EXPECT_EQ(&walled.tokens(), &s.tokens());  // the token map is shared, not copied
  EXPECT_TRUE(walled.fog().isSameAs(s.fog()));
}

TEST(SceneModel, TokenEdits) {
  const SceneModel s = sceneOf({.tokens = {sceneToken("a", 4), sceneToken("b", -2)}});
  const SceneModel replaced = s.withToken(TokenModel("a", "Renamed", {0, 0}));
  EXPECT_EQ(replaced.tokens().values().front().name(), "Renamed");
  EXPECT_EQ(replaced.tokens().size(), 2u);
  EXPECT_EQ(s.withToken(sceneToken("c")).tokens().values().back().id(), "c");
  EXPECT_TRUE(s.withoutToken("absent").isSameAs(s));
  EXPECT_FALSE(s.withoutToken("a").tokens().contains("a"));
  EXPECT_TRUE(s.withoutToken("a").walls().isSameAs(s.walls()));
  EXPECT_EQ(s.withTokens({sceneToken("z")}).tokens().size(), 1u);
  EXPECT_THAT([&] { s.withTokens({sceneToken("z"), sceneToken("z")}); }, throwsArgumentError("Duplicate token id: z"));
}

TEST(SceneModel, NextZIsOneAboveTheHighest) {
  EXPECT_EQ(sceneOf().nextZ(), 0);
  EXPECT_EQ(sceneOf({.tokens = {sceneToken("a", 4), sceneToken("b", 1)}}).nextZ(), 5);
  EXPECT_EQ(sceneOf({.tokens = {sceneToken("a", -3)}}).nextZ(), 0);
}

TEST(SceneModel, TokensCompareAsAMapAndWallsAsAList) {
  EXPECT_EQ(sceneOf({.tokens = {sceneToken("a"), sceneToken("b")}}), sceneOf({.tokens = {sceneToken("b"), sceneToken("a")}}));
  EXPECT_EQ(std::hash<SceneModel>{}(sceneOf({.tokens = {sceneToken("a"), sceneToken("b")}})),
            std::hash<SceneModel>{}(sceneOf({.tokens = {sceneToken("b"), sceneToken("a")}})));
  EXPECT_NE(sceneOf({.walls = WallList({sceneWall("a"), sceneWall("b", 5)})}),
            sceneOf({.walls = WallList({sceneWall("b", 5), sceneWall("a")})}));
  EXPECT_EQ(sceneOf({.walls = WallList({sceneWall("a"), sceneWall("b", 5)})}),
            sceneOf({.walls = WallList({sceneWall("a"), sceneWall("b", 5)})}));
}

TEST(MapPin, ComparesAllFields) {
  const MapPin pin("p", {1, 2}, "area", "Untitled section", true);
  EXPECT_EQ(pin, MapPin("p", {1, 2}, "area", "Untitled section", true));
  EXPECT_NE(pin, MapPin("p", {1, 3}, "area", "Untitled section", true));
  EXPECT_NE(pin, MapPin("p", {1, 2}, "area", "Untitled section", false));
}

}  // namespace
}  // namespace tabletop
