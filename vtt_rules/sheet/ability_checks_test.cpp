/*
 * Checks the score and hit point rules on builds parsed from small JSON texts. The expected
 * problems are compared as whole lists, so the wording, order and number of messages all matter.
 */
#include "vtt_rules/sheet/ability_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rules {
namespace {

using Strings = std::vector<std::string>;

// `rest` is pasted in right after the abilityScores object, so a non-empty one has to start with
// its own comma.
CharacterBuild scoresBuild(const std::string& method, const std::string& scores, const std::string& rest = "") {
  return CharacterBuild::fromJson(
      base::Json::parse(R"({"abilityScores":{"method":")" + method + R"(","scores":)" + scores + "}" + rest + "}"));
}

TEST(AbilityScoreProblems, EachMethodIsCheckedUnderTheRules) {
  // The cases below rely on these defaults: a budget of 27, scores from 8 to 15, and typed
  // rolling.
  const TableRules rules;
  const std::string array = R"({"STR":8,"DEX":15,"CON":13,"INT":14,"WIS":10,"CHA":12})";
  struct Case {
    CharacterBuild build;
    std::optional<std::string> campaign;
    Strings problems;
  };
  // Three 15s cost 9 points each and use up exactly 27, which passes; a fourth makes 36. Abilities
  // left out count as 10, so STR 16 with DEX 7 yields just two problems. An empty tableRules
  // object is enough to switch the wording to house rules.
  const std::vector<Case> cases{
      {scoresBuild("STANDARD_ARRAY", array), std::nullopt, {}},
      {scoresBuild("STANDARD_ARRAY", R"({"STR":15,"DEX":15,"CON":13,"INT":12,"WIS":10,"CHA":8})"),
       std::nullopt,
       {"The scores aren't the standard array."}},
      {scoresBuild("POINT_BUY", R"({"STR":15,"DEX":15,"CON":15,"INT":8,"WIS":8,"CHA":8})"), std::nullopt, {}},
      {scoresBuild("POINT_BUY", R"({"STR":15,"DEX":15,"CON":15,"INT":15,"WIS":8,"CHA":8})"),
       std::nullopt,
       {"Point buy spends 36 of 27 points."}},
      {scoresBuild("POINT_BUY", R"({"STR":16,"DEX":7})"),
       std::nullopt,
       {"Strength 16 is over point buy's highest, 15.", "Dexterity 7 is under point buy's lowest, 8."}},
      {scoresBuild("POINT_BUY", R"({"STR":16})"), "c1", {"Strength 16 is over this table's highest, 15."}},
      {scoresBuild("POINT_BUY", R"({"STR":16})", R"(,"tableRules":{})"),
       std::nullopt,
       {"Strength 16 is over its house rules' highest, 15."}},
      {scoresBuild("MANUAL", R"({"STR":18})"), std::nullopt, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(abilityScoreProblems(c.build, rules, c.campaign), c.problems);
}

TEST(AbilityScoreProblems, AMethodTheRulesLeaveOutIsReportedAlone) {
  // As a stored record that lists no method reads.
  const TableRules none = TableRules::fromJson(base::Json{{"methods", base::Json::array()}});
  // 18 would also be over the default highest, 15, but the method check returns first, so no
  // second message may appear.
  const CharacterBuild build = scoresBuild("POINT_BUY", R"({"STR":18})");
  EXPECT_EQ(abilityScoreProblems(build, none, "c1"), Strings{"Point buy isn't used at this table."});
  EXPECT_EQ(abilityScoreProblems(build, none, std::nullopt), Strings{"Point buy isn't allowed."});
  EXPECT_EQ(abilityScoreProblems(scoresBuild("MANUAL", "{}", R"(,"tableRules":{})"), none, std::nullopt),
            Strings{"Rolled or entered isn't in its house rules."});
}

TEST(AbilityScoreProblems, InAppRollingNeedsRollsOfThisCampaignArrangedAsTheScores) {
  const TableRules rules = TableRules().withRolling(RollingRule::inApp);
  const std::string scores = R"({"STR":18,"DEX":9,"CON":12,"INT":11,"WIS":13,"CHA":7})";
  // The values are in ascending order, unlike the scores: the order is free, while the numbers and
  // the campaign have to match.
  const std::string rolls = R"(,"abilityRolls":{"values":[7,9,11,12,13,18],"campaignId":"c1"})";
  EXPECT_TRUE(abilityScoreProblems(scoresBuild("MANUAL", scores, rolls), rules, "c1").empty());
  EXPECT_EQ(abilityScoreProblems(scoresBuild("MANUAL", scores, rolls), rules, "c2"),
            Strings{"Roll your scores at this table."});
  // Without any abilityRolls the scores are refused outside a campaign as well.
  EXPECT_EQ(abilityScoreProblems(scoresBuild("MANUAL", scores), rules, std::nullopt),
            Strings{"Roll your scores in the app."});
  EXPECT_TRUE(rollsInApp(scoresBuild("MANUAL", scores), rules));
  EXPECT_FALSE(rollsInApp(scoresBuild("POINT_BUY", scores), rules));
  // Default rules let scores be typed, so the app's dice aren't needed.
  EXPECT_FALSE(rollsInApp(scoresBuild("MANUAL", scores), TableRules()));
}

TEST(HitPointsFor, ATableRuleWinsOverTheBuildsChoice) {
  const CharacterBuild rolled = CharacterBuild::fromJson(base::Json::parse(R"({"hitPoints":"ROLLED"})"));
  EXPECT_EQ(hitPointsFor(TableRules().withHitPoints(HitPointRule::fixed), rolled), HitPointMethod::fixed);
  EXPECT_EQ(hitPointsFor(TableRules().withHitPoints(HitPointRule::rolled), CharacterBuild()), HitPointMethod::rolled);
  // Default rules leave the method to the player, so the build's own ROLLED stands.
  EXPECT_EQ(hitPointsFor(TableRules(), rolled), HitPointMethod::rolled);
}

}  // namespace
}  // namespace rules
