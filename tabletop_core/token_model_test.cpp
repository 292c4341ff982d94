/*
 * Pins down the rules of the token model: which values the constructor accepts and in what order
 * it rejects them, how rotations and owner lists are normalized, and what a copy keeps or clears.
 * Most cases build a token through one helper with fixed id, name and position, so two tokens
 * differ just in the fields a test names. The last two tests cover the parsing of wire names and
 * the choice of a hit-point mark, which work without a token.
 */
#include "tabletop_core/token_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;
// Both values are non-finite but need separate cases: infinity is greater than 0, and comparisons
// with NaN are false, so neither is caught by a check for `width <= 0`.
constexpr double modelInf = std::numeric_limits<double>::infinity();
constexpr double modelNan = std::numeric_limits<double>::quiet_NaN();

TokenModel modelToken(TokenFields fields = {}) { return TokenModel("t1", "Goblin", {350, 210}, std::move(fields)); }

// The text form prints doubles with a decimal part even when whole, 350 as 350.0, while z stays a
// plain integer.
TEST(TokenModel, DefaultsAndTextForm) {
  const TokenModel t = modelToken();
  EXPECT_EQ(t.width(), 1);
  EXPECT_EQ(t.height(), 1);
  EXPECT_EQ(t.rotation(), 0);
  EXPECT_EQ(t.layer(), SceneLayer::token);
  EXPECT_EQ(t.z(), 0);
  EXPECT_EQ(t.visibility(), TokenVisibility::visible);
  EXPECT_EQ(t.hpVisibility(), HpVisibility::descriptive);
  EXPECT_EQ(t.currentHp(), std::nullopt);
  EXPECT_TRUE(t.ownerIds().empty());
  EXPECT_FALSE(t.dead());
  EXPECT_EQ(t.vision(), TokenVision());
  EXPECT_FALSE(t.vision().enabled());
  EXPECT_EQ(t.light(), TokenLight());
  // The default light counts as lit, so this flag alone does not tell that a token sheds light.
  EXPECT_TRUE(t.light().lit());
  EXPECT_EQ(t.toString(), "TokenModel(t1, \"Goblin\", WorldPoint(350.0, 210.0), 1.0x1.0, 0.0°, token, z: 0)");
  EXPECT_EQ(modelToken({.width = 1.5, .height = 2, .rotation = 45, .layer = SceneLayer::overhead, .z = -3}).toString(),
            "TokenModel(t1, \"Goblin\", WorldPoint(350.0, 210.0), 1.5x2.0, 45.0°, overhead, z: -3)");
}

TEST(TokenModel, KeepsRotationInOneTurn) {
  // Negative angles wrap upwards: -720.25 leaves -0.25 after two turns and is stored as 359.75.
  // The value -1e-14 is the trap, because adding 360 to it rounds to exactly 360, which lies
  // outside the range and has to become 0.
  const std::vector<std::pair<double, double>> cases{{-90, 270},  {360, 0},  {720, 0},       {450, 90},
                                                     {-1e-14, 0}, {-0.0, 0}, {359.5, 359.5}, {-720.25, 359.75}};
  for (const auto& [given, stored] : cases) {
    const double rotation = modelToken({.rotation = given}).rotation();
    EXPECT_EQ(rotation, stored) << given;
    // The equality above cannot tell -0.0 from 0.0, so the sign is tested on its own.
    EXPECT_FALSE(std::signbit(rotation)) << given;
  }
  // A copy normalizes as the constructor does: 370 - 360 = 10.
  EXPECT_EQ(modelToken().copyWith({.rotation = 370}).rotation(), 10);
}

TEST(TokenModel, ChecksFieldsInOrder) {
  EXPECT_THAT(
      [] {
        // Position, rotation, width and layer are all given bad values here, and the error must
        // name the position. The cases below take away the earlier faults one by one to show which
        // check comes next.
        TokenModel("t", "n", {modelInf, 0}, {.width = 0, .rotation = modelNan, .layer = SceneLayer::grid});
      },
      throwsArgumentError("position", "must be finite", "WorldPoint(Infinity, 0.0)"));
  EXPECT_THAT([] { TokenModel("t", "n", {0, modelNan}); }, throwsArgumentError("position", "must be finite"));
  EXPECT_THAT([] { modelToken({.width = 0, .height = -1, .rotation = modelInf}); },
              throwsArgumentError("rotation", "must be finite", "Infinity"));
  EXPECT_THAT([] { modelToken({.width = 0, .height = -1}); }, throwsArgumentError("width", "must be finite and > 0", "0.0"));
  EXPECT_THAT([] { modelToken({.width = modelNan}); }, throwsArgumentError("width", "must be finite and > 0", "NaN"));
  EXPECT_THAT([] { modelToken({.height = -1, .layer = SceneLayer::wall}); },
              throwsArgumentError("height", "must be finite and > 0", "-1.0"));
  // Walks the whole list of layers, so the constructor has to agree with canHoldTokens on each
  // one, including layers added to the list later.
  for (SceneLayer layer : allSceneLayers) {
    if (canHoldTokens(layer)) {
      EXPECT_EQ(modelToken({.layer = layer}).layer(), layer);
    } else {
      EXPECT_THAT([&] { modelToken({.layer = layer}); }, throwsArgumentError("layer", "cannot hold tokens")) << layer;
    }
  }
  // A copy cannot get round the checks: a zero width throws here just as in the constructor.
  EXPECT_THAT([] { modelToken().copyWith({.width = 0}); }, throwsArgumentError("width", "must be finite and > 0"));
}

TEST(TokenModel, OwnersAreASetAndConditionsAList) {
  const TokenModel t = modelToken({.ownerIds = {"u2", "u1", "u2"}});
  EXPECT_EQ(t.ownerIds(), (std::vector<std::string>{"u2", "u1"}));
  // The stored orders differ, u2 u1 against u1 u2, yet the tokens are equal. Their hashes must
  // then agree too, or hashed containers would treat equal tokens as different keys.
  EXPECT_EQ(t, modelToken({.ownerIds = {"u1", "u2"}}));
  EXPECT_EQ(std::hash<TokenModel>{}(t), std::hash<TokenModel>{}(modelToken({.ownerIds = {"u1", "u2"}})));
  EXPECT_NE(t, modelToken({.ownerIds = {"u1", "u3"}}));
  // Few owners and many are kept alike: first sightings in order, an empty id among them.
  EXPECT_EQ(modelToken({.ownerIds = {"x", "x", "y", ""}}).ownerIds(), (std::vector<std::string>{"x", "y", ""}));
  // Twelve ids with "a" and the empty id repeated leave ten, each at the place of its first
  // sighting.
  std::vector<std::string> many{"", "a", "b", "a", "c", "d", "e", "f", "g", "h", "", "i"};
  EXPECT_EQ(modelToken({.ownerIds = many}).ownerIds(),
            (std::vector<std::string>{"", "a", "b", "c", "d", "e", "f", "g", "h", "i"}));
  const TokenCondition prone("prone");
  const TokenCondition tired("exhaustion", 2, "worn out");
  // Unlike owners, conditions are compared in order, so swapping two of them makes a different
  // token.
  EXPECT_NE(modelToken({.conditions = {prone, tired}}), modelToken({.conditions = {tired, prone}}));
  EXPECT_EQ(modelToken({.conditions = {prone, tired}}), modelToken({.conditions = {prone, tired}}));
  EXPECT_TRUE(TokenCondition::sameList({prone, tired}, {prone, tired}));
  EXPECT_FALSE(TokenCondition::sameList({prone, tired}, {prone}));
  EXPECT_EQ(tired.toString(), "TokenCondition(exhaustion 2, \"worn out\")");
  EXPECT_EQ(prone.toString(), "TokenCondition(prone)");
  EXPECT_TRUE(modelToken({.conditions = {prone}}).has("prone"));
  // Keys match exactly, case included.
  EXPECT_FALSE(modelToken({.conditions = {TokenCondition("Prone")}}).has("prone"));
}

TEST(TokenModel, CopyWithKeepsLeftOutFieldsAndClearsExplicitNones) {
  // Sets the nullable fields as well as hpStatus, companion and formMonsterId, so the copies below
  // can show which can be cleared and which are carried over.
  const TokenModel t("t1", "Wolf", {0, 0},
                     {.imageAssetId = "img",
                      .characterId = "c1",
                      .currentHp = 7,
                      .maxHp = 11,
                      .ac = 13,
                      .hpStatus = HpStatus::wounded,
                      .monsterId = "wolf",
                      .companion = TokenCompanion("c1", "wolf-1"),
                      .formMonsterId = "bear"});
  EXPECT_EQ(t.copyWith({}), t);
  // An explicit none is a change of its own here, distinct from leaving the field out, which would
  // keep the old value.
  const TokenModel cleared = t.copyWith({.imageAssetId = std::nullopt,
                                         .characterId = std::nullopt,
                                         .currentHp = std::nullopt,
                                         .maxHp = std::nullopt,
                                         .ac = std::nullopt,
                                         .monsterId = std::nullopt});
  EXPECT_EQ(cleared.imageAssetId(), std::nullopt);
  EXPECT_EQ(cleared.characterId(), std::nullopt);
  EXPECT_EQ(cleared.currentHp(), std::nullopt);
  EXPECT_EQ(cleared.maxHp(), std::nullopt);
  EXPECT_EQ(cleared.ac(), std::nullopt);
  EXPECT_EQ(cleared.monsterId(), std::nullopt);
  // TokenChanges has no entry for the status, companion or form, so they survive even when the
  // character and monster they go with are cleared.
  EXPECT_EQ(cleared.hpStatus(), HpStatus::wounded);
  EXPECT_EQ(cleared.companion(), TokenCompanion("c1", "wolf-1"));
  EXPECT_EQ(cleared.formMonsterId(), "bear");
  EXPECT_EQ(cleared.id(), "t1");
  const TokenModel changed = t.copyWith({.name = "Dire wolf",
                                         .position = WorldPoint(5, 6),
                                         .z = 4,
                                         .currentHp = 2,
                                         .visibility = TokenVisibility::gmOnly,
                                         .ownerIds = {{"u", "u"}},
                                         .hpVisibility = HpVisibility::hidden,
                                         .vision = TokenVision({.enabled = true, .darkvision = 60}),
                                         .light = TokenLight({.bright = 20, .dim = 20}),
                                         .dead = true});
  EXPECT_EQ(changed.name(), "Dire wolf");
  EXPECT_EQ(changed.position(), WorldPoint(5, 6));
  EXPECT_EQ(changed.z(), 4);
  EXPECT_EQ(changed.currentHp(), 2);
  // Changing currentHp leaves maxHp alone, since it was left out of the changes.
  EXPECT_EQ(changed.maxHp(), 11);
  EXPECT_EQ(changed.visibility(), TokenVisibility::gmOnly);
  // The repeated owner is dropped in a copy too.
  EXPECT_EQ(changed.ownerIds(), (std::vector<std::string>{"u"}));
  EXPECT_EQ(changed.hpVisibility(), HpVisibility::hidden);
  EXPECT_TRUE(changed.dead());
  EXPECT_EQ(changed.vision().darkvision(), 60);
  EXPECT_EQ(changed.light().bright(), 20);
  // Light is stored with the shared texts and vision in the token itself. These two lines show
  // that a changed light makes tokens unequal, and that setting an equal vision again does not.
  EXPECT_NE(changed, changed.copyWith({.light = TokenLight()}));
  EXPECT_EQ(changed.copyWith({.vision = TokenVision({.enabled = true, .darkvision = 60})}), changed);
}

TEST(TokenModel, IsGivenToOnlyForMonsterTokensOfAnOwner) {
  // The one token that meets every condition. The cases after it each break at least one: another
  // user, no user, no monster, a linked character, a companion.
  const TokenModel monster = modelToken({.ownerIds = {"u1"}, .monsterId = "goblin"});
  EXPECT_TRUE(monster.isGivenTo("u1"));
  EXPECT_FALSE(monster.isGivenTo("u2"));
  EXPECT_FALSE(monster.isGivenTo(std::nullopt));
  // With no user and no owners the answer is still no; a missing user must not count as a match
  // for an empty list.
  EXPECT_FALSE(modelToken({.monsterId = "goblin"}).isGivenTo(std::nullopt));
  EXPECT_FALSE(modelToken({.ownerIds = {"u1"}}).isGivenTo("u1"));
  EXPECT_FALSE(modelToken({.characterId = "c1", .ownerIds = {"u1"}, .monsterId = "goblin"}).isGivenTo("u1"));
  EXPECT_FALSE(
      modelToken({.ownerIds = {"u1"}, .monsterId = "wolf", .companion = TokenCompanion("c1", "w")}).isGivenTo("u1"));
}

// The two parsers treat unknown input differently: hpVisibilityFromJson falls back to descriptive
// for wrong case, numbers and null, while tryParseHpStatus returns none and leaves the choice to
// its caller.
TEST(TokenTypes, ParsesWireNamesExactly) {
  EXPECT_EQ(hpVisibilityFromJson("EXACT"), HpVisibility::exact);
  EXPECT_EQ(hpVisibilityFromJson("HIDDEN"), HpVisibility::hidden);
  EXPECT_EQ(hpVisibilityFromJson("exact"), HpVisibility::descriptive);
  EXPECT_EQ(hpVisibilityFromJson(3), HpVisibility::descriptive);
  EXPECT_EQ(hpVisibilityFromJson(nullptr), HpVisibility::descriptive);
  EXPECT_EQ(tryParseHpStatus("DOWN"), HpStatus::down);
  EXPECT_EQ(tryParseHpStatus("down"), std::nullopt);
  EXPECT_EQ(tryParseHpStatus(std::nullopt), std::nullopt);
  EXPECT_EQ(label(HpVisibility::descriptive), "Described");
  EXPECT_EQ(wireName(HpStatus::bloodied), "BLOODIED");
  EXPECT_EQ(toString(TokenVisibility::gmOnly), "TokenVisibility.gmOnly");
}

TEST(TokenTypes, HpMarks) {
  // Death outranks the status, so a dead token is marked dead even when its status is missing or
  // unhurt.
  EXPECT_EQ(hpMarkOf(std::nullopt, true), HpMark::dead);
  EXPECT_EQ(hpMarkOf(HpStatus::unhurt, true), HpMark::dead);
  // Unhurt and unknown both give no mark, so the mark cannot tell them apart.
  EXPECT_EQ(hpMarkOf(HpStatus::unhurt), std::nullopt);
  EXPECT_EQ(hpMarkOf(std::nullopt), std::nullopt);
  EXPECT_EQ(hpMarkOf(HpStatus::wounded), HpMark::nicked);
  EXPECT_EQ(hpMarkOf(HpStatus::bloodied), HpMark::bloodied);
  EXPECT_EQ(hpMarkOf(HpStatus::down), HpMark::down);
  EXPECT_EQ(label(HpMark::nicked), "Nicked");
}

}  // namespace
}  // namespace tabletop
