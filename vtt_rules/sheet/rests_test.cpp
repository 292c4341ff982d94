#include "vtt_rules/sheet/rests.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using sheet_test::resourceOf;

CharacterUses usesOf(const char* json) { return CharacterUses::fromJson(base::Json::parse(json)); }

CharacterSheet restSheet(int constitution = 14) {
  CharacterSheet::Fields fields;
  fields.hitDice = OrderedMap<int, int>({{6, 2}, {10, 3}});  // the sheet's order; what is left goes largest first
  fields.scores = {{Ability::constitution, constitution}};
  fields.resources = {resourceOf("second-wind", "Second Wind", 1, Rest::shortRest),
                      resourceOf("arcane", "Arcane Recovery", 4, Rest::longRest, 1),
                      resourceOf("rage", "Rage", 3, Rest::longRest), resourceOf("wand", "Wand", 7, std::nullopt)};
  fields.states = {
      SheetState{.key = "rage", .name = "Rage", .startedBy = "rage", .effects = {}, .summary = ""},
      SheetState{.key = "reckless", .name = "Reckless", .startedBy = "rage", .effects = {}, .summary = ""}};
  return CharacterSheet(fields);
}

TEST(Rests, HitDiceLeftAndRolled) {
  EXPECT_EQ(hitDiceLeft(restSheet(), usesOf(R"({"hitDice":{"10":1}})")), (HitDiceCounts{{10, 2}, {6, 2}}));
  EXPECT_EQ(hitDiceLeft(restSheet(), usesOf(R"({"hitDice":{"10":5}})")), (HitDiceCounts{{10, 0}, {6, 2}}));
  EXPECT_EQ(hitDiceLeft(restSheet(), usesOf(R"({"hitDice":{"10":5}})")).begin()->first, 10);
  EXPECT_EQ(withHitDiceSpent(usesOf(R"({"hitDice":{"10":1}})"), {{10, 1}, {6, 2}}).hitDice(),
            (std::map<int, int>{{6, 2}, {10, 2}}));

  EXPECT_EQ(hitDiceRoll(restSheet(), {{8, 2}, {10, 1}}), "2d8+1d10+6");
  EXPECT_EQ(hitDiceRoll(restSheet(), {{10, 0}, {8, 0}}), std::nullopt);
  EXPECT_EQ(hitDiceRoll(restSheet(8), {{6, 2}}), "2d6-2");
  EXPECT_EQ(hitDiceRoll(restSheet(10), {{8, 1}}), "1d8");
}

TEST(Rests, ShortAndLongRests) {
  const CharacterUses spent = usesOf(R"({"resources":{"second-wind":3,"arcane":3,"rage":3,"wand":2,"gone":1},
      "spellSlots":{"1":2},"pactSlots":2,"hitDice":{"10":1},"riders":{"hex":true},"states":["rage"],
      "companions":{"wolf":{"hp":4}},"form":"m1"})");
  const CharacterUses rested = afterShortRest(restSheet(), spent);
  EXPECT_EQ(rested.toJson()["resources"], base::Json::parse(R"({"arcane":2,"rage":3,"wand":2,"gone":1})"));
  EXPECT_EQ(rested.pactSlots(), 0);
  EXPECT_EQ(rested.slots(1), 2);
  EXPECT_EQ(rested.form(), "m1");
  EXPECT_EQ(rested.states(), spent.states());

  const CharacterUses slept = afterLongRest(restSheet(), spent);
  EXPECT_EQ(slept.toJson(), base::Json::parse(R"({"resources":{"wand":2},"spellSlots":{},"pactSlots":0,"hitDice":{},
      "riders":{},"states":[],"companions":{"wolf":{"hp":4,"tempHp":0}},"form":null})"));
}

TEST(Rests, SpendingSwitchesOnTheStatesItStarts) {
  const CharacterUses raging = withResourceSpent(restSheet(), CharacterUses(), "rage", 1);
  EXPECT_EQ(raging.states(), (std::set<std::string, std::less<>>{"rage", "reckless"}));
  EXPECT_EQ(withResourceSpent(restSheet(), raging.withoutState("reckless"), "rage", 2).states().size(), 2u);
  EXPECT_EQ(withResourceSpent(restSheet(), raging, "rage", 0).states(), raging.states());
  EXPECT_FALSE(withResourceSpent(restSheet(), raging, "rage", 0).resources().contains("rage"));
  EXPECT_TRUE(withResourceSpent(restSheet(), CharacterUses(), "wand", 1).states().empty());

  std::set<std::string, std::less<>> many;
  for (int i = 0; i < 20; ++i) many.insert("s" + std::to_string(i));
  const CharacterUses full = CharacterUses().copyWith({.states = many});
  EXPECT_EQ(withResourceSpent(restSheet(), full, "rage", 1).states(), many);
  // With one place left the first state in sheet order takes it.
  many.erase("s0");
  const auto states = withResourceSpent(restSheet(), CharacterUses().copyWith({.states = many}), "rage", 1).states();
  EXPECT_TRUE(states.contains("rage"));
  EXPECT_FALSE(states.contains("reckless"));
}

}  // namespace
}  // namespace rules
