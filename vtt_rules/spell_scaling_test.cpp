#include "vtt_rules/spell_scaling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rules {
namespace {

using base::Json;

// A 3rd-level spell's roll of 8d6 fire, as the grid sees it.
Json fireballRoll(const char* extra = "") {
  return Json::parse(std::string(R"({"damage": [{"expression": "8d6", "damageType": "FIRE"}])") + extra + "}");
}

TEST(SpellScaling, DiceArithmetic) {
  EXPECT_EQ(addDice("8d6", "1d6", 2), "10d6");
  EXPECT_EQ(addDice("2d8+3", "1d8+1", 1), "3d8+4");
  EXPECT_EQ(addDice("1d6", "1d4", 2), "1d6+2d4");
  EXPECT_EQ(addDice("2d6-1", "1", 1), "2d6-1+1");
  EXPECT_EQ(addDice("2d6 + 1", "1d6", 0), "2d6 + 1");
  // A "-" term is taken away, never merged as if positive.
  EXPECT_EQ(addDice("2d6", "-1d6", 2), "2d6-2d6");
  EXPECT_EQ(addDice("2d6-1d6", "-1d6", 1), "2d6-2d6");
  EXPECT_EQ(multiplyDice("2d6+1", 3), "6d6+1");
  EXPECT_EQ(multiplyDice("1d10 + 2d4", 2), "2d10+4d4");
  EXPECT_EQ(multiplyDice("1d2d3", 2), "2d2d3");
  EXPECT_TRUE(same({"1d6", "2d4"}, {"1d6", "2d4"}));
  EXPECT_FALSE(same({"1d6"}, {"1d6", ""}));
}

TEST(SpellScaling, FillInWritesFullDiceStepsForEveryLevel) {
  Json roll = fireballRoll();
  writeScaling(roll, eachLevelAdds(scalingTable(roll, 3), "1d6", 0));
  ASSERT_EQ(roll["scaling"].size(), 6u);
  EXPECT_EQ(roll["scaling"][0], Json::parse(R"({"at": 4, "damage": [{"expression": "9d6", "damageType": "FIRE"}]})"));
  EXPECT_EQ(roll["scaling"][5]["damage"][0]["expression"], "14d6");
  EXPECT_FALSE(roll.contains("targets"));

  // Invalid added dice leave every column as the first: nothing differs, so no steps.
  writeScaling(roll, eachLevelAdds(scalingTable(roll, 3), "", 1));
  EXPECT_FALSE(roll.contains("scaling"));

  // Two parts: only the first grows; the steps carry both with their types.
  Json twoParts = Json::parse(
      R"({"damage": [{"expression": "2d6", "damageType": "FIRE"}, {"expression": "1d4", "damageType": "COLD"}]})");
  writeScaling(twoParts, eachLevelAdds(scalingTable(twoParts, 8), "1d6", 0));
  EXPECT_EQ(twoParts["scaling"], Json::parse(R"([{"at": 9, "damage": [{"expression": "3d6", "damageType": "FIRE"},
                                                                       {"expression": "1d4", "damageType": "COLD"}]}])"));

  // A 9th-level spell has one column; filling in changes nothing.
  Json ninth = fireballRoll();
  writeScaling(ninth, eachLevelAdds(scalingTable(ninth, 9), "1d6", 0));
  EXPECT_EQ(ninth, fireballRoll());
}

TEST(SpellScaling, FillInTargetsOnlyWhenTheDiceAreNotValid) {
  Json roll = fireballRoll(R"(, "targets": 3)");
  writeScaling(roll, eachLevelAdds(scalingTable(roll, 3), "", 1));
  ASSERT_EQ(roll["scaling"].size(), 6u);
  for (int k = 0; k < 6; ++k) {
    const Json expected{{"at", 4 + k}, {"targets", 4 + k}};
    EXPECT_EQ(roll["scaling"][static_cast<std::size_t>(k)], expected);
  }
  EXPECT_EQ(roll["targets"], 3);
}

TEST(SpellScaling, CantripSteps) {
  Json dice = Json::parse(R"({"damage": [{"expression": "1d10", "damageType": "FIRE"}]})");
  writeScaling(dice, cantripSteps(scalingTable(dice, 0)));
  EXPECT_EQ(dice["scaling"], Json::parse(R"([{"at": 5, "damage": [{"expression": "2d10", "damageType": "FIRE"}]},
                                              {"at": 11, "damage": [{"expression": "3d10", "damageType": "FIRE"}]},
                                              {"at": 17, "damage": [{"expression": "4d10", "damageType": "FIRE"}]}])"));
  Json beams = Json::parse(R"({"damage": [{"expression": "1d10", "damageType": "FORCE"}], "targets": 1})");
  writeScaling(beams, cantripSteps(scalingTable(beams, 0)));
  EXPECT_EQ(beams["scaling"], Json::parse(R"([{"at": 5, "targets": 2}, {"at": 11, "targets": 3}, {"at": 17, "targets": 4}])"));
}

TEST(SpellScaling, EditedCellsKeepOnlyTheChanges) {
  // 8d6 at 3rd with 9d6 at 4 and 10d6 at 5; the 5th-level cell edited to 9d6.
  Json roll = fireballRoll(R"(, "scaling": [{"at": 4, "damage": [{"expression": "9d6", "damageType": "FIRE"}]},
                                            {"at": 5, "damage": [{"expression": "10d6", "damageType": "FIRE"}]}])");
  writeScaling(roll, withDiceCell(scalingTable(roll, 3), 2, 0, "9d6"));
  ASSERT_EQ(roll["scaling"].size(), 2u);
  EXPECT_EQ(roll["scaling"][0]["at"], 4);
  EXPECT_EQ(roll["scaling"][0]["damage"][0]["expression"], "9d6");
  EXPECT_EQ(roll["scaling"][1]["at"], 6);
  EXPECT_EQ(roll["scaling"][1]["damage"][0]["expression"], "10d6");

  // The first column is the roll itself; the later columns keep the old dice as a step at the next level.
  Json plain = fireballRoll();
  writeScaling(plain, withDiceCell(scalingTable(plain, 3), 0, 0, "2d6 + 1d4"));
  EXPECT_EQ(plain["damage"][0]["expression"], "2d6+1d4");
  EXPECT_EQ(plain["scaling"], Json::parse(R"([{"at": 4, "damage": [{"expression": "8d6", "damageType": "FIRE"}]}])"));

  // An emptied or non-numeric targets cell keeps the old count; a typed one is stored unbounded.
  Json counted = fireballRoll(R"(, "targets": 3)");
  const auto table = scalingTable(counted, 3);
  EXPECT_EQ(withTargetsCell(table, 0, ""), table);
  EXPECT_EQ(withTargetsCell(table, 0, "x"), table);
  writeScaling(counted, withTargetsCell(table, 0, "250"));
  EXPECT_EQ(counted["targets"], 250);
  EXPECT_EQ(counted["scaling"], Json::parse(R"([{"at": 4, "targets": 3}])"));
}

}  // namespace
}  // namespace rules
