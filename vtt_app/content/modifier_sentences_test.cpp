/*
 * Checks the author's wording from the outside, through describeModifier, describeAmount and
 * joinWords. Two tables pair a JSON text with the exact words expected, and a parameterized test
 * runs once for each row. A plain test covers the joining of lists. The sentences are compared
 * whole, so a change to a blank, a comma or a capital in a builder shows up here, and a new kind
 * of effect or amount gets its check by adding a row.
 */
#include "vtt_app/content/modifier_sentences.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

// One row of the table: a modifier as JSON text and the full sentence it must give. Both point to
// string literals, which live as long as the program, so rows can be copied freely.
struct ModifierCase {
  const char* modifier;
  const char* sentence;
};

// Adds no setup of its own; it gives the rows below a suite to run under.
class ModifierSentence : public ::testing::TestWithParam<ModifierCase> {};

TEST_P(ModifierSentence, ReadsAsTheAuthorSeesIt) {
  // The map knows just one of the two spells the table uses. "hunters-mark" therefore shows the
  // apostrophe its key lacks, while "misty-step" has to be named from its key as "Misty Step".
  const SpellNames names{{"hunters-mark", "Hunter's Mark"}};
  // The JSON is parsed before describeModifier is entered, outside its try, so a typing mistake in
  // a row fails the test instead of reading as "Not finished yet". toStdString gives UTF-8, the
  // encoding that characters such as "→" have in the expected text. The JSON is added to the
  // message because a test's name holds only a number.
  EXPECT_EQ(describeModifier(base::Json::parse(GetParam().modifier), names).toStdString(), GetParam().sentence)
      << GetParam().modifier;
}

// Several rows pin a rule rather than a plain wording. An unknown type is named, while a known
// type with missing or wrong fields reads as unfinished. A condition of blanks adds nothing, and a
// state hides a condition. "OTHER" is no skill and keeps its raw text. One use is singular and
// three are plural, as "kinds of armor" is for two. A cap per ability shows only when it is below
// the points. The last argument names tests by position, so inserting a row renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(
    EveryType, ModifierSentence,
    ::testing::Values(
        ModifierCase{R"({"type":"fly","speed":30})", "A modifier this app doesn't know (fly)"},
        // Half filled, or holding another JSON type than the field's: never an error.
        ModifierCase{R"({"type":"resource","key":"ki"})", "Not finished yet"},
        ModifierCase{R"({"type":"sense","sense":"DARKVISION","range":"sixty"})", "Not finished yet"},
        ModifierCase{R"({"type":"resistance","damageTypes":7})", "Not finished yet"},
        ModifierCase{R"({"type":"spells","spells":[3]})", "Not finished yet"},
        ModifierCase{R"({"type":"hitPoints","bonus":[]})", "Not finished yet"},
        ModifierCase{R"([1,2])", "Not finished yet"},
        ModifierCase{R"({"type":"spellBonus","damage":{"type":"perLevel","multiplier":1}})",
                     "+its level to damage, on every spell"},
        ModifierCase{R"({"type":"martialArts","abilities":[]})", "Not finished yet: pick an ability or a counter"},
        ModifierCase{R"({"type":"martialArts","abilities":["DEX"],"diceColumn":"Martial Arts Die"})",
                     "Use DEX and the Martial Arts Die with Unarmed Strikes while unarmored"},
        ModifierCase{R"({"type":"feat"})", "A feat to pick"},
        ModifierCase{R"({"type":"feat","categories":["ORIGIN","GENERAL"]})", "A feat to pick: Origin or General"},
        ModifierCase{R"({"type":"weaponBonus","weapons":"MELEE","attack":{"type":"fixed","value":1},
                         "damage":{"type":"fixed","value":2}})",
                     "+1 to hit and +2 damage with melee attacks"},
        ModifierCase{R"({"type":"weaponBonus","weapons":"WEAPONS","attack":{"type":"fixed","value":1},
                         "damage":{"type":"fixed","value":1},"dice":"1d6","damageTypes":["FIRE"],"whileState":"rage"})",
                     "+1 to hit, +1 damage and +1d6 fire damage with weapon attacks while Rage is on"},
        ModifierCase{R"({"type":"weaponBonus","weapons":"ANY","diceColumn":"Sneak Attack","ability":"DEX",
                         "condition":"  Once a turn"})",
                     "+the Sneak Attack counter in damage dice with any attack made with Dexterity once a turn"},
        // No parts: the sentence begins with the blank before "with".
        ModifierCase{R"({"type":"weaponBonus","weapons":"ANY"})", " with any attack"},
        ModifierCase{R"({"type":"attack","name":"Claws","damage":"1d6","damageType":"SLASHING","abilities":["STR","DEX"]})",
                     "Claws: 1d6 slashing damage, using Strength or Dexterity"},
        ModifierCase{R"({"type":"initiative","bonus":{"type":"fixed","value":2}})", "+2 to initiative"},
        ModifierCase{R"({"type":"abilityScores","points":2,"maxPerAbility":2,"limit":20})",
                     "+2 to ability scores, up to 20"},
        ModifierCase{R"({"type":"abilityScores","points":2,"maxPerAbility":1,"limit":30,"from":["STR","DEX","CON"]})",
                     "+2 to Strength, Dexterity or Constitution, at most 1 to one, up to 30"},
        ModifierCase{R"({"type":"spells","spells":[]})", "Spells always prepared: none yet"},
        ModifierCase{R"({"type":"spells","spells":[{"spell":"hunters-mark"},{"spell":"misty-step","level":3}]})",
                     "Always prepared: Hunter's Mark, Misty Step (from level 3)"},
        ModifierCase{R"({"type":"resistance","damageTypes":["FIRE","COLD"]})", "Resistance to fire and cold damage"},
        ModifierCase{R"({"type":"resistance","damageTypes":["FIRE"],"condition":"  "})", "Resistance to fire damage"},
        ModifierCase{R"({"type":"hitPoints","bonus":{"type":"perLevel","multiplier":1}})", "+its level hit points"},
        ModifierCase{R"({"type":"armorClassBonus","bonus":1,"condition":"While wearing armor"})",
                     "+1 to AC while wearing armor"},
        ModifierCase{R"({"type":"armorClassBonus","bonus":1,"condition":"x","whileState":"rage"})",
                     "+1 to AC while Rage is on"},
        ModifierCase{R"({"type":"armorClass","base":10,"abilities":["DEX","CON"],"shieldAllowed":true})",
                     "AC 10 + its Dexterity modifier + its Constitution modifier, and a Shield still adds"},
        ModifierCase{R"({"type":"speed","movement":"WALK","value":30})", "Speed of 30 feet"},
        ModifierCase{R"({"type":"speed","movement":"CLIMB","equalToWalk":true})",
                     "Climb speed equal to its walking speed"},
        ModifierCase{R"({"type":"speed","movement":"WALK","bonus":{"type":"fixed","value":10},"condition":"Unarmored"})",
                     "Speed +10 feet unarmored"},
        ModifierCase{R"({"type":"sense","sense":"DARKVISION","range":60})", "Darkvision 60 feet"},
        ModifierCase{R"({"type":"expertise","choose":{"type":"fixed","value":2}})",
                     "Expertise in 2 skills it is proficient in"},
        ModifierCase{R"({"type":"expertise","choose":{"type":"fixed","value":2},"from":["STEALTH","PERCEPTION"]})",
                     "Expertise in 2 of Stealth or Perception"},
        ModifierCase{R"({"type":"proficiency","category":"SAVING_THROW","values":["STR","CON"]})",
                     "Proficiency in Strength saving throws and Constitution saving throws"},
        ModifierCase{R"({"type":"proficiency","category":"SKILL","values":["STEALTH","ARCANA","OTHER"],"choose":1})",
                     "Proficiency in 1 of Stealth, Arcana or OTHER"},
        ModifierCase{R"({"type":"proficiency","category":"TOOL","choose":1})", "Proficiency in 1 tool of your choice"},
        ModifierCase{R"({"type":"proficiency","category":"ARMOR","choose":2})",
                     "Proficiency in 2 kinds of armor of your choice"},
        ModifierCase{R"({"type":"proficiency","category":"WEAPON","choose":2})",
                     "Proficiency in 2 weapons of your choice"},
        ModifierCase{R"({"type":"proficiency","category":"LANGUAGE","values":["Common","Elvish"]})",
                     "You know Common and Elvish"},
        ModifierCase{R"({"type":"proficiency","category":"WEAPON"})", "Proficiency: none yet"},
        ModifierCase{R"({"type":"resourceRecharge","resource":"channel-divinity","recharge":"SHORT_REST"})",
                     "Channel Divinity comes back on a short rest"},
        ModifierCase{R"({"type":"resource","key":"ki","name":"Ki","uses":{"type":"column","column":"Ki"},"recharge":"SHORT_REST"})",
                     "Ki: as many uses as the Ki counter, all back on a short rest"},
        ModifierCase{R"({"type":"resource","key":"r","name":"Rage","uses":{"type":"fixed","value":1},"recharge":"LONG_REST",
                         "shortRestRegain":{"type":"fixed","value":1}})",
                     "Rage: 1 use, all back on a long rest; 1 back on a short rest"},
        ModifierCase{R"({"type":"resource","key":"r","name":"Rage","uses":{"type":"fixed","value":3},"recharge":"LONG_REST"})",
                     "Rage: 3 uses, all back on a long rest"},
        ModifierCase{R"({"type":"resource","key":"r","name":"Luck","uses":{"type":"proficiencyBonus"},"recharge":"LONG_REST"})",
                     "Luck: uses equal to its proficiency bonus, all back on a long rest"},
        ModifierCase{R"({"type":"rollEdge","edge":"ADVANTAGE","rolls":["CHECK"],"abilities":["STR"],"whileState":"rage"})",
                     "Advantage on Strength ability checks while Rage is on"},
        ModifierCase{R"({"type":"state","key":"raging","name":"Raging","startedBy":"rage"})",
                     "A state, Raging, the character turns on by using Rage"},
        ModifierCase{R"({"type":"state","key":"raging","name":"Raging"})", "A state, Raging, the character turns on"},
        ModifierCase{R"({"type":"wildShape","table":[{"level":2,"known":4,"maxCr":"1/4","fly":false},
                         {"level":8,"known":6,"maxCr":"1","fly":true}]})",
                     "Beast forms to learn for Wild Shape: level 2, 4 forms up to CR 1/4, no fly; "
                     "level 8, 6 forms up to CR 1, flying allowed"}),
    [](const ::testing::TestParamInfo<ModifierCase>& info) { return "Case" + std::to_string(info.index); });

// One row for the amounts: the JSON of an amount and the words describeAmount must give for it,
// without the sentence that would surround them.
struct AmountCase {
  const char* amount;
  const char* words;
};

// Kept apart from the modifier suite because its rows hold another type and are read as amounts,
// not as effects.
class AmountWords : public ::testing::TestWithParam<AmountCase> {};

TEST_P(AmountWords, WordTheNumberForTheAuthor) {
  // Reads the amount directly, without the catch that describeModifier has, so an exception thrown
  // while reading fails the row.
  const rules::Amount amount = rules::Amount::fromJson(base::Json::parse(GetParam().amount));
  EXPECT_EQ(describeAmount(amount).toStdString(), GetParam().words) << GetParam().amount;
}

// The rows follow the branches of describeAmount. Multiplier 1 drops the number and 2 keeps it; a
// minimum adds the part in brackets. The three lists by level cover the separate outcomes: none
// gives "by level" alone, 2, 2, 2 gives the single number "2", and 2 to 6 gives both ends with an
// arrow. The "dice" row is a type that is not among the known amounts, and its text comes from the
// unknown amount's own description.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, AmountWords,
    ::testing::Values(AmountCase{R"({"type":"fixed","value":3})", "3"},
                      AmountCase{R"({"type":"perLevel","multiplier":1})", "its level"},
                      AmountCase{R"({"type":"perLevel","multiplier":2})", "2 × its level"},
                      AmountCase{R"({"type":"abilityModifier","ability":"WIS"})", "its Wisdom modifier"},
                      AmountCase{R"({"type":"abilityModifier","ability":"CHA","minimum":1})",
                                 "its Charisma modifier (at least 1)"},
                      AmountCase{R"({"type":"proficiencyBonus"})", "its proficiency bonus"},
                      AmountCase{R"({"type":"byLevel","values":[]})", "by level"},
                      AmountCase{R"({"type":"byLevel","values":[2,2,2]})", "2"},
                      AmountCase{R"({"type":"byLevel","values":[2,3,4,5,6]})", "2 → 6 by level"},
                      AmountCase{R"({"type":"column","column":"Rages"})", "the Rages counter"},
                      AmountCase{R"({"type":"dice","die":"d6"})", "dice"}),
    [](const ::testing::TestParamInfo<AmountCase>& info) { return "Case" + std::to_string(info.index); });

// Goes down from three items to none, because joinWords takes another path below two: three need a
// comma and the final word, two only the word, and one neither.
TEST(ModifierWords, JoinWithAFinalWordAndNoCommaBeforeIt) {
  const QStringList three{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  EXPECT_EQ(joinWords(three, QStringLiteral("or")), "a, b or c");
  // mid(0, n) takes the first n items, so the shorter lists come from the same three: two here,
  // then one.
  EXPECT_EQ(joinWords(three.mid(0, 2), QStringLiteral("and")), "a and b");
  EXPECT_EQ(joinWords(three.mid(0, 1), QStringLiteral("or")), "a");
  // An empty list must give an empty text without the word, since callers append the result to a
  // sentence without checking it first.
  EXPECT_EQ(joinWords({}, QStringLiteral("or")), "");
}

}  // namespace
}  // namespace app
