/*
 * Checks how condition effects and condition data are read from JSON, and how the level limit is
 * worked out. The effect tests go through tryParse, first with objects that must give a record and
 * then with ones that must give none. The data tests show the difference in strictness: a bad
 * effect disappears, while a bad field of the condition itself throws. One test goes through a
 * whole content entry, to show that its "data" reaches the condition reader.
 */
#include "vtt_rules/condition_effect.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "vtt_rules/condition_data.h"
#include "vtt_rules/content_entry.h"

namespace rules {
namespace {

using base::Json;

// Takes JSON text; Json::parse throws on malformed text, so a none result means that valid JSON
// was refused as an effect.
std::optional<ConditionEffect> parseEffect(const char* json) { return ConditionEffect::tryParse(Json::parse(json)); }

TEST(ConditionEffect, ReadsEveryTypeWithItsFields) {
  // Words match by exact case, so "save" and "str" are skipped along with the unknown "FOO" and
  // the number 3, and the rest of the effect still reads.
  const auto mode = parseEffect(
      R"({"type":"rollMode","mode":"ADVANTAGE","rolls":["ATTACK","FOO",3,"save"],"abilities":["STR","str"]})");
  ASSERT_TRUE(mode && mode->as<ConditionRollMode>());
  EXPECT_EQ(mode->as<ConditionRollMode>()->rolls(), std::vector<ConditionRolls>{ConditionRolls::attack});
  EXPECT_EQ(mode->as<ConditionRollMode>()->abilities(), std::vector<Ability>{Ability::strength});

  // The amount 2.9 is cut to 2, not rounded to 3, and the string "true" does not switch perLevel
  // on.
  const auto penalty = parseEffect(R"({"type":"d20Penalty","amount":2.9,"perLevel":"true"})");
  ASSERT_TRUE(penalty && penalty->as<ConditionD20Penalty>());
  EXPECT_EQ(penalty->as<ConditionD20Penalty>()->amount(), 2);
  EXPECT_FALSE(penalty->as<ConditionD20Penalty>()->perLevel());

  // The number 1 is not the JSON value true, so halve stays off without failing the effect.
  const auto speed = parseEffect(R"({"type":"speed","reduce":5,"perLevel":true,"halve":1})");
  ASSERT_TRUE(speed && speed->as<ConditionSpeed>());
  EXPECT_EQ(speed->as<ConditionSpeed>()->set(), std::nullopt);
  EXPECT_EQ(speed->as<ConditionSpeed>()->reduce(), 5);
  EXPECT_TRUE(speed->as<ConditionSpeed>()->perLevel());
  EXPECT_FALSE(speed->as<ConditionSpeed>()->halve());

  // Spaces go from the inside of the amount as well as from its ends.
  const auto bonus = parseEffect(R"({"type":"d20Bonus","amount":" 1d4 + 1 ","rolls":["D20"]})");
  ASSERT_TRUE(bonus && bonus->as<ConditionD20Bonus>());
  EXPECT_EQ(bonus->as<ConditionD20Bonus>()->amount(), "1d4+1");

  const auto damage = parseEffect(R"({"type":"damageBonus","amount":"-1d4","damageType":"FIRE","attacks":"WEAPON"})");
  ASSERT_TRUE(damage && damage->as<ConditionDamageBonus>());
  EXPECT_EQ(damage->as<ConditionDamageBonus>()->damageType(), DamageType::fire);
  EXPECT_TRUE(damage->as<ConditionDamageBonus>()->weaponOnly());
  // Any word but "WEAPON" is accepted and means all attacks.
  EXPECT_FALSE(parseEffect(R"({"type":"damageBonus","amount":"1","damageType":"FIRE","attacks":"ALL"})")
                   ->as<ConditionDamageBonus>()
                   ->weaponOnly());

  EXPECT_EQ(parseEffect(R"({"type":"attacksAgainst","mode":"DISADVANTAGE","within":5})")
                ->as<ConditionAttacksAgainst>()
                ->within(),
            5);
  EXPECT_EQ(parseEffect(R"({"type":"criticalWithin","feet":5})")->as<ConditionCriticalWithin>()->feet(), 5);
  // An empty reminder text is still a string, so it reads; the null text in the next test does
  // not.
  EXPECT_EQ(parseEffect(R"({"type":"reminder","text":""})")->as<ConditionReminder>()->text(), "");
  EXPECT_EQ(parseEffect(R"({"type":"includes","condition":"incapacitated"})")->as<ConditionIncludes>()->condition(),
            "incapacitated");
  EXPECT_EQ(parseEffect(R"({"type":"failSaves","abilities":["STR","DEX"]})")->as<ConditionFailSaves>()->abilities(),
            (std::vector<Ability>{Ability::strength, Ability::dexterity}));
}

TEST(ConditionEffect, UnreadableEffectsAreNone) {
  const char* cases[] = {
      R"("rollMode")",
      R"([{"type":"rollMode"}])",
      R"({"mode":"ADVANTAGE"})",
      R"({"type":"RollMode","mode":"ADVANTAGE"})",
      R"({"type":7})",
      R"({"type":"rollMode","mode":"advantage"})",
      R"({"type":"rollMode"})",
      R"({"type":"rollMode","mode":"ADVANTAGE","rolls":"ATTACK"})",
      R"({"type":"failSaves","abilities":{"STR":true}})",
      R"({"type":"d20Penalty"})",
      R"({"type":"d20Penalty","amount":"2"})",
      R"({"type":"speed","set":"0"})",
      R"({"type":"attacksAgainst","mode":"ADVANTAGE","within":"5"})",
      R"({"type":"criticalWithin"})",
      R"({"type":"reminder","text":null})",
      R"({"type":"includes","condition":5})",
      R"({"type":"d20Bonus","amount":4})",
      R"({"type":"d20Bonus","amount":"0d4"})",
      R"({"type":"d20Bonus","amount":"101d6"})",
      R"({"type":"d20Bonus","amount":"1d1001"})",
      R"({"type":"d20Bonus","amount":"12345"})",
      R"({"type":"d20Bonus","amount":"1+2+3+4+5"})",
      R"({"type":"d20Bonus","amount":"1d4+"})",
      R"({"type":"d20Bonus","amount":"+"})",
      R"({"type":"d20Bonus","amount":"1d4\u22121"})",
      R"({"type":"d20Bonus","amount":"1D4"})",
      R"({"type":"damageBonus","amount":"1d4"})",
      R"({"type":"damageBonus","amount":"1d4","damageType":"fire"})",
  };
  for (const char* json : cases) EXPECT_EQ(parseEffect(json), std::nullopt) << json;

  const char* amounts[] = {"100d1000", "-1d4", "+2", "1+2+3+4", "0000", "d20", "1d4-1d6+10-3"};
  // Only "d20" is expected to fail, because the number of dice must be written out; "1d20" would
  // read. "100d1000" and "1+2+3+4" sit exactly on the limits.
  for (const char* amount : amounts) {
    const Json json = {{"type", "d20Bonus"}, {"amount", amount}};
    EXPECT_EQ(ConditionEffect::tryParse(json).has_value(), std::string_view(amount) != "d20") << amount;
  }
  // A text longer than any amount is refused before it is scanned.
  const Json spaced = {{"type", "d20Bonus"}, {"amount", "1d4" + std::string(2000, ' ')}};
  // The text has 2003 characters, over the limit of 1000, although it would shrink to a valid
  // "1d4" once its spaces were removed.
  EXPECT_EQ(ConditionEffect::tryParse(spaced), std::nullopt);
}

TEST(ConditionData, ReadsItsFieldsAndKeepsTheEffectsThatRead) {
  const ConditionData exhaustion = ConditionData::fromJson(Json::parse(R"({
    "description": "Tired.", "levels": 6, "icon": "bed",
    "effects": ["reminder", {"type": "glow"}, {"type": "d20Penalty", "amount": 2, "perLevel": true},
                {"type": "reminder", "text": "Rest."}]})"));
  EXPECT_EQ(exhaustion.kind(), ContentKind::condition);
  EXPECT_EQ(exhaustion.description(), "Tired.");
  EXPECT_EQ(exhaustion.levels(), 6);
  EXPECT_EQ(exhaustion.icon(), "bed");
  // Two of the four elements remain, in their stored order: the bare string and the unknown type
  // "glow" are dropped.
  ASSERT_EQ(exhaustion.effects().size(), 2u);
  EXPECT_NE(exhaustion.effects()[0].as<ConditionD20Penalty>(), nullptr);
  EXPECT_NE(exhaustion.effects()[1].as<ConditionReminder>(), nullptr);

  // Absent levels and effects are no error and give none and an empty list.
  const ConditionData blank = ConditionData::fromJson(Json::parse(R"({"description":""})"));
  EXPECT_EQ(blank.levels(), std::nullopt);
  EXPECT_TRUE(blank.effects().empty());

  // "levels" is stricter than the numbers inside effects: 2.0 throws here, while an effect's
  // amount of 2.9 is cut to 2.
  for (const char* json :
       {R"({"effects":{}})", R"({"description":1})", R"({"icon":true})", R"({"levels":2.0})", R"({"levels":"3"})"}) {
    EXPECT_THROW(ConditionData::fromJson(Json::parse(json)), base::TypeError) << json;
  }
}

// The "data" object has no description, levels or icon, and the condition still parses with its
// one effect.
TEST(ConditionData, AnEntryParsesItsCondition) {
  const ContentEntry entry = ContentEntry::fromJson(Json::parse(
      R"({"id":"c1","source":"SRD_5_2","kind":"CONDITION","key":"poisoned","name":"Poisoned",
          "data":{"effects":[{"type":"rollMode","mode":"DISADVANTAGE","rolls":["ATTACK","CHECK"]}]}})"));
  ASSERT_NE(entry.parsedAs<ConditionData>(), nullptr);
  EXPECT_EQ(entry.parsedAs<ConditionData>()->effects().size(), 1u);
}

// The cap of 6 lowers exhaustion only when its levels exceed it, leaves other keys alone and adds
// no limit where there are no levels.
TEST(ConditionData, LevelLimit) {
  EXPECT_EQ(conditionLevelLimit("exhaustion", 9), 6);
  EXPECT_EQ(conditionLevelLimit("exhaustion", 4), 4);
  EXPECT_EQ(conditionLevelLimit("poisoned", 9), 9);
  EXPECT_EQ(conditionLevelLimit("exhaustion", std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace rules
