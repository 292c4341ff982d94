/*
 * Pins the exact wording of the item texts. The line functions are fed small JSON maps, many of
 * them incomplete or wrongly typed, because they must cope with half-edited data. The sample
 * attack cases first go through ItemData::fromJson, so they also depend on that parser accepting
 * their JSON. Expected strings are compared whole, so a change of separator, letter case or label
 * shows up here.
 */
#include "vtt_rules/item_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "vtt_rules/item_data.h"

namespace rules {
namespace {

using base::Json;

TEST(ItemTexts, KindAndMagicLines) {
  // Each row pairs a map with its full line. Besides the ordinary items, the rows cover an unknown
  // damage type, blank damage, a flag and a damage value of the wrong type, a base of 11.7 that
  // reads as 11, and a type that is blank or a list and so yields to the category's label.
  const struct {
    const char* data;
    const char* line;
  } kinds[] = {
      {R"({"category": "WEAPON", "weapon": {"martial": true, "damage": "1d8", "damageType": "SLASHING"}})",
       "Martial melee weapon · 1d8 Slashing"},
      {R"({"category": "WEAPON", "weapon": {"ranged": true, "damage": "1d6", "damageType": "SHINY"}})",
       "Simple ranged weapon · 1d6"},
      {R"({"category": "WEAPON"})", "Simple melee weapon"},
      {R"({"category": "WEAPON", "weapon": {"damage": "  "}})", "Simple melee weapon"},
      {R"({"category": "WEAPON", "weapon": {"martial": "yes", "damage": 4}})", "Simple melee weapon"},
      {R"({"category": "ARMOR", "armor": {"category": "MEDIUM", "base": 14}})", "Medium armor · AC 14 + Dex (max 2)"},
      {R"({"category": "ARMOR", "armor": {"category": "LIGHT", "base": 11.7}})", "Light armor · AC 11 + Dex"},
      {R"({"category": "ARMOR", "armor": {"category": "HEAVY"}})", "Heavy armor"},
      {R"({"category": "ARMOR"})", "Light armor"},
      {R"({"category": "SHIELD", "armor": {"category": "SHIELD", "base": 2}})", "Shield · +2 AC"},
      {R"({"category": "SHIELD", "armor": {"category": "SHIELD"}})", "Shield"},
      {R"({"category": "WONDROUS", "type": " Wondrous Item "})", "Wondrous item"},
      {R"({"category": "WAND", "type": "  "})", "Wand, rod or staff"},
      {R"({"category": "POTION", "type": ["Potion"]})", "Potion"},
      {R"({"category": "OTHER"})", "Gear"},
  };
  // The input is streamed into the failure message, since the loop would otherwise not show which
  // row failed.
  for (const auto& c : kinds) EXPECT_EQ(itemKindLine(Json::parse(c.data)), c.line) << c.data;

  // The third row shows that a bonus of 0 and a charges map without a maximum add nothing. In the
  // last row every value is unknown or of the wrong type, so only the fallback for rarity remains.
  const struct {
    const char* data;
    const char* line;
  } magic[] = {
      {R"({"rarity": "RARE", "bonus": 1, "attunement": {"required": true}, "charges": {"max": 3}})",
       "Rare · +1 · attunement · 3 charges"},
      {R"({"charges": {"max": 1}})", "No rarity yet · 1 charge"},
      {R"({"rarity": "VERY_RARE", "bonus": 0, "charges": {}})", "Very rare"},
      {R"({"rarity": "MYTHIC", "bonus": "+2", "attunement": true, "charges": {"max": "3"}})", "No rarity yet"},
  };
  for (const auto& c : magic) EXPECT_EQ(magicLine(Json::parse(c.data)), c.line) << c.data;
}

TEST(ItemTexts, ArmorAndBonusSentences) {
  EXPECT_EQ(armorSentence(ArmorCategory::light, 11), "AC 11 + Dexterity modifier");
  EXPECT_EQ(armorSentence(ArmorCategory::medium, 14), "AC 14 + Dexterity modifier (max 2)");
  EXPECT_EQ(armorSentence(ArmorCategory::heavy, std::nullopt), "AC ?");
  EXPECT_EQ(armorSentence(ArmorCategory::shield, 2), "+2 to AC");
  // Ammunition shares the weapon wording, while a shield, like other categories, gets the Armor
  // Class wording.
  EXPECT_EQ(bonusSentence(1, ItemCategory::ammunition), "+1 to attack and damage rolls");
  EXPECT_EQ(bonusSentence(2, ItemCategory::weapon), "+2 to attack and damage rolls");
  EXPECT_EQ(bonusSentence(3, ItemCategory::shield), "+3 to AC");
}

// EXPECT_TRUE records a failure but does not stop the test, so value_or supplies a default attack
// instead of reading an empty optional.
SampleAttack attackOf(const char* json) {
  const auto attack = sampleAttack(ItemData::fromJson(Json::parse(json)));
  EXPECT_TRUE(attack) << json;
  return attack.value_or(SampleAttack{});
}

TEST(ItemTexts, TheSampleAttack) {
  EXPECT_FALSE(sampleAttack(ItemData::fromJson(Json::parse(R"({"category": "RING"})"))));

  const SampleAttack longsword = attackOf(R"({"category": "WEAPON", "bonus": 1, "weapon": {"martial": true,
      "damage": "1d8", "damageType": "SLASHING", "versatile": "1d10", "properties": ["VERSATILE"],
      "mastery": "SAP"}})");
  // The bonus of 1 gives 1 + 3 = 4 on both damage lines and 1 + 5 = 6 to hit. The item lists
  // VERSATILE, yet the properties hold only the mastery, because the two damage lines already show
  // it.
  EXPECT_EQ(longsword, (SampleAttack{.ability = Ability::strength,
                                     .damage = {{"One-handed", "1d8+4 slashing"}, {"Two-handed", "1d10+4 slashing"}},
                                     .properties = "Mastery: Sap",
                                     .range = "Reach 5 ft.",
                                     .attackBonus = 6}));

  const SampleAttack longbow = attackOf(R"({"category": "WEAPON", "weapon": {"ranged": true, "damage": "1d8",
      "damageType": "PIERCING", "properties": ["AMMUNITION", "HEAVY", "TWO_HANDED"], "ammunition": "Arrow",
      "range": {"normal": 150, "long": 600}}})");
  EXPECT_EQ(longbow.ability, Ability::dexterity);
  // Without a bonus only the ability modifier of 3 is added, and without a versatile die the one
  // damage line has no label.
  EXPECT_EQ(longbow.damage, (std::vector<SampleDamage>{{std::nullopt, "1d8+3 piercing"}}));
  EXPECT_EQ(longbow.properties, "Ammunition (Arrow) · Heavy · Two-Handed");
  EXPECT_EQ(longbow.range, "150/600 ft.");
  EXPECT_EQ(longbow.attackBonus, 5);

  // A melee weapon with a range shows both its 5 ft. reach and its throwing distances.
  EXPECT_EQ(attackOf(R"({"category": "WEAPON", "weapon": {"damage": "1d4", "damageType": "PIERCING",
      "properties": ["FINESSE", "THROWN"], "range": {"normal": 20, "long": 60}}})").range, "5 ft., thrown 20/60 ft.");
  EXPECT_EQ(attackOf(R"({"category": "WEAPON", "weapon": {"damage": "1d10", "damageType": "PIERCING",
      "properties": ["REACH"]}})").range, "Reach 10 ft.");
  // A ranged weapon lacking a range falls back to the reach text, which depends on the missing
  // range being tested first.
  EXPECT_EQ(attackOf(R"({"category": "WEAPON", "weapon": {"ranged": true, "damage": "1d4", "damageType": "BLUDGEONING",
      "properties": ["AMMUNITION"]}})").range, "Reach 5 ft.");
}

}  // namespace
}  // namespace rules
