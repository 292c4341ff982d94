/*
 * Pins the exact sentences that effects turn into, starting from the JSON they are stored as. Each
 * table row pairs one effect's JSON with its sentence, and a single parameterized test parses the
 * JSON and passes the result to describeEffect, so a row fails when either the parsing or the
 * wording changes. A second test calls the shared builders directly, for inputs the table doesn't
 * isolate and for an amount wording supplied by the caller. Rows share no state, so their order
 * matters only for the case names made from it.
 */
#include "vtt_app/content/effect_sentences.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

// Holds bare pointers, so the rows must be built from string literals: these outlive the copies
// GoogleTest keeps of each parameter until the test runs.
struct SentenceCase {
  // Must parse as JSON. Rows use raw string literals to keep the quotes unescaped, and a row that
  // runs over several lines may break only between JSON tokens, since the line break becomes part
  // of the text.
  const char* effect;
  // The whole expected text, compared byte for byte as UTF-8, so spaces at the end and signs such
  // as "×" count.
  const char* sentence;
};

// Needs no setup of its own; it only carries the row to the test body through GetParam().
class EffectSentence : public ::testing::TestWithParam<SentenceCase> {};

TEST_P(EffectSentence, ReadsAsTheReaderSeesIt) {
  const rules::Effect effect = rules::Effect::fromJson(base::Json::parse(GetParam().effect));
  // toStdString gives UTF-8, which std::string compares with the literal by content, not by
  // pointer. The JSON goes into the failure message because a name such as "Case7" doesn't tell
  // which effect broke.
  EXPECT_EQ(describeEffect(effect).toStdString(), GetParam().sentence) << GetParam().effect;
}

// Types with several wordings have one row per branch. Martial arts adds " die" to "Martial Arts"
// but not to "Martial Arts Die", while "Paradice" still gets it, so only a whole last word counts.
// A spell bonus note is trimmed, and one of blanks alone counts as no bonus, giving "Nothing yet".
// Picking 1 spell changes the verb too: "1 picked cantrip that deals" against "cantrips that
// deal". Values without a known label stay as stored, like "XYZ" among the saving throws. The last
// row needs parsing to accept a type the app doesn't know.
INSTANTIATE_TEST_SUITE_P(
    EveryType, EffectSentence,
    ::testing::Values(
        SentenceCase{R"({"type":"initiative","bonus":{"type":"proficiencyBonus"}})", "Initiative +your proficiency bonus"},
        // The bracket is always there, even when the maximum per ability is the points.
        SentenceCase{R"({"type":"abilityScores","points":2,"maxPerAbility":2,"limit":20})",
                     "+2 to ability scores (at most 2 to one, up to 20)"},
        SentenceCase{R"({"type":"abilityScores","points":3,"maxPerAbility":2,"limit":20,"from":["STR","CON"]})",
                     "+3 to ability scores (at most 2 to one, up to 20): STR or CON"},
        SentenceCase{R"({"type":"spells","spells":[{"spell":"bless"},{"spell":"hunters-mark","level":3}]})",
                     "Spells: bless, hunters-mark (level 3)"},
        SentenceCase{R"({"type":"resistance","damageTypes":["FIRE","COLD"],"condition":"while raging"})",
                     "Resistance to Fire, Cold (while raging)"},
        SentenceCase{R"({"type":"resistance","damageTypes":["FIRE"],"condition":""})", "Resistance to Fire"},
        SentenceCase{R"({"type":"hitPoints","bonus":{"type":"perLevel","multiplier":2}})", "Hit point maximum +2 × level"},
        SentenceCase{R"({"type":"armorClassBonus","bonus":1})", "+1 Armor Class"},
        SentenceCase{R"({"type":"armorClass","base":10,"abilities":["DEX","CON"],"shieldAllowed":true})",
                     "Armor Class 10 + DEX + CON (a Shield still adds)"},
        SentenceCase{R"({"type":"armorClass","base":13})", "Armor Class 13"},
        SentenceCase{R"({"type":"speed","movement":"FLY","value":60})", "Fly speed 60 ft."},
        SentenceCase{R"({"type":"speed","movement":"WALK","bonus":{"type":"fixed","value":10},"condition":"unarmored"})",
                     "Walk speed +10 ft. (unarmored)"},
        SentenceCase{R"({"type":"speed","movement":"CLIMB","equalToWalk":true})", "Climb speed equal to walking"},
        // Neither value, bonus nor flag: the blank after "speed" stays.
        SentenceCase{R"({"type":"speed","movement":"SWIM"})", "Swim speed "},
        SentenceCase{R"({"type":"sense","sense":"DARKVISION","range":60})", "Darkvision 60 ft."},
        SentenceCase{R"({"type":"expertise","choose":{"type":"fixed","value":2}})", "Expertise in 2 proficient skills"},
        SentenceCase{R"({"type":"expertise","choose":{"type":"fixed","value":1},"from":["ANIMAL_HANDLING","STEALTH"]})",
                     "Expertise in 1 of Animal Handling, Stealth"},
        SentenceCase{R"({"type":"proficiency","category":"SKILL","values":["STEALTH","PERCEPTION"],"choose":2})",
                     "Skill proficiency: choose 2 of Stealth, Perception"},
        SentenceCase{R"({"type":"proficiency","category":"SAVING_THROW","values":["WIS","XYZ"]})",
                     "Saving throw proficiency: Wisdom, XYZ"},
        SentenceCase{R"({"type":"proficiency","category":"TOOL","choose":1})", "Tool proficiency: choose 1"},
        SentenceCase{R"({"type":"resourceRecharge","resource":"channel-divinity","recharge":"SHORT_REST"})",
                     "channel-divinity now comes back on a short rest"},
        SentenceCase{R"({"type":"resource","key":"rage","name":"Rage","uses":{"type":"fixed","value":2},"recharge":"LONG_REST"})",
                     "Rage: 2 uses, all back on a long rest"},
        SentenceCase{R"({"type":"resource","key":"ki","name":"Ki","uses":{"type":"column","column":"Ki"},"recharge":"LONG_REST",
                         "shortRestRegain":{"type":"fixed","value":1}})",
                     "Ki: the Ki column uses, all back on a long rest, 1 on a short rest"},
        SentenceCase{R"({"type":"rollEdge","edge":"ADVANTAGE","rolls":["CHECK"],"abilities":["STR"],"whileState":"rage"})",
                     "Advantage on Strength ability checks while rage is on"},
        SentenceCase{R"({"type":"state","key":"rage","name":"Rage","startedBy":"rage"})", "State: Rage, on when rage is used"},
        SentenceCase{R"({"type":"state","key":"hidden","name":"Hidden"})", "State: Hidden"},
        SentenceCase{R"({"type":"wildShape","table":[{"level":2,"known":1,"maxCr":"1/4","fly":false},
                                                      {"level":8,"known":6,"maxCr":"1","fly":true}]})",
                     "Wild Shape forms: level 2, 1 form up to CR 1/4, no fly; level 8, 6 forms up to CR 1, flying allowed"},
        SentenceCase{R"({"type":"attack","name":"Claws","abilities":["STR","DEX"],"damage":"1d6","damageType":"SLASHING"})",
                     "Attack: Claws, 1d6 Slashing (STR or DEX)"},
        SentenceCase{R"({"type":"weaponBonus","attack":{"type":"fixed","value":1},"damage":{"type":"fixed","value":1}})",
                     "+1 to hit, +1 damage with any attack"},
        SentenceCase{R"({"type":"weaponBonus","diceColumn":"Sneak Attack","weapons":"WEAPONS"})",
                     "+the Sneak Attack column in damage dice with weapon attacks"},
        SentenceCase{R"({"type":"weaponBonus","diceColumn":"Sneak Attack","weapons":"FINESSE_OR_RANGED"})",
                     "+the Sneak Attack column in damage dice with Finesse or Ranged weapons"},
        // The while-state plays no part in the reader's weapon bonus.
        SentenceCase{R"({"type":"weaponBonus","dice":"1d6","damageTypes":["FIRE","COLD"],"diceAt":11,"weapons":"MELEE",
                         "ability":"STR","condition":"once per turn","whileState":"rage"})",
                     "+1d6 fire or cold damage (twice the dice from level 11) with melee attacks using Strength (once per turn)"},
        SentenceCase{R"({"type":"feat"})", "A feat"},
        SentenceCase{R"({"type":"feat","categories":["ORIGIN","FIGHTING_STYLE"]})", "A feat (Origin or Fighting style)"},
        SentenceCase{R"({"type":"martialArts","abilities":["DEX","WIS"],"diceColumn":"Martial Arts","weapons":"MONK"})",
                     "Use DEX or WIS and the Martial Arts die with Unarmed Strikes and Monk weapons while unarmored"},
        SentenceCase{R"({"type":"martialArts","diceColumn":"Martial Arts Die"})",
                     "Use the Martial Arts Die with Unarmed Strikes while unarmored"},
        SentenceCase{R"({"type":"martialArts","diceColumn":"Paradice"})", "Use the Paradice die with Unarmed Strikes while unarmored"},
        SentenceCase{R"({"type":"martialArts"})", "Not finished yet: pick an ability or a counter"},
        SentenceCase{R"({"type":"spellBonus","damage":{"type":"fixed","value":2},"choose":1,
                         "spells":{"levels":"CANTRIPS","damageTypes":["RADIANT"]}})",
                     "+2 to damage, on 1 picked cantrip that deals Radiant damage"},
        SentenceCase{R"({"type":"spellBonus","damage":{"type":"abilityModifier","ability":"WIS"},
                         "spells":{"levels":"CANTRIPS","damageTypes":["RADIANT"]}})",
                     "+your Wisdom modifier to damage, on cantrips that deal Radiant damage"},
        SentenceCase{R"({"type":"spellBonus","healing":{"type":"fixed","value":2},"healingPlusSlot":true,"choose":1,
                         "spells":{"levels":"SLOTTED"},"fromLevel":6})",
                     "+2 + the slot level healing, on 1 picked leveled spell, from level 6"},
        SentenceCase{R"({"type":"spellBonus","maxHealingDice":true,"selfHealing":{"type":"fixed","value":2},
                         "range":{"type":"fixed","value":30},"note":"  once a turn ","choose":2,
                         "spells":{"classes":["dark-one","warlock"],"school":"EVOCATION","damaging":true,"minRange":30}})",
                     "healing dice at their maximum, the caster regains 2 + the slot level, +30 ft range, \"once a turn\", "
                     "on 2 picked Dark One or Warlock Evocation spells that deal damage with a range of 30 ft or more"},
        SentenceCase{R"({"type":"spellBonus","note":"  "})", "Nothing yet, on every spell"},
        SentenceCase{R"({"type":"glowing","strength":3})", "Unknown effect: glowing"}),
    // Named by position: the default name prints the case's bytes.
    [](const ::testing::TestParamInfo<SentenceCase>& info) { return "Case" + std::to_string(info.index); });

// Calls the builders without describeEffect around them, so a failure here points at the shared
// piece itself and not at the sentence that embeds it.
TEST(EffectSentenceBuilders, WordTheSharedPieces) {
  EXPECT_EQ(beastShapeRow(rules::WildShapeRow(2, 1, "1/4", false)), "level 2, 1 form up to CR 1/4, no fly");
  // Only a count of exactly 1 takes the singular, so 0 reads "0 forms".
  EXPECT_EQ(beastShapeRow(rules::WildShapeRow(4, 0, "1/2", true)), "level 4, 0 forms up to CR 1/2, flying allowed");
  // With no damage types the type word drops out, and without a level the bracket about doubled
  // dice does too.
  EXPECT_EQ(describeExtraDice("1d6", {}, std::nullopt), "+1d6 damage");
  // The type goes between the column text and the closing words: "the Rage column in" + "fire" +
  // "damage dice". With plain dice such as "1d6" the sentence would end in "damage".
  EXPECT_EQ(describeExtraDice("the Rage column in", {rules::DamageType::fire}, std::nullopt),
            "+the Rage column in fire damage dice");
  // Here " in" stands in the middle of the text, so a search for it anywhere, instead of at the
  // end, would wrongly add "dice".
  EXPECT_EQ(describeExtraDice("2d6 in the column", {}, std::nullopt), "+2d6 in the column damage")
      << "only a text ending with \" in\" gets \"dice\"";
  EXPECT_EQ(restWord(rules::Rest::shortRest), "short rest");
  EXPECT_EQ(restWord(rules::Rest::longRest), "long rest");
  // The editors pass their own amount wording.
  const rules::SpellBonusEffect bonus = *rules::Effect::fromJson(base::Json::parse(
      R"({"type":"spellBonus","damage":{"type":"fixed","value":1}})")).as<rules::SpellBonusEffect>();
  // The callback ignores the amount, a fixed 1, and returns "one", so a builder that worded
  // amounts itself would give "+1 to damage" and fail. The plus sign comes from the builder, which
  // means a caller's wording must not bring its own. The bonus is a copy because the effect it was
  // parsed from is a temporary that ends with that declaration.
  EXPECT_EQ(describeSpellBonus(bonus, [](const rules::Amount&) { return QStringLiteral("one"); }),
            "+one to damage, on every spell");
}

}  // namespace
}  // namespace app
