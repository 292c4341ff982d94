#include "tabletop_core/vision/vision_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabletop {
namespace {

using ::testing::ElementsAre;

const TokenVision eyes(TokenVisionSettings{.enabled = true});

TokenModel token(const std::string& id, WorldPoint at, TokenFields fields = {}) {
  return TokenModel(id, id, at, std::move(fields));
}

std::vector<std::string> tokenIds(const std::vector<TokenModel>& tokens) {
  std::vector<std::string> result;
  for (const TokenModel& t : tokens) result.push_back(t.id());
  return result;
}

// "hero" belongs to user "u1" through the campaign's character list.
const CharacterOwner owners = [](const std::string& characterId) -> std::optional<std::string> {
  if (characterId == "hero") return "u1";
  return std::nullopt;
};

TEST(VisionRules, SourcesAreTheUsersEyes) {
  const std::vector<TokenModel> tokens = {
      token("owned", {0, 0}, {.ownerIds = {"u1"}, .vision = eyes}),
      token("linked", {0, 0}, {.characterId = "hero", .vision = eyes}),
      token("other", {0, 0}, {.ownerIds = {"u2"}, .vision = eyes}),
      token("blind", {0, 0}, {.ownerIds = {"u1"}}),
      token("roof", {0, 0}, {.layer = SceneLayer::overhead, .ownerIds = {"u1"}, .vision = eyes}),
      token("hidden", {0, 0}, {.visibility = TokenVisibility::gmOnly, .ownerIds = {"u1"}, .vision = eyes}),
      token("monster", {0, 0}, {.vision = eyes}),
  };
  EXPECT_THAT(tokenIds(VisionRules::sources(tokens, false, "u1", owners)), ElementsAre("owned", "linked"));
  EXPECT_THAT(tokenIds(VisionRules::sources(tokens, false, "u1")), ElementsAre("owned"));
  EXPECT_THAT(tokenIds(VisionRules::sources(tokens, false, "u2", owners)), ElementsAre("other"));
  // Party vision: every eye with an owner or a character, whoever asks (the GM with an empty id).
  EXPECT_THAT(tokenIds(VisionRules::sources(tokens, true, "")), ElementsAre("owned", "linked", "other"));
}

TEST(VisionRules, SamplePointsTurnWithTheToken) {
  const auto upright = VisionRules::samplePoints(token("t", {100, 100}, {.width = 2, .height = 1}), 70);
  EXPECT_THAT(upright, ElementsAre(WorldPoint(100, 100), WorldPoint(65, 82.5), WorldPoint(135, 82.5),
                                   WorldPoint(135, 117.5), WorldPoint(65, 117.5)));
  const auto turned = VisionRules::samplePoints(token("t", {100, 100}, {.width = 2, .height = 1, .rotation = 90}), 70);
  // A quarter turn clockwise: the frame's top-left quarter now lies top-right.
  EXPECT_NEAR(turned[1].x(), 117.5, 1e-9);
  EXPECT_NEAR(turned[1].y(), 65, 1e-9);
  EXPECT_NEAR(turned[3].x(), 82.5, 1e-9);
  EXPECT_NEAR(turned[3].y(), 135, 1e-9);
}

SceneModel scene(std::vector<TokenModel> tokens, std::vector<Wall> walls = {}, SceneLight light = SceneLight::bright,
                 bool party = false) {
  return SceneModel("s", "Scene", WorldRect::fromLTWH(0, 0, 2000, 2000), GridConfiguration(),
                    {.tokens = std::move(tokens),
                     .vision = SceneVision({.mode = VisionMode::dynamic, .partyVision = party, .light = light}),
                     .walls = WallList(std::move(walls))});
}

TEST(VisionRules, TremorsenseFeelsThroughWallsUpToItsReach) {
  // 20 ft is 280 world units; a wall stands between.
  const TokenVision feeler(TokenVisionSettings{.enabled = true, .tremorsense = 20});
  const std::vector<Wall> walls = {Wall("w", {140, -500}, {140, 500})};
  const SceneModel at20 =
      scene({token("mole", {0, 0}, {.ownerIds = {"u1"}, .vision = feeler}), token("prey", {280, 0})}, walls);
  EXPECT_THAT(VisionRules::visibleTokens(at20, "u1"), ElementsAre("mole", "prey"));
  const SceneModel beyond = at20.withToken(token("prey", {280.14, 0}));
  EXPECT_THAT(VisionRules::visibleTokens(beyond, "u1"), ElementsAre("mole"));
  // An unconscious source feels nothing.
  const SceneModel asleep = at20.withToken(
      token("mole", {0, 0}, {.ownerIds = {"u1"}, .conditions = {TokenCondition("unconscious")}, .vision = feeler}));
  EXPECT_THAT(VisionRules::visibleTokens(asleep, "u1"), ElementsAre("mole"));
}

TEST(VisionRules, VisibleTokensAreOwnOnesAndThoseTheEyesSee) {
  const std::vector<Wall> walls = {Wall("w", {500, -100}, {500, 1000})};
  const SceneModel crypt = scene(
      {
          token("me", {100, 100}, {.ownerIds = {"u1"}, .vision = eyes}),
          token("friend", {900, 100}, {.characterId = "hero"}),  // behind the wall, but linked to u1's character
          token("near", {300, 300}),
          token("far", {900, 300}),
          token("secret", {200, 100}, {.visibility = TokenVisibility::gmOnly, .ownerIds = {"u1"}}),
      },
      walls);
  EXPECT_THAT(VisionRules::visibleTokens(crypt, "u1", owners), ElementsAre("friend", "me", "near"));
  EXPECT_THAT(VisionRules::visibleTokens(crypt, "u1"), ElementsAre("me", "near"));
  // A user without eyes sees only what is theirs.
  EXPECT_THAT(VisionRules::visibleTokens(crypt, "u2"), ElementsAre());
  // A token seen only at a corner: its quarter points count.
  const SceneModel peek = crypt.withToken(token("edge", {520, -90}, {.width = 2, .height = 2}));
  EXPECT_TRUE(VisionRules::visibleTokens(peek, "u1").contains("edge"));
}

TEST(VisionRules, DarkScenesNeedDarkvisionOrLight) {
  const TokenVision dwarf(TokenVisionSettings{.enabled = true, .darkvision = 60});
  const SceneModel dark = scene(
      {token("me", {0, 0}, {.ownerIds = {"u1"}, .vision = dwarf}), token("near", {700, 0}), token("far", {1000, 0})},
      {}, SceneLight::dark);
  EXPECT_THAT(VisionRules::visibleTokens(dark, "u1"), ElementsAre("me", "near"));
  const SceneModel lit =
      dark.copyWith({.lights = LightList(std::vector<PlacedLight>{PlacedLight("lamp", {1100, 0}, 5, 5)})});
  EXPECT_THAT(VisionRules::visibleTokens(lit, "u1"), ElementsAre("far", "me", "near"));
}

TEST(VisionRules, DoorPointLiesOnTheViewersSide) {
  const Wall door("d", {0, 0}, {70, 0}, {.door = DoorType::door});
  EXPECT_EQ(VisionRules::doorPoint(door, {35, 50}), WorldPoint(35, 1));
  EXPECT_EQ(VisionRules::doorPoint(door, {35, -50}), WorldPoint(35, -1));
  EXPECT_EQ(VisionRules::doorPoint(door, {200, 0}), WorldPoint(35, 1));  // on the line: the normal's own side
}

}  // namespace
}  // namespace tabletop
