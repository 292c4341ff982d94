/*
 * Pins down the JSON form of the table rules, how bad input is treated, the house-rule count and
 * the point-buy costs. Most cases parse a short JSON text through one helper and compare the
 * result with the shared defaults or with a value built by hand. The written form is compared as
 * exact text, so key order and the stored words are part of what is tested.
 */
#include "vtt_rules/table_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/errors.h"

namespace rules {
namespace {

using base::Json;

// Json::parse throws on malformed text, so the inputs here must be valid JSON even where the rules
// in them are wrong.
TableRules readTableRules(const char* json) { return TableRules::fromJson(Json::parse(json)); }

TEST(TableRules, AnEmptyObjectReadsAsTheDefaultsAndWritesThemOut) {
  const TableRules rules = readTableRules("{}");
  EXPECT_EQ(rules, defaultTableRules());
  EXPECT_EQ(
      rules.toJson().dump(),
      R"({"methods":["STANDARD_ARRAY","POINT_BUY","MANUAL"],"pointBuy":{"budget":27,"lowest":8,"highest":15},)"
      R"("rolling":"TYPED","backgroundIncreases":"LISTED","hitPoints":"PLAYER_CHOICE","criticalHits":"ROLL_TWICE",)"
      R"("partyHitPoints":"DESCRIBED"})");
  EXPECT_EQ(rules.houseRuleCount(), 0);
  EXPECT_TRUE(rules.pointBuy().isAsWritten());
}

// Every rule here differs from its default, so a key that was skipped in reading or writing would
// show.
TEST(TableRules, ReadsAndWritesEveryRule) {
  const char* json =
      R"({"methods":["POINT_BUY"],"pointBuy":{"budget":30,"lowest":6,"highest":17},"rolling":"IN_APP",)"
      R"("backgroundIncreases":"ANY","hitPoints":"ROLLED","criticalHits":"MAX_FIRST","partyHitPoints":"SHOWN"})";
  const TableRules rules = readTableRules(json);
  EXPECT_EQ(rules.methods(), TableRules::Methods{AbilityMethod::pointBuy});
  EXPECT_EQ(rules.pointBuy(), PointBuyRules(30, 6, 17));
  EXPECT_EQ(rules.rolling(), RollingRule::inApp);
  EXPECT_EQ(rules.backgroundIncreases(), BackgroundIncreaseRule::any);
  EXPECT_EQ(rules.hitPoints(), HitPointRule::rolled);
  EXPECT_EQ(rules.criticalHits(), CriticalHitRule::maxFirst);
  EXPECT_EQ(rules.partyHitPoints(), PartyHitPointRule::shown);
  // Compared character by character: the input must keep toJson's key order and have no spaces.
  EXPECT_EQ(rules.toJson().dump(), json);
  // Seven rules differ, but critical hits and party hit points are left out, which gives 5.
  EXPECT_EQ(rules.houseRuleCount(), 5);
}

TEST(TableRules, MethodsAreASet) {
  EXPECT_EQ(readTableRules(R"({"methods":[]})").methods(), TableRules::Methods{});
  // "ROLLED" is a word of HitPointRule, not of AbilityMethod, so nothing in this list counts and
  // the set is empty.
  EXPECT_EQ(readTableRules(R"({"methods":["ROLLED",3]})").methods(), TableRules::Methods{});
  EXPECT_EQ(readTableRules(R"({"methods":[]})").toJson()["methods"].dump(), "[]");
  EXPECT_EQ(readTableRules(R"({"methods":["MANUAL","ROLLED",3,null]})").methods(), TableRules::Methods{AbilityMethod::manual});
  // A bare string is not an array, so the default methods stay instead of being narrowed to
  // manual.
  EXPECT_EQ(readTableRules(R"({"methods":"MANUAL"})").methods(), defaultTableRules().methods());
  const TableRules reversed = readTableRules(R"({"methods":["MANUAL","STANDARD_ARRAY"]})");
  EXPECT_EQ(reversed.toJson()["methods"].dump(), R"(["STANDARD_ARRAY","MANUAL"])");
  const TableRules forward = readTableRules(R"({"methods":["STANDARD_ARRAY","MANUAL","MANUAL"]})");
  // The set drops the second "MANUAL" and the order of the input, so both texts give equal rules,
  // which must then hash alike.
  EXPECT_EQ(reversed, forward);
  EXPECT_EQ(std::hash<TableRules>{}(reversed), std::hash<TableRules>{}(forward));
  // Unequal values may share a hash in general; this holds for these two under the present hash
  // function and could need another pair if that changes.
  EXPECT_NE(std::hash<TableRules>{}(reversed), std::hash<TableRules>{}(defaultTableRules()));
}

TEST(TableRules, LenientAboutUnknownWordsStrictAboutTypes) {
  // An unknown word falls back to the first value, and a null beside it must not throw.
  EXPECT_EQ(readTableRules(R"({"rolling":"DICE","hitPoints":null})").rolling(), RollingRule::typed);
  EXPECT_THROW(readTableRules(R"({"rolling":5})"), base::TypeError);
  EXPECT_THROW(readTableRules(R"({"partyHitPoints":true})"), base::TypeError);
  EXPECT_THROW(readTableRules(R"({"pointBuy":{"budget":"30"}})"), base::TypeError);
  EXPECT_THROW(TableRules::fromJson(Json::array()), base::TypeError);
  // The fraction is cut off, not rounded: 30.7 becomes 30.
  EXPECT_EQ(readTableRules(R"({"pointBuy":{"budget":30.7}})").pointBuy(), PointBuyRules(30, 8, 15));
  // Null keeps the default budget of 27, and a number too large for an int stops at the largest
  // one.
  EXPECT_EQ(readTableRules(R"({"pointBuy":{"budget":null,"highest":1e40}})").pointBuy(), PointBuyRules(27, 8, 2147483647));
  EXPECT_EQ(readTableRules(R"({"pointBuy":"lots"})").pointBuy(), PointBuyRules());
}

TEST(TableRules, HouseRuleCountLeavesOutCriticalHitsAndPartyHitPoints) {
  const TableRules& defaults = defaultTableRules();
  // The first case changes two rules and still expects 0, since neither is counted. The point-buy
  // case moves one limit by 1, which is enough to count.
  const struct {
    TableRules rules;
    int count;
  } cases[] = {
      {defaults.withCriticalHits(CriticalHitRule::maxFirst).withPartyHitPoints(PartyHitPointRule::shown), 0},
      {defaults.withMethods({AbilityMethod::standardArray, AbilityMethod::pointBuy}), 1},
      {defaults.withPointBuy(PointBuyRules(27, 8, 16)), 1},
      {defaults.withRolling(RollingRule::inApp).withHitPoints(HitPointRule::fixed), 2},
      {defaults.withBackgroundIncreases(BackgroundIncreaseRule::any), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rules.houseRuleCount(), c.count);
  const TableRules changed = defaults.withRolling(RollingRule::inApp);
  EXPECT_EQ(changed.rolling(), RollingRule::inApp);
  // Setting the rule back gives a value equal to the defaults: equality looks at the fields, not
  // at how they were reached.
  EXPECT_EQ(changed.withRolling(RollingRule::typed), defaults);
}

// Three 15s cost 9 each and the 8s nothing, which uses the default budget of 27 exactly; a fourth
// 15 makes 36. The largest int gives 2 × 2147483647 − 21 = 4294967273, which needs the 64-bit
// total.
TEST(PointBuyRules, CostOfScores) {
  const struct {
    std::vector<int> scores;
    std::int64_t cost;
  } cases[] = {
      {{15, 15, 15, 8, 8, 8}, 27},
      {{15, 15, 15, 15, 8, 8}, 36},
      {{8}, 0},
      {{13}, 5},
      {{14}, 7},
      {{16}, 11},
      {{17}, 13},
      {{18}, 15},
      {{7}, -1},
      {{3}, -5},
      {{}, 0},
      {{2147483647}, 4294967273LL},
  };
  for (const auto& c : cases) EXPECT_EQ(PointBuyRules::spent(c.scores), c.cost);
  EXPECT_FALSE(PointBuyRules(30, 8, 15).isAsWritten());
  EXPECT_EQ(PointBuyRules::fromJson(PointBuyRules(30, 6, 17).toJson()), PointBuyRules(30, 6, 17));
  EXPECT_EQ(std::hash<PointBuyRules>{}(PointBuyRules()), std::hash<PointBuyRules>{}(PointBuyRules(27, 8, 15)));
}

}  // namespace
}  // namespace rules
