#include "vtt_rules/sheet/riders.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using sheet_test::spellOf;

// A rider spell of `parts` damage parts whose scope is `scope`.
SheetSpell riderSpell(const std::string& name, int parts, const char* scope = "ATTACKS") {
  std::string damage;
  for (int i = 0; i < parts; ++i)
    damage += std::string(i ? "," : "") + R"({"expression":"1d6","damageType":"RADIANT"})";
  return spellOf(name, std::string(R"({"school":"EVOCATION","level":1,"roll":{"kind":"RIDER","appliesTo":")") + scope +
                           R"(","damage":[)" + damage + "]}}");
}

CharacterSheet riderSheetWith(std::vector<SheetSpell> spells, std::vector<SheetState> states = {}) {
  CharacterSheet::Fields fields;
  fields.level = 5;
  fields.spells = std::move(spells);
  fields.states = std::move(states);
  return CharacterSheet(fields);
}

CharacterUses ridersOn(std::vector<std::pair<std::string, bool>> riders) {
  CharacterUses uses;
  for (const auto& [key, on] : riders) uses = uses.withRider(key).withRiderOn(key, on);
  return uses;
}

TEST(Riders, TheFivePartLimit) {
  const CharacterSheet sheet =
      riderSheetWith({riderSpell("Bravery", 3), riderSpell("Anger", 3), riderSpell("Calm", 2), riderSpell("Doom", 6)});
  auto riders = activeRiders(sheet, ridersOn({{"bravery-id", true}, {"anger-id", true}}));
  ASSERT_EQ(riders.size(), 2u);
  EXPECT_EQ(riders[0].name, "Anger");  // by spell name
  EXPECT_TRUE(riders[0].applies);
  EXPECT_FALSE(riders[1].applies);
  EXPECT_TRUE(riders[1].roll);

  riders = activeRiders(sheet, ridersOn({{"bravery-id", true}, {"calm-id", true}}));
  EXPECT_TRUE(riders[0].applies && riders[1].applies);
  EXPECT_FALSE(activeRiders(sheet, ridersOn({{"doom-id", true}}))[0].applies);

  // A rider that is off takes no parts and still applies; a later, smaller one fits after a big one fails.
  riders =
      activeRiders(sheet, ridersOn({{"anger-id", false}, {"bravery-id", true}, {"doom-id", true}, {"calm-id", true}}));
  EXPECT_EQ(riders[0].name, "Anger");
  EXPECT_TRUE(riders[0].applies);
  EXPECT_TRUE(riders[1].applies);   // Bravery 3
  EXPECT_TRUE(riders[2].applies);   // Calm 2
  EXPECT_FALSE(riders[3].applies);  // Doom 6
  EXPECT_EQ(riders[2].summary(), "+1d6 radiant + 1d6 radiant");
}

TEST(Riders, ExtrasAndMissingSpells) {
  SheetSpell unprepared = riderSpell("Sleepy", 1);
  unprepared.prepared = false;
  const CharacterSheet sheet = riderSheetWith({riderSpell("Smite", 1, "WEAPON_ATTACKS"), riderSpell("Hex", 1), unprepared});
  const auto riders =
      activeRiders(sheet, ridersOn({{"smite-id", true}, {"hex-id", true}, {"gone", true}, {"sleepy-id", true}}));
  ASSERT_EQ(riders.size(), 4u);
  EXPECT_EQ(riders[0].name, "A rider");  // the empty name sorts first
  EXPECT_EQ(riders[0].roll, std::nullopt);
  EXPECT_EQ(riders[0].summary(), "+");
  EXPECT_EQ(riders[2].name, "Sleepy");
  EXPECT_EQ(riders[2].roll, std::nullopt);

  const auto weapon = riderExtras(riders, true);
  ASSERT_EQ(weapon.size(), 2u);
  EXPECT_EQ(weapon[0].name(), "Hex");
  EXPECT_EQ(weapon[0].condition(), "While Hex is on the target");
  EXPECT_EQ(weapon[0].parts(), std::vector<DamagePart>{DamagePart("1d6", DamageType::radiant)});
  EXPECT_EQ(weapon[1].name(), "Smite");
  const auto spellAttack = riderExtras(riders, false);
  ASSERT_EQ(spellAttack.size(), 1u);
  EXPECT_EQ(spellAttack[0].name(), "Hex");
  EXPECT_TRUE(activeRiders(sheet, CharacterUses()).empty());
}

TEST(Riders, ActiveStates) {
  const CharacterSheet sheet = riderSheetWith(
      {}, {SheetState{.key = "rage", .name = "Rage", .startedBy = std::nullopt, .effects = {}, .summary = ""},
           SheetState{.key = "dodge", .name = "Dodging", .startedBy = std::nullopt, .effects = {}, .summary = ""}});
  const auto uses = CharacterUses().copyWith(
      {.states = std::set<std::string, std::less<>>{"rage", "dodge", "eyes-of-the-grave", "a-b"}});
  const auto states = activeStates(sheet, uses);
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states[0].name, "Rage");
  EXPECT_EQ(states[1].name, "Dodging");
  ASSERT_TRUE(states[1].state);
  EXPECT_EQ(states[2].name, "A B");
  EXPECT_EQ(states[3].name, "Eyes Of The Grave");
  EXPECT_EQ(states[3].state, std::nullopt);
  EXPECT_TRUE(activeStates(sheet, CharacterUses()).empty());
}

}  // namespace
}  // namespace rules
