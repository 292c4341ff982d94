/*
 * Exercises how spell data and spell rolls are read from JSON, and the texts and numbers worked
 * out from them. The helpers turn JSON text into objects, so a test can state its input as a
 * literal and compare getters, labels or error messages. The reading tests mark where bad input is
 * tolerated and where it throws: a roll of unknown kind vanishes from a spell, yet a wrongly typed
 * field inside a readable roll fails the whole read. The later tests pin the order in which
 * scaling steps apply and how summaries and dice texts are put together.
 */
#include "vtt_rules/spell_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "vtt_rules/test_support.h"

namespace rules {
namespace {

using base::Json;

// Goes through the spell as a whole, so a roll of unknown kind comes back as absent. `readRoll`
// below meets the same kind head-on and throws.
SpellData readSpell(const std::string& json) { return SpellData::fromJson(Json::parse(json)); }

SpellRoll readRoll(const std::string& json) { return SpellRoll::fromJson(Json::parse(json)); }

// Labels each part as a list of its own, so a mismatch shows which position is wrong and whether
// its damage type was kept, as in "2d6 Fire" against "2d6".
std::vector<std::string> diceOf(const std::vector<DamagePart>& parts) {
  std::vector<std::string> dice;
  for (const DamagePart& part : parts) dice.push_back(SpellRoll::damageLabel({part}));
  return dice;
}

// Sets each optional piece at least once, including a scaling step and two effects of different
// kinds, so that a field dropped by the reader shows up here.
TEST(SpellData, ReadsEveryField) {
  const SpellData spell = readSpell(R"json({
    "level": 3, "school": "EVOCATION", "castingTime": "Action", "range": "150 feet", "verbal": true,
    "somatic": true, "material": "a tiny ball of bat guano and sulfur", "duration": "Instantaneous",
    "concentration": false, "ritual": false, "classes": ["sorcerer", "wizard"], "description": "A bright streak.",
    "higherLevels": "+1d6 per slot level.",
    "roll": {"kind": "SAVE", "save": "DEX", "onSave": "HALF", "damage": [{"expression": "8d6", "damageType": "FIRE"}],
             "targets": 4, "scaling": [{"at": 4, "damage": [{"expression": "9d6", "damageType": "FIRE"}]}],
             "effects": [{"kind": "DAMAGE", "name": "Burn", "damage": [{"expression": "1d6"}], "addModifier": true},
                         {"kind": "TEXT", "name": "Blind", "text": "Blinded until your next turn."}],
             "effectDie": "1d3", "name": "Blast"},
    "light": {"bright": 20, "dim": 40}})json");
  EXPECT_EQ(spell.kind(), ContentKind::spell);
  EXPECT_EQ(spell.level(), 3);
  EXPECT_EQ(spell.school(), School::evocation);
  EXPECT_EQ(spell.castingTime(), "Action");
  EXPECT_EQ(spell.range(), "150 feet");
  EXPECT_TRUE(spell.verbal());
  EXPECT_TRUE(spell.somatic());
  EXPECT_EQ(spell.material(), "a tiny ball of bat guano and sulfur");
  EXPECT_EQ(spell.duration(), "Instantaneous");
  EXPECT_FALSE(spell.concentration());
  EXPECT_FALSE(spell.ritual());
  EXPECT_EQ(spell.classes(), (std::vector<std::string>{"sorcerer", "wizard"}));
  EXPECT_EQ(spell.description(), "A bright streak.");
  EXPECT_EQ(spell.higherLevels(), "+1d6 per slot level.");
  EXPECT_EQ(spell.components(), "V, S, M (a tiny ball of bat guano and sulfur)");
  EXPECT_EQ(spell.light(), ContentLight(20, 40));
  ASSERT_TRUE(spell.roll());
  const SpellRoll& roll = *spell.roll();
  EXPECT_EQ(roll.kind(), SpellRollKind::save);
  EXPECT_EQ(roll.save(), Ability::dexterity);
  EXPECT_EQ(roll.onSave(), "HALF");
  EXPECT_EQ(roll.damage(), std::vector<DamagePart>{DamagePart("8d6", DamageType::fire)});
  EXPECT_FALSE(roll.addModifier());
  EXPECT_EQ(roll.targets(), 4);
  ASSERT_EQ(roll.scaling().size(), 1u);
  EXPECT_EQ(roll.scaling()[0].at(), 4);
  // The step holds only damage. Its absent "targets" must read as no value, not as 0, because
  // `targetsAt` passes over such steps.
  EXPECT_EQ(roll.scaling()[0].targets(), std::nullopt);
  EXPECT_EQ(roll.appliesTo(), std::nullopt);
  ASSERT_EQ(roll.effects().size(), 2u);
  const SpellEffect& burn = roll.effects()[0];
  EXPECT_EQ(burn.kind(), SpellEffectKind::damage);
  EXPECT_EQ(burn.name(), "Burn");
  // A part without "damageType" equals a `DamagePart` built from the expression alone.
  EXPECT_EQ(burn.damage(), std::vector<DamagePart>{DamagePart("1d6")});
  EXPECT_TRUE(burn.addModifier());
  EXPECT_EQ(burn.text(), std::nullopt);
  EXPECT_EQ(roll.effects()[1].kind(), SpellEffectKind::text);
  EXPECT_EQ(roll.effects()[1].text(), "Blinded until your next turn.");
  EXPECT_EQ(roll.effectDie(), "1d3");
  EXPECT_EQ(roll.name(), "Blast");
  // The count includes the roll itself: two listed effects plus the roll's own outcome make 3. The
  // die "1d3" has the same number of sides.
  EXPECT_EQ(roll.summary(), "Dex save · 8d6 Fire · 3 effects");
  EXPECT_EQ(roll.onSaveLabel(), "half on a success");
}

// Only "school" is required; the rest falls back to level 0, no value or empty text.
TEST(SpellData, DefaultsAndTheDataTheEditorStartsWith) {
  const SpellData cantrip = readSpell(R"({"school":"ILLUSION"})");
  EXPECT_EQ(cantrip.level(), 0);
  EXPECT_EQ(cantrip.material(), std::nullopt);
  EXPECT_EQ(cantrip.components(), "");
  EXPECT_EQ(cantrip.roll(), std::nullopt);
  EXPECT_EQ(cantrip.light(), std::nullopt);
  const SpellData fresh = readSpell(R"({"level":1,"school":"EVOCATION","castingTime":"Action","range":"60 feet",
    "verbal":true,"somatic":true,"duration":"Instantaneous","concentration":false,"ritual":false,"classes":[],
    "description":"","higherLevels":""})");
  EXPECT_EQ(fresh.components(), "V, S");
  EXPECT_EQ(readSpell(R"({"school":"ABJURATION","material":"a feather"})").components(), "M (a feather)");
  // Presence decides, not content: an empty material still counts as a component and gives "M ()",
  // whereas a missing one gives nothing.
  EXPECT_EQ(readSpell(R"({"school":"ABJURATION","material":""})").components(), "M ()");
}

// A spell stays readable when its roll or light has a shape that isn't understood; only that piece
// is dropped. A roll object with a missing or null kind is treated like one of unknown kind.
TEST(SpellData, RollsAndLightsOfAnotherShapeAreAbsent) {
  // The pieces are spliced in as raw JSON, so "SAVE" carries its own quotes and stands for a
  // string where an object belongs.
  for (const char* roll : {R"({"kind":"ATTACK"})", R"("SAVE")", "null", "[]", R"({})", R"({"kind":null})"}) {
    EXPECT_EQ(readSpell(std::string(R"({"school":"EVOCATION","roll":)") + roll + "}").roll(), std::nullopt) << roll;
  }
  EXPECT_EQ(readSpell(R"({"school":"EVOCATION","light":"bright"})").light(), std::nullopt);
  // A present "kind" that is not a string is a type error, even where an unknown one is tolerated.
  EXPECT_THROW(readSpell(R"({"school":"EVOCATION","roll":{"kind":5}})"), base::TypeError);
}

// Splits failures by exception type. A string that isn't a known word gives a `FormatError`; a
// missing required field or a value of the wrong JSON type gives a `TypeError`. Both pass out
// through the spell read, even from deep inside a roll.
TEST(SpellData, MalformedDataFailsTheRead) {
  // Words match by exact case, so "evocation" and "fire" fail. In the second row FIRE is valid as
  // a damage type but not as a school, which shows that each field has its own word list.
  const struct {
    const char* json;
    const char* error;
  } formatCases[] = {
      {R"({"school":"evocation"})", "Unknown school: evocation"},
      {R"({"school":"FIRE","roll":{"kind":"DAMAGE","damage":[{"expression":"1d6","damageType":"FIRE"}]}})",
       "Unknown school: FIRE"},
      {R"({"school":"EVOCATION","roll":{"kind":"DAMAGE","damage":[{"expression":"1d6","damageType":"fire"}]}})",
       "Unknown damage type: fire"},
  };
  for (const auto& c : formatCases) {
    EXPECT_EQ(errorMessage<base::FormatError>([&c] { readSpell(c.json); }), c.error) << c.json;
  }
  // The rows reach into parts, scaling steps and effects. 2.0 is refused for "targets" although
  // its value is whole: the JSON number type counts, not the value. The last row shows that a
  // numeric effect kind throws, while an unknown word there is read as text.
  const struct {
    const char* json;
    const char* error;
  } typeCases[] = {
      {R"({})", "Missing field \"school\""},
      {R"({"school":"EVOCATION","verbal":"yes"})", "\"verbal\" must be a boolean, found a string"},
      {R"({"school":"EVOCATION","roll":{"kind":"DAMAGE","damage":[{"damageType":"FIRE"}]}})",
       "Missing field \"expression\""},
      {R"({"school":"EVOCATION","roll":{"kind":"DAMAGE","damage":{"expression":"1d6"}}})",
       "\"damage\" must be an array, found an object"},
      {R"({"school":"EVOCATION","roll":{"kind":"DAMAGE","damage":[{"expression":"1d6","damageType":3}]}})",
       "\"damageType\" must be a string, found an integer"},
      {R"({"school":"EVOCATION","roll":{"kind":"SAVE","targets":2.0}})",
       "\"targets\" must be an integer, found a number"},
      {R"({"school":"EVOCATION","roll":{"kind":"SAVE","scaling":[{"at":5,"targets":2.0}]}})",
       "\"targets\" must be an integer, found a number"},
      {R"({"school":"EVOCATION","roll":{"kind":"SAVE","appliesTo":1}})",
       "\"appliesTo\" must be a string, found an integer"},
      {R"({"school":"EVOCATION","roll":{"kind":"SAVE","effects":[{"kind":"DAMAGE","damage":"x"}]}})",
       "\"damage\" must be an array, found a string"},
      {R"({"school":"EVOCATION","roll":{"kind":"SAVE","effects":[{"kind":7}]}})",
       "\"kind\" must be a string, found an integer"},
  };
  for (const auto& c : typeCases) {
    EXPECT_EQ(errorMessage<base::TypeError>([&c] { readSpell(c.json); }), c.error) << c.json;
  }
}

// `fromJson` throws where the same roll inside a spell would just be absent. A missing kind is
// reported as "null", and lower case "save" does not match.
TEST(SpellRoll, FromJsonNeedsAKnownKind) {
  EXPECT_EQ(errorMessage<base::FormatError>([] { readRoll(R"({"kind":"ATTACK"})"); }), "Unknown spell roll: ATTACK");
  EXPECT_EQ(errorMessage<base::FormatError>([] { readRoll(R"({})"); }), "Unknown spell roll: null");
  EXPECT_EQ(errorMessage<base::FormatError>([] { readRoll(R"({"kind":"save"})"); }), "Unknown spell roll: save");
  EXPECT_EQ(SpellRoll::tryParse(Json::parse(R"({"kind":"RIDER"})"))->kind(), SpellRollKind::rider);
}

// An unreadable "save" is dropped whatever its JSON type, so 3 and ["DEX"] don't throw. The
// summary then falls back to "A save".
TEST(SpellRoll, SavesReadTolerantly) {
  for (const char* save : {R"("dex")", "3", "null", R"(["DEX"])"}) {
    const SpellRoll roll = readRoll(std::string(R"({"kind":"SAVE","save":)") + save + "}");
    EXPECT_EQ(roll.save(), std::nullopt) << save;
    EXPECT_EQ(roll.summary(), "A save") << save;
  }
  // "appliesTo" is tolerant only of unknown words. A number there is a type error, as
  // `MalformedDataFailsTheRead` expects.
  EXPECT_EQ(readRoll(R"({"kind":"RIDER","appliesTo":"SPELLS"})").appliesTo(), std::nullopt);
  EXPECT_EQ(readRoll(R"({"kind":"RIDER","appliesTo":"WEAPON_ATTACKS"})").appliesTo(), RiderScope::weaponAttacks);
}

// For a text effect the dice fields are not looked at. That is why "damage": "x" passes here,
// while the same value under kind DAMAGE is a type error.
TEST(SpellRoll, EffectsOfAnUnknownKindAreTextAndSkipTheirDice) {
  const SpellRoll roll = readRoll(R"json({"kind": "DAMAGE", "effects": [
    {"damage": "x", "addModifier": "y", "scaling": 3, "name": "Odd", "text": "Something odd."},
    {"kind": "WILD", "damage": [{"expression": "1d4"}], "save": "WIS"}]})json");
  ASSERT_EQ(roll.effects().size(), 2u);
  EXPECT_EQ(roll.effects()[0].kind(), SpellEffectKind::text);
  EXPECT_EQ(roll.effects()[0].name(), "Odd");
  EXPECT_EQ(roll.effects()[0].text(), "Something odd.");
  EXPECT_TRUE(roll.effects()[0].damage().empty());
  EXPECT_FALSE(roll.effects()[0].addModifier());
  // Well-formed dice are skipped too: the 1d4 under the unknown kind WILD is lost, while its save
  // is still read.
  EXPECT_TRUE(roll.effects()[1].damage().empty());
  EXPECT_EQ(roll.effects()[1].save(), Ability::wisdom);
  const SpellEffect save = SpellEffect::fromJson(Json::parse(
      R"({"kind":"SAVE","save":"CON","onSave":"NONE","scaling":[{"at":5,"damage":[{"expression":"2d8"}]}]})"));
  EXPECT_EQ(save.kind(), SpellEffectKind::save);
  EXPECT_EQ(save.onSave(), "NONE");
  EXPECT_EQ(save.scaling()[0].at(), 5);
}

// A reached step replaces parts by index and leaves later positions alone. The walk ends at the
// first step not yet reached, so the list order matters as well as "at".
TEST(SpellRoll, DamageAtReplacesPartsPositionByPosition) {
  const SpellRoll inOrder = readRoll(R"json({"kind": "DAMAGE",
    "damage": [{"expression": "2d6", "damageType": "FIRE"}],
    "scaling": [{"at": 5, "damage": [{"expression": "3d6", "damageType": "FIRE"}]},
                {"at": 11, "damage": [{"expression": "4d6", "damageType": "FIRE"}]}]})json");
  // The same steps reversed. At level 7 the leading step 11 is not reached, which also hides step
  // 5 and leaves 2d6. At level 12 both apply in turn, and the later 3d6 overwrites 4d6.
  const SpellRoll outOfOrder = readRoll(R"json({"kind": "DAMAGE",
    "damage": [{"expression": "2d6", "damageType": "FIRE"}],
    "scaling": [{"at": 11, "damage": [{"expression": "4d6", "damageType": "FIRE"}]},
                {"at": 5, "damage": [{"expression": "3d6", "damageType": "FIRE"}]}]})json");
  // Step 1 has one part, so the second stays 1d6 Fire. Step 2 has only targets and leaves the dice
  // alone. Step 3 has three parts for two positions: 9d9 is dropped, and 2d6 replaces the whole
  // second part, so its Fire type goes too.
  const SpellRoll twoParts = readRoll(R"json({"kind": "DAMAGE",
    "damage": [{"expression": "1d8"}, {"expression": "1d6", "damageType": "FIRE"}],
    "scaling": [{"at": 1, "damage": [{"expression": "2d8"}]}, {"at": 2, "targets": 3},
                {"at": 3, "damage": [{"expression": "3d8"}, {"expression": "2d6"}, {"expression": "9d9"}]}]})json");
  const struct {
    const SpellRoll* roll;
    int level;
    std::vector<std::string> dice;
  } cases[] = {
      {&inOrder, 4, {"2d6 Fire"}},         {&inOrder, 5, {"3d6 Fire"}},         {&inOrder, 10, {"3d6 Fire"}},
      {&inOrder, 17, {"4d6 Fire"}},        {&outOfOrder, 7, {"2d6 Fire"}},      {&outOfOrder, 12, {"3d6 Fire"}},
      {&twoParts, 0, {"1d8", "1d6 Fire"}}, {&twoParts, 1, {"2d8", "1d6 Fire"}}, {&twoParts, 2, {"2d8", "1d6 Fire"}},
      {&twoParts, 3, {"3d8", "2d6"}},  // never lengthened
  };
  for (const auto& c : cases) EXPECT_EQ(diceOf(c.roll->damageAt(c.level)), c.dice) << c.level;
}

// Unlike `damageAt`, a step not yet reached is passed over and the walk goes on. The last reached
// step that has targets wins.
TEST(SpellRoll, TargetsAtTakesTheLastStepInListOrder) {
  const SpellRoll noOwn = readRoll(R"({"kind":"SAVE","scaling":[{"at":5,"targets":3}]})");
  EXPECT_EQ(noOwn.targetsAt(3), std::nullopt);
  EXPECT_EQ(noOwn.targetsAt(5), 3);
  // At level 4 the step at 9 is skipped, the step at 3 gives 2, and the step at 4 has no targets,
  // so 2 stays. At level 9 the 5 is taken first and then overwritten by 2.
  const SpellRoll own = readRoll(R"({"kind":"SAVE","targets":1,"scaling":[{"at":9,"targets":5},{"at":3,"targets":2},
                                    {"at":4,"damage":[{"expression":"1d6"}]}]})");
  EXPECT_EQ(own.targetsAt(2), 1);
  EXPECT_EQ(own.targetsAt(4), 2);
  EXPECT_EQ(own.targetsAt(9), 2);  // list order decides, not the size of "at"
}

// Summaries join the kind, the dice and the effect count with a middle dot and leave out empty
// pieces. With no dice, "addModifier" shows for TEMP_HP but not for HEALING. A rider without a
// scope reads as "attacks".
TEST(SpellRoll, SummaryAndLabels) {
  const struct {
    const char* json;
    const char* summary;
  } cases[] = {
      {R"({"kind":"MELEE_ATTACK","damage":[{"expression":"3d10","damageType":"NECROTIC"}]})",
       "Melee spell attack · 3d10 Necrotic"},
      {R"({"kind":"RANGED_ATTACK"})", "Ranged spell attack"},
      {R"({"kind":"SAVE","save":"WIS"})", "Wis save"},
      {R"({"kind":"HEALING","damage":[{"expression":"1d8"}],"addModifier":true})", "Healing · 1d8 + modifier"},
      {R"({"kind":"TEMP_HP","addModifier":true})", "Temporary hit points · modifier"},
      {R"({"kind":"HEALING","addModifier":true})", "Healing"},
      {R"({"kind":"TEMP_HP","damage":[{"expression":"1d4+4"}]})", "Temporary hit points · 1d4 + 4"},
      {R"({"kind":"RIDER","damage":[{"expression":"1d6","damageType":"RADIANT"}]})", "Rider on attacks · 1d6 Radiant"},
      {R"({"kind":"RIDER","appliesTo":"WEAPON_ATTACKS"})", "Rider on weapon attacks"},
      {R"({"kind":"DAMAGE","damage":[{"expression":"2d6","damageType":"FIRE"},{"expression":"1d4+3"}],
           "effects":[{"name":"x"}]})",
       "Damage · 2d6 Fire + 1d4 + 3 · 2 effects"},
  };
  // In the last row the parts join with " + " and 1d4+3 is itself spaced, giving "2d6 Fire + 1d4 +
  // 3". One listed effect plus the roll counts as 2.
  for (const auto& c : cases) EXPECT_EQ(readRoll(c.json).summary(), c.summary) << c.json;

  EXPECT_EQ(readRoll(R"({"kind":"SAVE","onSave":"NONE"})").onSaveLabel(), "nothing on a success");
  // A word other than the known ones is shown as stored, and a missing one gives no label at all.
  EXPECT_EQ(readRoll(R"({"kind":"SAVE","onSave":"half"})").onSaveLabel(), "half");
  EXPECT_EQ(readRoll(R"({"kind":"SAVE"})").onSaveLabel(), std::nullopt);
  EXPECT_EQ(SpellRoll::damageLabel({}), "");
}

// A sign at the very start stays attached; each later sign gets a space on both sides, without
// regard to spaces already there. So "1d8 + 3" ends up with double spaces, and "1d6++" becomes
// "1d6" followed by " + " twice. Compact the text first for even spacing.
TEST(SpellRoll, SpacedDice) {
  const struct {
    const char* expression;
    const char* spaced;
  } cases[] = {{"1d8+3", "1d8 + 3"}, {"-1", "-1"}, {"1d8 + 3", "1d8  +  3"}, {"2d6-1+1d4", "2d6 - 1 + 1d4"},
               {"+2", "+2"},         {"", ""},     {"1d6++", "1d6 +  + "}};
  for (const auto& c : cases) EXPECT_EQ(spacedDice(c.expression), c.spaced) << c.expression;
}

}  // namespace
}  // namespace rules
