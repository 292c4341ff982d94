#include "vtt_rules/sheet/character_sheet.h"

#include <gtest/gtest.h>

#include <string>

#include "vtt_rules/sheet/sheet_text.h"

namespace rules {
namespace {

using base::Json;

RollEdgeEffect edge(const char* json) { return RollEdgeEffect::fromJson(Json::parse(json)); }

ContentEntry sheetEntry(std::string name) {
  return ContentEntry({.id = name, .kind = ContentKind::monster, .key = name, .name = name}, Json::object());
}

TEST(CharacterSheet, ModifiersSavesSkillsAndPassivePerceptionWorkedAndAdjusted) {
  AdjustmentMap adjustments;
  adjustments.set("skill:perception", Adjustment({.bonus = 2}));
  adjustments.set("vital:passivePerception", Adjustment({.bonus = 1}));
  adjustments.set("skill:arcana", Adjustment({.set = 7}));
  adjustments.set("skill:athletics", Adjustment({.bonus = -3}));
  const CharacterSheet sheet({
      .adjustments = adjustments,
      .proficiencyBonus = 3,
      .scores = {{Ability::strength, 8}, {Ability::wisdom, 14}, {Ability::charisma, 30}, {Ability::dexterity, 11}},
      .saves = {Ability::wisdom},
      .skills = {{Skill::perception, Proficiency::proficient}, {Skill::stealth, Proficiency::expertise}},
  });
  EXPECT_EQ(sheet.abilityModifier(Ability::strength), -1);
  EXPECT_EQ(sheet.abilityModifier(Ability::constitution), 0);  // no score
  EXPECT_EQ(sheet.abilityModifier(Ability::dexterity), 0);
  EXPECT_EQ(sheet.abilityModifier(Ability::charisma), 10);
  EXPECT_EQ(sheet.savingThrow(Ability::wisdom), 5);
  EXPECT_EQ(sheet.workedSkill(Skill::stealth), 6);
  EXPECT_EQ(sheet.skill(Skill::arcana), 7);
  EXPECT_EQ(sheet.skill(Skill::athletics), -4);  // skills have no floor
  EXPECT_EQ(sheet.workedSkill(Skill::perception), 5);
  EXPECT_EQ(sheet.workedPassivePerception(), 17);  // the adjusted bonus + 10
  EXPECT_EQ(sheet.passivePerception(), 18);
}

TEST(CharacterSheet, TheAdjustmentRuleAndItsFloors) {
  AdjustmentMap adjustments;
  adjustments.set("vital:armorClass", Adjustment({.bonus = -3}));
  adjustments.set("vital:speed", Adjustment({.bonus = 100, .set = -5}));
  adjustments.set("vital:initiative", Adjustment({.bonus = -3}));
  EXPECT_EQ(adjustedValue(adjustments, AdjustmentTarget::ofVital(Vital::armorClass), 3), 1);
  EXPECT_EQ(adjustedValue(adjustments, AdjustmentTarget::ofVital(Vital::speed), 30), 0);  // a total wins, floor 0
  EXPECT_EQ(adjustedValue(adjustments, AdjustmentTarget::ofVital(Vital::initiative), -2), -5);
  EXPECT_EQ(adjustedValue(adjustments, AdjustmentTarget::ofVital(Vital::maxHp), 0), 0);  // nothing stored
}

TEST(CharacterSheet, AWildShapeFormsBonusWinsWhenHigher) {
  const CharacterSheet sheet({
      .form =
          SheetForm{.entry = sheetEntry("Wolf"), .skills = {{Skill::stealth, 6}}, .saves = {{Ability::dexterity, 4}}},
      .proficiencyBonus = 2,
      .scores = {{Ability::dexterity, 14}},
      .skills = {{Skill::stealth, Proficiency::none}, {Skill::acrobatics, Proficiency::expertise}},
  });
  EXPECT_EQ(sheet.skill(Skill::stealth), 6);
  EXPECT_EQ(sheet.skill(Skill::acrobatics), 6);  // not listed by the form
  EXPECT_EQ(sheet.savingThrow(Ability::dexterity), 4);
  const CharacterSheet sneaky({
      .form = SheetForm{.entry = sheetEntry("Wolf"), .skills = {{Skill::stealth, 6}}, .saves = {}},
      .proficiencyBonus = 3,
      .scores = {{Ability::dexterity, 14}},
      .skills = {{Skill::stealth, Proficiency::expertise}},
  });
  EXPECT_EQ(sneaky.skill(Skill::stealth), 8);
}

TEST(CharacterSheet, EdgesForATest) {
  const CharacterSheet sheet(
      {.rollEdges = {
           {edge(R"({"edge":"ADVANTAGE","rolls":["D20"],"abilities":["STR"]})"), "Rage"},
           {edge(R"({"edge":"ADVANTAGE","rolls":["SAVE"],"abilities":["DEX"]})"), "Danger Sense"},
           {edge(R"({"edge":"ADVANTAGE","rolls":["SAVE"],"abilities":["WIS"]})"), "Wise"},
           {edge(R"({"edge":"DISADVANTAGE","rolls":["ATTACK"]})"), "Blinded"},
           {edge(R"({"edge":"DISADVANTAGE","rolls":["ATTACK","CHECK"]})"), "Blinded"},
       }});
  const SheetEdges attack = sheet.edgesFor(D20Test::attack, Ability::strength);
  EXPECT_TRUE(attack.advantages.empty());
  EXPECT_EQ(attack.disadvantages, std::vector<std::string>{"Blinded"});
  const SheetEdges save = sheet.edgesFor(D20Test::save, Ability::dexterity);
  EXPECT_EQ(save.advantages, std::vector<std::string>{"Danger Sense"});
  EXPECT_TRUE(save.disadvantages.empty());
  EXPECT_EQ(sheet.edgesFor(D20Test::check, Ability::strength).advantages, std::vector<std::string>{"Rage"});
  EXPECT_TRUE(sheet.edgesFor(D20Test::save).advantages.empty());
}

TEST(CharacterSheet, ClassSummary) {
  EXPECT_EQ(CharacterSheet({}).classSummary(), "");
  const CharacterSheet sheet(
      {.classes = {{.entry = sheetEntry("Fighter"), .subclass = std::nullopt, .level = 3},
                   {.entry = sheetEntry("Wizard"), .subclass = sheetEntry("School of Evocation"), .level = 2}}});
  EXPECT_EQ(sheet.classSummary(), "Fighter 3 / Wizard 2 (School of Evocation)");
}

TEST(SheetText, DiceAndSentences) {
  const struct {
    const char* text;
    const char* doubled;
    const char* maximum;
  } cases[] = {
      {"1d6 + 2", "2d6 + 2", "6 + 2"}, {"d8", "2d8", "8"},
      {"2d4+2", "4d4+2", "8+2"},       {"3D10", "6d10", "30"},
      {"1d6d8", "2d62d8", "68"},       {"5d", "5d", "5d"},
      {"x12 d6", "x12 2d6", "x12 6"},  {"99999999999d6", "99999999999d6", "99999999999d6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(doubledDice(c.text), c.doubled) << c.text;
    EXPECT_EQ(maximumDice(c.text), c.maximum) << c.text;
  }
  EXPECT_EQ(sentence("While you aren't wearing armor"), "while you aren't wearing armor");
  EXPECT_EQ(sentence(""), "");
}

TEST(SheetText, RollEdgeRollsInWords) {
  EXPECT_EQ(rollEdgeRolls(edge(R"({"edge":"ADVANTAGE","rolls":["SAVE","CHECK"]})")),
            "ability checks and saving throws");
  EXPECT_EQ(rollEdgeRolls(edge(R"({"edge":"ADVANTAGE","rolls":["SAVE"],"abilities":["STR","DEX"]})")),
            "Strength and Dexterity saving throws");
  EXPECT_EQ(rollEdgeRolls(edge(R"({"edge":"ADVANTAGE","rolls":["SAVE","ATTACK","CHECK"]})")),
            "attack rolls, ability checks and saving throws");
}

}  // namespace
}  // namespace rules
