/*
 * Checks spells on the sheet from JSON content through to the displayed text: ranges, the caster
 * of a granted spell, which bonuses and filters apply, scaled rolls and the list of attack
 * cantrips. The helpers build a prepared spell with a caster, and run JSON bonus effects through
 * spellBonuses. The roll tests set the bonuses by hand instead, so choosing a bonus and applying
 * it are tested apart. Unless a test passes its own numbers, expected values rest on a caster with
 * modifier 3 and save DC 14.
 */
#include "vtt_rules/sheet/sheet_spell.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using base::Json;
using sheet_test::casterNamed;
using sheet_test::effectOf;
using sheet_test::entryOf;

// The key comes from the parsed entry, so the entry has to be set first. Two spells built with the
// same name and data share a key, which the attack cantrip test relies on.
SheetSpell spellWith(const std::string& name, const std::string& data,
                     SheetSpellcasting caster = casterNamed("Wizard", "w")) {
  SheetSpell spell;
  spell.name = name;
  spell.entry = entryOf("SPELL", name + "-id", name, data.c_str());
  spell.key = spell.entry->key();
  spell.caster = std::move(caster);
  spell.prepared = true;
  return spell;
}

// The fifth score of 16 gives the Wisdom modifier of 3 seen in "+3 healing (Wisdom)". The level is
// what fromLevel is compared with, and picks hold the keys of chosen spells.
AppliedSpellBonus bonusOf(const char* json, int level = 5, std::vector<std::string> picks = {}) {
  return AppliedSpellBonus{effectOf<SpellBonusEffect>(json),
                           AmountContext(level, 3, AbilityScores({10, 10, 10, 10, 16, 10})), "Blessed",
                           std::move(picks)};
}

std::vector<SheetSpellBonus> bonusesOf(const SheetSpell& spell, std::vector<AppliedSpellBonus> applied,
                                       std::optional<std::string> listKey = std::nullopt) {
  // The callback hands each context back unchanged, so amounts are worked out from exactly what
  // bonusOf supplied.
  return spellBonuses(spell, listKey, applied, [](const AmountContext& context) { return context; });
}

TEST(SheetSpell, RangesInFeet) {
  // Self and Touch count as 0 feet, while a range that can't be expressed in feet is empty. A mile
  // is 5280 feet, so 999999 miles would be 5279994720, beyond a 32-bit int, and must come back
  // empty rather than wrapped.
  const std::vector<std::pair<const char*, std::optional<int>>> cases{{"Self (15-foot cone)", 0},
                                                                      {"Touch", 0},
                                                                      {" touch ", 0},
                                                                      {"120 feet", 120},
                                                                      {"30 ft.", 30},
                                                                      {"5 foot", 5},
                                                                      {"1 mile", 5280},
                                                                      {"2 miles", 10560},
                                                                      {"Sight", std::nullopt},
                                                                      {"", std::nullopt},
                                                                      {"99999999999 feet", std::nullopt},
                                                                      {"999999 miles", std::nullopt}};
  for (const auto& [text, feet] : cases) EXPECT_EQ(rangeInFeet(text), feet) << text;

  SheetSpell spell = spellWith("Bolt", R"({"level":1,"school":"EVOCATION","range":"60 feet"})");
  EXPECT_EQ(spell.range(), "60 feet");
  // Range bonuses add up: 60 + 10 + 20 gives 90 feet.
  spell.bonuses = {SheetSpellBonus{.kind = SpellBonusKind::range, .amount = 10},
                   SheetSpellBonus{.kind = SpellBonusKind::range, .amount = 20}};
  EXPECT_EQ(spell.range(), "90 feet");
  // A range in miles keeps its unit and shows the 30 extra feet beside it; Touch, Self and Sight
  // have no distance to extend and stay as written.
  for (const auto& [range, shown] : std::vector<std::pair<const char*, const char*>>{
           {"1 mile", "1 mile + 30 ft"}, {"Touch", "Touch"}, {"Self", "Self"}, {"Sight", "Sight"}}) {
    SheetSpell other = spellWith("X", std::string(R"({"level":1,"school":"EVOCATION","range":")") + range + "\"}");
    other.bonuses = spell.bonuses;
    EXPECT_EQ(other.range(), shown);
  }

  // With no entry behind it, a spell must still answer each of these calls with an empty result,
  // even while it carries bonuses.
  SheetSpell missing;
  missing.bonuses = spell.bonuses;
  EXPECT_EQ(missing.level(), std::nullopt);
  EXPECT_FALSE(missing.isCantrip());
  EXPECT_EQ(missing.range(), std::nullopt);
  EXPECT_TRUE(bonusesOf(missing, {bonusOf(R"({"type":"spellBonus","range":{"type":"fixed","value":5}})")}).empty());
  EXPECT_EQ(missing.roll(5, 1), std::nullopt);
}

// A granted spell names its source, and casterFor has to find the caster whose numbers it uses.
// Champion is no caster's name, so it is reached through the fighter class, whose id "f" the
// Eldritch Knight caster was built with.
TEST(SheetSpell, CasterOfAGrantedSpell) {
  const ContentEntry wizard = entryOf("CLASS", "w", "Wizard", R"({"primaryAbility":{},"skills":{}})");
  const ContentEntry fighter = entryOf("CLASS", "f", "Fighter", R"({"primaryAbility":{},"skills":{}})");
  const ContentEntry champion = entryOf("SUBCLASS", "c", "Champion", R"({})");
  const std::vector<SheetSpellcasting> casters{casterNamed("Wizard", "w"), casterNamed("Eldritch Knight", "f")};
  const std::vector<SheetClass> classes{SheetClass{.entry = wizard, .subclass = std::nullopt, .level = 5},
                                        SheetClass{.entry = fighter, .subclass = champion, .level = 3}};
  EXPECT_EQ(casterFor("Wizard", casters, classes)->name, "Wizard");
  EXPECT_EQ(casterFor("Champion", casters, classes)->name, "Eldritch Knight");  // the class's caster
  EXPECT_EQ(casterFor("Elf", casters, classes), std::nullopt);
  // Only the wizard is passed here, so the fighter finds nothing; the lookup doesn't fall back to
  // whichever caster is present.
  EXPECT_EQ(casterFor("Fighter", {casters.begin(), 1}, classes), std::nullopt);
}

TEST(SheetSpell, BonusesThatApply) {
  const SheetSpell cure = spellWith("Cure", R"({"level":1,"school":"ABJURATION","range":"Touch",
      "roll":{"kind":"HEALING","damage":[{"expression":"2d8"}],"addModifier":true}})");
  const SheetSpell spare = spellWith("Spare", R"({"level":0,"school":"NECROMANCY","range":"Touch",
      "roll":{"kind":"HEALING","damage":[{"expression":"1d4"}]}})");
  const char* life = R"({"type":"spellBonus","healing":{"type":"fixed","value":2},"healingPlusSlot":true})";
  // A cantrip uses no slot, so a healing bonus that adds the slot level is refused. The plain +1
  // healing further down does apply to the same spell.
  EXPECT_TRUE(bonusesOf(spare, {bonusOf(life)}).empty());
  const auto cureBonuses = bonusesOf(cure, {bonusOf(life)});
  ASSERT_EQ(cureBonuses.size(), 1u);
  EXPECT_EQ(cureBonuses[0].kind, SpellBonusKind::healing);
  EXPECT_TRUE(cureBonuses[0].plusSlot);
  // With a known slot the sum is worked out, 2 + 3 = 5; without one the slot level stays in words.
  EXPECT_EQ(cureBonuses[0].line(3), "Blessed: +5 healing (2 + slot level).");
  EXPECT_EQ(cureBonuses[0].line(std::nullopt), "Blessed: +2 + slot level healing.");
  EXPECT_EQ(bonusesOf(spare, {bonusOf(R"({"type":"spellBonus","healing":{"type":"fixed","value":1}})")}).size(), 1u);

  // Every kind at once, in the effect's order; the note trimmed.
  const auto all =
      bonusesOf(cure, {bonusOf(R"({"type":"spellBonus","healing":{"type":"abilityModifier","ability":"WIS"},
      "maxHealingDice":true,"selfHealing":{"type":"fixed","value":2},"range":{"type":"fixed","value":5},
      "note":"  Also ends one disease.  "})")});
  // The effect carries five things, but its range bonus is dropped, which leaves four.
  ASSERT_EQ(all.size(), 4u);  // Touch has no feet to add to
  EXPECT_EQ(all[0].line(1), "Blessed: +3 healing (Wisdom).");
  EXPECT_EQ(all[1].line(1), "Blessed: healing dice at their maximum.");
  // The slot level counts here without any flag in the JSON: 2 + 2 = 4.
  EXPECT_EQ(all[2].line(2), "Blessed: you regain 4.");
  EXPECT_EQ(all[2].line(std::nullopt), "Blessed: you regain 2 + slot level.");
  // Besides losing its outer spaces, the note starts in lower case to follow the name, and its
  // full stop isn't doubled.
  EXPECT_EQ(all[3].line(1), "Blessed: also ends one disease.");
  EXPECT_EQ(bonusesOf(cure, {bonusOf(R"({"type":"spellBonus","note":"Also ends one disease."})")})[0].line(1),
            "Blessed: also ends one disease.");
  // A note of spaces alone trims to nothing and yields no bonus.
  EXPECT_TRUE(bonusesOf(cure, {bonusOf(R"({"type":"spellBonus","note":"   "})")}).empty());

  // Fire only in a scaling step still counts as fire damage.
  const SheetSpell bolt = spellWith("Bolt", R"({"level":0,"school":"EVOCATION","range":"120 feet",
      "roll":{"kind":"RANGED_ATTACK","damage":[{"expression":"1d10"}],
              "scaling":[{"at":5,"damage":[{"expression":"2d10","damageType":"FIRE"}]}]}})");
  const char* fire =
      R"({"type":"spellBonus","spells":{"damageTypes":["FIRE","COLD"]},"damage":{"type":"fixed","value":2}})";
  const auto fireBonus = bonusesOf(bolt, {bonusOf(fire)});
  ASSERT_EQ(fireBonus.size(), 1u);
  // The text lists the types the filter allows, so Cold appears although this spell deals only
  // Fire.
  EXPECT_EQ(fireBonus[0].line(std::nullopt), "Blessed: +2 to Fire or Cold damage.");
  // The healing spell has no fire or cold damage, so the filter shuts it out.
  EXPECT_TRUE(bonusesOf(cure, {bonusOf(fire)}).empty());

  // Picks, levels and class lists.
  const char* picked = R"({"type":"spellBonus","choose":1,"range":{"type":"fixed","value":30}})";
  // A bonus with choices applies only to spells whose key was picked; "other" leaves this one
  // without it.
  EXPECT_TRUE(bonusesOf(bolt, {bonusOf(picked, 5, {"other"})}).empty());
  EXPECT_EQ(bonusesOf(bolt, {bonusOf(picked, 5, {"bolt"})})[0].line(std::nullopt), "Blessed: +30 ft range.");
  const char* late = R"({"type":"spellBonus","fromLevel":6,"range":{"type":"fixed","value":30}})";
  // The starting level is inclusive: 5 is too low for fromLevel 6, and 6 is enough.
  EXPECT_TRUE(bonusesOf(bolt, {bonusOf(late, 5)}).empty());
  EXPECT_EQ(bonusesOf(bolt, {bonusOf(late, 6)}).size(), 1u);
  const char* warlockOnly =
      R"({"type":"spellBonus","spells":{"classes":["warlock"]},"range":{"type":"fixed","value":30}})";
  // The same spell gains or loses the bonus purely by the list key passed in.
  EXPECT_TRUE(bonusesOf(bolt, {bonusOf(warlockOnly)}, "wizard").empty());
  EXPECT_EQ(bonusesOf(bolt, {bonusOf(warlockOnly)}, "warlock").size(), 1u);
}

TEST(SheetSpell, SpellFilters) {
  const ContentEntry entry = entryOf("SPELL", "b", "Bolt", R"({"level":0,"school":"EVOCATION","range":"120 feet",
      "roll":{"kind":"RANGED_ATTACK","damage":[{"expression":"1d10","damageType":"FIRE"}]}})");
  const SpellData& bolt = *entry.parsedAs<SpellData>();
  const auto filter = [](const char* json) { return SpellFilter::fromJson(Json::parse(json)); };
  // A filter without conditions accepts the spell, even with no list key.
  EXPECT_TRUE(fits(filter("{}"), bolt, std::nullopt));
  // All the conditions given must hold together. The minimum range is inclusive, so 120 feet
  // passes 120, and the key "x" does no harm because no classes are named.
  EXPECT_TRUE(fits(filter(R"({"levels":"CANTRIPS","school":"EVOCATION","damaging":true,"minRange":120})"), bolt, "x"));
  EXPECT_FALSE(fits(filter(R"({"levels":"SLOTTED"})"), bolt, std::nullopt));
  EXPECT_FALSE(fits(filter(R"({"school":"ILLUSION"})"), bolt, std::nullopt));
  EXPECT_FALSE(fits(filter(R"({"minRange":150})"), bolt, std::nullopt));
  // Neither the spell data nor the call names a class, so a filter on classes can't match.
  EXPECT_FALSE(fits(filter(R"({"classes":["wizard"]})"), bolt, std::nullopt));
  EXPECT_EQ(damageTypes(bolt), std::set<DamageType>{DamageType::fire});
  EXPECT_TRUE(damages(bolt));
}

TEST(SheetSpell, RollsScaleWithTheCharacterOrTheSlot) {
  const SheetSpell bolt = spellWith("Bolt", R"({"level":0,"school":"EVOCATION","range":"120 feet",
      "roll":{"kind":"RANGED_ATTACK","damage":[{"expression":"1d10","damageType":"FIRE"}],
              "scaling":[{"at":5,"damage":[{"expression":"2d10"}]},{"at":11,"damage":[{"expression":"3d10"}]},
                         {"at":17,"damage":[{"expression":"4d10"}]}]}})",
                                    casterNamed("Wizard", "w", 3, 14, -1));
  // A scaling step holds until the next one begins: level 4 is still below the first step, and
  // level 16 keeps the dice of step 11. The slot of 9 must have no influence, which is why
  // slotLevel is expected to be 0.
  for (const auto& [level, dice] :
       std::vector<std::pair<int, const char*>>{{4, "1d10"}, {5, "2d10"}, {16, "3d10"}, {20, "4d10"}}) {
    const auto roll = bolt.roll(level, 9);
    ASSERT_TRUE(roll);
    EXPECT_EQ(roll->expression(), dice) << level;
    EXPECT_EQ(roll->slotLevel, 0);
  }
  EXPECT_EQ(bolt.roll(1, 0)->check(), "Spell attack -1");
  // The caster does have a DC of 14, but an attack roll must not carry it.
  EXPECT_EQ(bolt.roll(1, 0)->saveDc, std::nullopt);

  const SheetSpell fireball = spellWith("Fireball", R"({"level":3,"school":"EVOCATION","range":"150 feet",
      "roll":{"kind":"SAVE","save":"DEX","onSave":"HALF","damage":[{"expression":"8d6","damageType":"FIRE"}],
              "scaling":[{"at":4,"damage":[{"expression":"9d6","damageType":"FIRE"}]},
                         {"at":5,"damage":[{"expression":"10d6","damageType":"FIRE"}],"targets":2}]}})");
  // Slots below the spell's own level are raised to 3, and character level 20 doesn't touch the
  // dice of a levelled spell.
  EXPECT_EQ(fireball.roll(20, 0)->slotLevel, 3);
  EXPECT_EQ(fireball.roll(20, 1)->expression(), "8d6");
  // Step 5 supplies both the 10d6 and the two targets, which add ", 2 times" to the effect.
  const auto upcast = fireball.roll(20, 5);
  EXPECT_EQ(upcast->slotLevel, 5);
  EXPECT_EQ(upcast->check(), "DC 14 Dexterity save · half on a success");
  EXPECT_EQ(upcast->effect(), "10d6 Fire, 2 times");
  EXPECT_EQ(upcast->attackBonus, std::nullopt);
  EXPECT_EQ(upcast->effectsLabel(), std::nullopt);
  // The roll has no further effects, so it has neither a name nor an effect count.
  EXPECT_EQ(upcast->name, std::nullopt);
}

TEST(SheetSpell, RollsAddModifiersAndBonuses) {
  SheetSpell cure = spellWith("Cure", R"({"level":1,"school":"ABJURATION","range":"Touch",
      "roll":{"kind":"HEALING","damage":[{"expression":"2d8"}],"addModifier":true}})");
  cure.bonuses = {SheetSpellBonus{.kind = SpellBonusKind::healing, .amount = 2, .plusSlot = true}};
  const auto healed = cure.roll(5, 1);
  // The first 3 is the caster's modifier, the second the bonus of 2 plus slot level 1.
  EXPECT_EQ(healed->expression(), "2d8+3+3");
  EXPECT_EQ(healed->effect(), "Heal 2d8 + 3 + 3");
  // Only the dice turn into their maximum, 2 x 8 = 16; the modifier and the healing bonus are
  // added unchanged.
  cure.bonuses.insert(cure.bonuses.begin(), SheetSpellBonus{.kind = SpellBonusKind::maxHealingDice});
  EXPECT_EQ(cure.roll(5, 1)->expression(), "16+3+3");

  const auto tempSpell = [](int modifier) {
    return spellWith("Ward", R"({"level":1,"school":"ABJURATION","roll":{"kind":"TEMP_HP","addModifier":true}})",
                     casterNamed("Wizard", "w", modifier));
  };
  // With no dice stored, the modifier alone is the amount. At modifier 0 there is nothing to
  // grant, so damage and effect text are both empty.
  EXPECT_EQ(tempSpell(2).roll(1, 1)->expression(), "2");
  EXPECT_EQ(tempSpell(2).roll(1, 1)->effect(), "2 temp HP");
  EXPECT_TRUE(tempSpell(0).roll(1, 1)->damage.empty());
  EXPECT_EQ(tempSpell(0).roll(1, 1)->effect(), std::nullopt);

  SheetSpell mixed = spellWith("Mixed", R"({"level":1,"school":"EVOCATION","roll":{"kind":"DAMAGE",
      "damage":[{"expression":"1d6","damageType":"COLD"},{"expression":"2d6","damageType":"FIRE"}]}})");
  mixed.bonuses = {SheetSpellBonus{.kind = SpellBonusKind::damage, .amount = 2, .damageTypes = {DamageType::fire}}};
  // The bonus skips the cold dice in front and lands on the fire part.
  EXPECT_EQ(mixed.roll(1, 1)->expression(), "1d6+2d6+2");
  mixed.bonuses[0].damageTypes = {DamageType::lightning};
  // No part deals lightning damage, so the +2 is dropped instead of going to another part.
  EXPECT_EQ(mixed.roll(1, 1)->expression(), "1d6+2d6");

  // The main roll names no save and has no damage, while its first effect brings its own of both.
  const SheetSpell storm = spellWith("Storm", R"({"level":2,"school":"EVOCATION","roll":{"kind":"SAVE","name":"Strike",
      "effects":[{"kind":"SAVE","name":"Shock","save":"CON","onSave":"NONE","damage":[{"expression":"4d6","damageType":"LIGHTNING"}],
                  "addModifier":true},
                 {"kind":"TEXT","name":"Deafened","text":"The target is deafened."}]}})");
  const auto roll = storm.roll(3, 2);
  // Two effects plus the main roll make three.
  EXPECT_EQ(roll->effectsLabel(), "3 effects");
  EXPECT_EQ(roll->name, "Strike");
  EXPECT_EQ(roll->saveLine(), "DC 14 save");
  ASSERT_EQ(roll->effects.size(), 2u);
  // The modifier of 3 reaches the effect through its own addModifier, and the effect takes the
  // caster's DC.
  EXPECT_EQ(roll->effects[0].summary(), "DC 14 Constitution save · nothing on a success · 4d6 + 3 Lightning");
  EXPECT_EQ(roll->effects[1].summary(), "The target is deafened.");
  EXPECT_EQ(roll->effects[1].saveDc, std::nullopt);
}

}  // namespace
}  // namespace rules

namespace rules {
namespace {

// Each of the other spells fails for its own reason: a repeated key, no roll, not prepared, or not
// a cantrip. The granted Ray remains because it stands first among those sharing its key.
TEST(SheetSpell, AttackCantripsOncePerKey) {
  const std::string ray =
      R"({"level":0,"school":"EVOCATION","roll":{"kind":"RANGED_ATTACK","damage":[{"expression":"1d10"}]}})";
  CharacterSheet::Fields fields;
  fields.level = 11;
  SheetSpell granted = spellWith("Ray", ray);
  granted.granted = true;
  SheetSpell unprepared = spellWith("Spray", R"({"level":0,"school":"EVOCATION","roll":{"kind":"SAVE"}})");
  unprepared.prepared = false;
  fields.spells = {granted, spellWith("Ray", ray), spellWith("Mend", R"({"level":0,"school":"EVOCATION"})"), unprepared,
                   spellWith("Bolt", R"({"level":1,"school":"EVOCATION","roll":{"kind":"RANGED_ATTACK"}})")};
  const auto cantrips = attackCantrips(CharacterSheet(fields));
  ASSERT_EQ(cantrips.size(), 1u);
  EXPECT_TRUE(cantrips[0].second.granted);
  EXPECT_EQ(cantrips[0].first.slotLevel, 0);

  // The first spell of a key wins even when it gives no roll.
  fields.spells = {spellWith("Ray", R"({"level":0,"school":"EVOCATION"})"), spellWith("Ray", ray)};
  EXPECT_TRUE(attackCantrips(CharacterSheet(fields)).empty());
}

}  // namespace
}  // namespace rules
