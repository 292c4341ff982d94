/*
 * Pins the exact wording of condition effects: the sentence for each kind, the short roll summary
 * and the notes under rolls. The first two are tables of JSON and expected text, so a new wording
 * case is one more row. The notes are read from resolved ConditionEffects, which also covers the
 * way levels and labels reach them. Minus signs are expected as U+2212, not as a hyphen.
 */
#include "vtt_rules/condition_texts.h"

#include <gtest/gtest.h>

namespace rules {
namespace {

using base::Json;

// Dereferences the parse result unchecked, so the JSON must be an effect that tryParse accepts; a
// mistyped row is undefined behaviour, not a failed expectation.
ConditionEffect textEffect(const char* json) { return *ConditionEffect::tryParse(Json::parse(json)); }

TEST(ConditionTexts, OneSentencePerEffect) {
  // Besides one plain row per kind, several rows hold edge cases of the roll phrase: rolls listed
  // out of order, an empty list, D20 narrowed by an ability, and an ability beside attacks only,
  // where it vanishes from the text.
  const struct {
    const char* effect;
    const char* sentence;
  } cases[] = {
      {R"({"type":"rollMode","mode":"DISADVANTAGE","rolls":["ATTACK"]})", "Disadvantage on attack rolls"},
      {R"({"type":"rollMode","mode":"ADVANTAGE","rolls":["CHECK","SAVE"],"abilities":["STR","DEX"]})",
       "Advantage on Strength and Dexterity ability checks and saving throws"},
      {R"({"type":"rollMode","mode":"ADVANTAGE","rolls":[]})", "Advantage on d20 tests"},
      {R"({"type":"rollMode","mode":"ADVANTAGE","rolls":["D20"],"abilities":["WIS"]})",
       "Advantage on attack rolls, and Wisdom ability checks and saving throws"},
      {R"({"type":"rollMode","mode":"ADVANTAGE","rolls":["ATTACK"],"abilities":["WIS"]})", "Advantage on attack rolls"},
      {R"({"type":"rollMode","mode":"ADVANTAGE","rolls":["SAVE","ATTACK","CHECK"]})",
       "Advantage on attack rolls, ability checks and saving throws"},
      {R"({"type":"failSaves","abilities":["STR","DEX","WIS"]})", "Fails Strength, Dexterity and Wisdom saving throws"},
      {R"({"type":"d20Penalty","amount":2,"perLevel":true})", "\u22122 to d20 tests per level"},
      {R"({"type":"d20Penalty","amount":1,"rolls":["ATTACK","SAVE"]})", "\u22121 to attack rolls and saving throws"},
      {R"({"type":"speed","set":0})", "Speed becomes 0"},
      {R"({"type":"speed","set":10})", "Speed becomes 10 feet"},
      {R"({"type":"speed","reduce":5,"perLevel":true})", "Speed lowered by 5 feet per level"},
      {R"({"type":"speed","halve":true})", "Speed halved"},
      {R"({"type":"speed"})", "Speed halved"},  // as written, although it changes nothing
      {R"({"type":"damageBonus","amount":"2","damageType":"FIRE","attacks":"WEAPON"})",
       "+2 fire damage on weapon hits"},
      {R"({"type":"damageBonus","amount":"-1d4","damageType":"NECROTIC"})", "\u22121d4 necrotic damage on every hit"},
      {R"({"type":"d20Bonus","amount":"1d4","rolls":["ATTACK","SAVE"]})", "+1d4 to attack rolls and saving throws"},
      {R"({"type":"includes","condition":"incapacitated"})", "Includes Incapacitated"},
      {R"({"type":"includes","condition":"heat-stroke"})", "Includes Heat stroke"},
      {R"({"type":"attacksAgainst","mode":"ADVANTAGE","within":5})",
       "Attacks against it have Advantage from within 5 feet"},
      {R"({"type":"attacksAgainst","mode":"DISADVANTAGE"})", "Attacks against it have Disadvantage"},
      {R"({"type":"criticalWithin","feet":5})", "Hits from within 5 feet are critical hits"},
      {R"({"type":"reminder","text":"Can't speak."})", "Can't speak."},
  };
  // Prints the JSON on failure, since all rows share this one line and could not be told apart
  // otherwise.
  for (const auto& c : cases) EXPECT_EQ(describeConditionEffect(textEffect(c.effect)), c.sentence) << c.effect;
  // A display name given by the caller wins over the words made from the key, which for the same
  // effect in the table are "Heat stroke".
  EXPECT_EQ(describeConditionEffect(textEffect(R"({"type":"includes","condition":"heat-stroke"})"),
                                    {{"heat-stroke", "Heatstroke"}}),
            "Includes Heatstroke");
  EXPECT_EQ(reminderText(textEffect(R"({"type":"reminder","text":"x"})")), "x");
  // A set speed has a sentence but is no reminder, so only describeConditionEffect has words for
  // it.
  EXPECT_EQ(reminderText(textEffect(R"({"type":"speed","set":0})")), std::nullopt);
}

// Builds the applied condition directly, without a library. The name doubles as the key, and the
// level is handed over unchanged, so a row has to give one that suits its data.
AppliedCondition appliedOf(const char* name, const char* data, std::optional<int> level = std::nullopt) {
  return AppliedCondition(name, name, ConditionData::fromJson(Json::parse(data)), level, std::nullopt);
}

TEST(ConditionTexts, RollSummaries) {
  // The two per-level penalties show the multiplier: 2 at level 3 gives 6, while 2 without a level
  // stays 2. The first of them also has a speed effect and the last row only a reminder, and
  // neither leaves a piece in the summary.
  const struct {
    const char* data;
    std::optional<int> level;
    const char* summary;
  } cases[] = {
      {R"({"effects":[{"type":"rollMode","mode":"DISADVANTAGE","rolls":["ATTACK"]}]})", std::nullopt,
       "Disadv. attacks"},
      {R"({"effects":[{"type":"rollMode","mode":"ADVANTAGE","rolls":["CHECK","SAVE"],"abilities":["STR","DEX"]}]})",
       std::nullopt, "Adv. STR, DEX checks, STR, DEX saves"},
      {R"({"effects":[{"type":"rollMode","mode":"ADVANTAGE","rolls":[]}]})", std::nullopt, "Adv. d20"},
      {R"({"effects":[{"type":"rollMode","mode":"ADVANTAGE","rolls":["D20"],"abilities":["WIS"]}]})", std::nullopt,
       "Adv. attacks, WIS checks, WIS saves"},
      {R"({"levels":6,"effects":[{"type":"d20Penalty","amount":2,"perLevel":true},{"type":"speed","reduce":5}]})", 3,
       "\u22126 d20"},
      {R"({"effects":[{"type":"d20Penalty","amount":2,"perLevel":true,"rolls":["CHECK"]}]})", std::nullopt,
       "\u22122 checks"},
      {R"({"effects":[{"type":"damageBonus","amount":"2","damageType":"FIRE","attacks":"WEAPON"},
                      {"type":"d20Bonus","amount":"-1d4","rolls":["ATTACK","SAVE"]},
                      {"type":"failSaves","abilities":["STR","DEX"]}]})",
       std::nullopt, "+2 fire; \u22121d4 attacks, saves; fails STR, DEX saves"},
      {R"({"effects":[{"type":"reminder","text":"x"}]})", std::nullopt, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(conditionRollSummary(appliedOf("X", c.data, c.level)), c.summary) << c.data;
}

TEST(ConditionTexts, RollNotesNameTheirConditionOnce) {
  // Poisoned holds the same roll mode twice with a reminder in between, and only one note may come
  // of the three.
  ConditionLibrary library;
  library.emplace("poisoned", ConditionSource{ConditionData::fromJson(Json::parse(R"({"effects":[
      {"type":"rollMode","mode":"DISADVANTAGE","rolls":["ATTACK"]},{"type":"reminder","text":"Sick"},
      {"type":"rollMode","mode":"DISADVANTAGE","rolls":["ATTACK"]}]})")),
                                              "Poisoned"});
  // One effect of each kind that makes a note, plus a set speed that must not. The amount per
  // level is 2, so level 3 has to show 6.
  library.emplace("exhaustion", ConditionSource{ConditionData::fromJson(Json::parse(R"({"levels":6,"effects":[
      {"type":"d20Penalty","amount":2,"perLevel":true},{"type":"speed","set":0},
      {"type":"d20Bonus","amount":"1d4","rolls":["SAVE"]},{"type":"failSaves","abilities":["CON"]},
      {"type":"damageBonus","amount":"1","damageType":"ACID"}]})")),
                                                "Exhaustion"});
  const CreatureCondition conditions[] = {{"poisoned", std::nullopt}, {"exhaustion", 3}};
  // Notes follow the conditions as given and, within each, the order of its effects. Every note
  // ends in the label with its level, even those whose amount does not depend on it.
  EXPECT_EQ(
      ConditionEffects::ofData(conditions, library).rollNotes(),
      (std::vector<std::string>{"Disadvantage on attack rolls: Poisoned", "\u22126 to d20 tests: Exhaustion 3",
                                "+1d4 to saving throws: Exhaustion 3", "Fails Constitution saving throws: Exhaustion 3",
                                "+1 acid damage on every hit: Exhaustion 3"}));
}

}  // namespace
}  // namespace rules
