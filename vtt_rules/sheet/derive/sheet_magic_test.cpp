// The sheet assembly's spellcasting, spell, attack and wild-shape steps, end to end through deriveSheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"

namespace rules::detail {
namespace {

using walk_fixtures::buildOf;
using walk_fixtures::classOf;
using walk_fixtures::entryOf;

using Strings = std::vector<std::string>;

// `rest` holds further JSON members without a leading comma. The comma is added only when there is
// something to follow it, as a trailing one would make the object invalid.
ContentEntry spellOf(std::string id, std::string name, int level, const std::string& rest = "") {
  return entryOf(ContentKind::spell, std::move(id), std::move(name),
                 R"({"school":"EVOCATION","classes":["wizard"],"level":)" + std::to_string(level) +
                     (rest.empty() ? "" : "," + rest) + "}");
}

// Column values are read by class level, so a level-3 wizard gets the third entry of each. The
// level-2 feature grants one spell at once and another only from level 9, and its spell bonus has
// no pick, so it covers every cantrip.
const ContentEntry kWizard = classOf("wizard", "Wizard",
                                     R"("spellcasting":{"progression":"FULL","ability":"INT"},
    "table":[{"name":"Cantrips","values":["3","3","3","4","4"]},{"name":"Prepared Spells","values":["4","5","6","7","9"]}],
    "features":[{"key":"school","name":"Evoker","levels":[2],"effects":[
        {"type":"spells","spells":[{"spell":"shield"},{"spell":"missing-spell","level":9}]},
        {"type":"spellBonus","spells":{"levels":"CANTRIPS"},"damage":{"type":"abilityModifier","ability":"INT"}}]}])");

// Follows one level-3 wizard through the whole spell path: caster numbers, slots, the order of
// granted and known spells, the cantrip bonus, and the warnings for picks that break the limits.
TEST(SheetMagic, CastersSpellsBonusesAndSlots) {
  const ContentLibrary library({kWizard, spellOf("s-bolt", "Fire Bolt", 0, R"("roll":{"kind":"RANGED_ATTACK",
                                    "damage":[{"expression":"1d10","damageType":"FIRE"}]})"),
                                spellOf("s-ray", "Ray", 0), spellOf("s-light", "Light", 0),
                                spellOf("s-hand", "Hand", 0), spellOf("s-shield", "Shield", 1, R"("key":"shield")"),
                                spellOf("s-fireball", "Fireball", 3), spellOf("s-wall", "Wall of Fire", 4)});
  // The build is wrong on purpose in three ways: four cantrips where the table allows three, a
  // prepared 3rd-level spell, and a spell id that the library lacks.
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"abilityScores":{"scores":{"INT":16}},
      "classes":[{"classId":"wizard","level":3}],
      "spells":[{"spellId":"s-bolt","classId":"wizard"},{"spellId":"s-ray","classId":"wizard"},
                {"spellId":"s-light","classId":"wizard"},{"spellId":"s-hand","classId":"wizard"},
                {"spellId":"s-fireball","classId":"wizard","prepared":true},{"spellId":"gone","classId":"wizard"}]})"),
                                           library);
  const auto& fields = sheet.fields();
  ASSERT_EQ(fields.spellcasting.size(), 1u);
  const SheetSpellcasting& wizard = fields.spellcasting[0];
  // 8 + proficiency 2 + Intelligence 3 = 13; the attack bonus is the same sum without the 8, so 5.
  EXPECT_EQ(wizard.saveDc, 13);
  EXPECT_EQ(wizard.attackBonus, 5);
  EXPECT_EQ(wizard.maxSpellLevel, 2);
  EXPECT_EQ(wizard.cantripsKnown, 3);
  EXPECT_EQ(wizard.listKey, "wizard");
  EXPECT_EQ(fields.spellSlots, (std::map<int, int>{{1, 4}, {2, 2}}));
  EXPECT_EQ(fields.pactMagic, std::nullopt);

  Strings names;
  // The star marks prepared spells. The cantrips get one although the build does not flag them,
  // and so does the granted Shield. Fireball stays on the list even though its level is too high;
  // that only causes a warning.
  for (const SheetSpell& spell : fields.spells) names.push_back(spell.name + (spell.prepared ? "*" : ""));
  // The level-9 grant is not reached; the shield grant comes first, known spells in build order.
  EXPECT_EQ(names, (Strings{"Shield*", "Fire Bolt*", "Ray*", "Light*", "Hand*", "Fireball*"}));
  EXPECT_TRUE(fields.spells[0].granted);
  EXPECT_EQ(fields.spells[0].caster.name, "Wizard");
  EXPECT_EQ(fields.spells[1].source, "Wizard");
  ASSERT_EQ(fields.spells[1].bonuses.size(), 1u);  // the cantrip bonus, +3 from Intelligence
  EXPECT_EQ(fields.spells[1].roll(3, 0)->expression(), "1d10+3");
  // Fireball is not a cantrip, so the feature's level filter leaves it without the bonus.
  EXPECT_TRUE(fields.spells[5].bonuses.empty());

  const Strings& warnings = fields.warnings;
  // Returns a position, so that the order of two warnings can be compared. The presence checks
  // must come first: a missing text yields end(), which would count as coming after any warning
  // found.
  const auto at = [&warnings](const std::string& text) { return std::find(warnings.begin(), warnings.end(), text); };
  ASSERT_NE(at("A spell this character knows is no longer in the campaign."), warnings.end());
  ASSERT_NE(at("Wizard knows 4 cantrips, not 3."), warnings.end());
  ASSERT_NE(at("Wizard can prepare spells up to level 2: Fireball."), warnings.end());
  EXPECT_LT(at("A spell this character knows is no longer in the campaign."), at("Wizard knows 4 cantrips, not 3."));
}

// Mixes a half caster, its third-caster subclass and a full caster to check that each gets its own
// entry, that a hand-set attack bonus wins, and that the levels combine into one slot table.
TEST(SheetMagic, CasterLevelsAdjustmentsAndTheBestCaster) {
  const ContentLibrary library(
      {classOf("paladin", "Paladin", R"("spellcasting":{"progression":"HALF","ability":"CHA"})"),
       classOf("cleric", "Cleric", R"("spellcasting":{"progression":"FULL","ability":"WIS"})"),
       entryOf(ContentKind::subclass, "knight", "Knight",
               R"({"spellcasting":{"progression":"THIRD","ability":"CHA"},"parentId":"paladin"})"),
       classOf("gone", "Sorcerer"), spellOf("s-ray", "Ray", 0)});
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"abilityScores":{"scores":{"WIS":14,"CHA":14}},
      "classes":[{"classId":"paladin","level":5,"subclassId":"knight"},{"classId":"cleric","level":3}],
      "spells":[{"spellId":"s-ray","classId":"gone"}],
      "adjustments":{"spell:cleric:attack":{"set":9}}})"),
                                           library);
  const auto& casters = sheet.fields().spellcasting;
  ASSERT_EQ(casters.size(), 3u);  // the paladin, its subclass and the cleric
  EXPECT_EQ(casters[0].maxSpellLevel, 2);
  EXPECT_EQ(casters[1].name, "Knight");
  // The subclass entry bears its own name but points back to the class it belongs to.
  EXPECT_EQ(casters[1].sourceId, "paladin");
  EXPECT_EQ(casters[2].attackBonus, 9);
  // Character level 5 + 3 = 8 gives proficiency 3, and Wisdom 14 gives 2, so the worked bonus is
  // 5; the adjustment sets the shown one to 9.
  EXPECT_EQ(casters[2].workedAttackBonus, 5);
  // The known spell of a class no longer taken: its class's name, and the best caster (the highest attack).
  ASSERT_EQ(sheet.fields().spells.size(), 1u);
  // The Sorcerer class is in the library but not among the character's classes. Its name still
  // labels the spell, while the casting numbers come from the Cleric, whose 9 beats the 3 + 2 of
  // the two Charisma casters.
  EXPECT_EQ(sheet.fields().spells[0].source, "Sorcerer");
  EXPECT_EQ(sheet.fields().spells[0].caster.name, "Cleric");
  // Half 5 → 3, third 5 beside others → 1, full 3: caster level 7.
  EXPECT_EQ(sheet.fields().spellSlots, spellSlotsAt(7));
}

// With no spellcasting class, a caster is made up from the best mental ability and named after it.
// Intelligence and Wisdom tie at 14 here, and Intelligence wins.
TEST(SheetMagic, WithoutCastersSpellsUseTheBestAbility) {
  const ContentLibrary library({classOf("fighter", "Fighter"), spellOf("s-ray", "Ray", 0)});
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"abilityScores":{"scores":{"INT":14,"WIS":14,"CHA":12}},
      "classes":[{"classId":"fighter"}],"spells":[{"spellId":"s-ray"}]})"),
                                           library);
  ASSERT_EQ(sheet.fields().spells.size(), 1u);
  EXPECT_EQ(sheet.fields().spells[0].caster.name, "Intelligence");
  // 8 + proficiency 2 + Intelligence 2 = 12. The spell names no class in the build, so its source
  // reads "Other".
  EXPECT_EQ(sheet.fields().spells[0].caster.saveDc, 12);
  EXPECT_EQ(sheet.fields().spells[0].source, "Other");
  EXPECT_TRUE(sheet.fields().spellcasting.empty());
}

// The number of pact slots is read from the class's own "Spell Slots" column, whose third entry is
// 3, and they are kept apart from the ordinary slots, which stay empty.
TEST(SheetMagic, PactSlotsFromTheClassTable) {
  const ContentLibrary library({classOf("warlock", "Warlock", R"("spellcasting":{"progression":"PACT","ability":"CHA"},
      "table":[{"name":"Spell Slots","values":["1","2","3"]}])")});
  const CharacterSheet sheet = deriveSheet(buildOf(R"({"classes":[{"classId":"warlock","level":3}]})"), library);
  EXPECT_EQ(sheet.fields().pactMagic, (PactMagic{3, 2}));
  EXPECT_TRUE(sheet.fields().spellSlots.empty());
}

// Checks which bonuses are folded into an attack and which stay beside it: a bonus tied to a state
// counts only while that state is on, and one with a condition is listed as an extra.
TEST(SheetMagic, AttacksWithWeaponBonusesAndMartialArts) {
  const ContentLibrary library(
      {classOf("monk", "Monk", R"("weapons":["Simple weapons","Martial weapons"],
          "table":[{"name":"Martial Arts","values":["1d6","1d6","1d6"]}],
          "features":[{"key":"arts","name":"Martial Arts","levels":[1],"effects":[
              {"type":"martialArts","abilities":["DEX"],"diceColumn":"Martial Arts","weapons":"MONK"},
              {"type":"weaponBonus","damage":{"type":"fixed","value":1},"whileState":"focus"},
              {"type":"weaponBonus","dice":"1d4","condition":"once a turn"}]}])"),
       walk_fixtures::itemOf("sword", "Longsword", R"("category":"WEAPON","weapon":{"martial":true,"damage":"1d8",
           "damageType":"SLASHING","versatile":"1d10","properties":["VERSATILE"]})")});
  // Kept as text because the same build is derived twice, once without states and once with
  // "focus" on.
  const std::string build = R"({"abilityScores":{"scores":{"STR":16,"DEX":10}},"classes":[{"classId":"monk","level":3}],
      "items":[{"itemId":"sword","entryId":"row-1","equipped":true}]})";
  const CharacterSheet sheet = deriveSheet(buildOf(build), library);
  const auto& attacks = sheet.fields().attacks;
  ASSERT_EQ(attacks.size(), 2u);
  EXPECT_EQ(attacks[0].name, "Longsword");
  // Strength 3 + proficiency 2 = 5. The damage uses the one-handed 1d8 and not the versatile 1d10.
  EXPECT_EQ(attacks[0].toHit, 5);
  EXPECT_EQ(attacks[0].damage[0].expression(), "1d8+3");
  EXPECT_EQ(attacks[0].extras.at(0).summary(), "+1d4");
  EXPECT_EQ(attacks[1].name, "Unarmed Strike");
  EXPECT_EQ(attacks[1].damage[0].expression(), "1d6+3");  // the martial arts die, Strength still the best
  // The adjustment target holds only the item row's id, "row-1"; the readable name is looked up in
  // the sheet's attacks.
  EXPECT_EQ(AdjustmentTarget::attackToHit("row-1").describe(sheet), "Longsword · to hit");

  // No effect here defines a state called "focus"; passing its key is enough to switch on the
  // fixed bonus, so the damage goes from +3 to +4.
  const CharacterSheet focused = deriveSheet(buildOf(build), library, {.states = {"focus"}});
  EXPECT_EQ(focused.fields().attacks[0].damage[0].expression(), "1d8+4");
}

// Ties the wild-shape rules to the resource that the same feature declares, then takes a form and
// checks where its attacks come in the list.
TEST(SheetMagic, WildShapeRulesFormsAndTheirAttacks) {
  const ContentLibrary library(
      {classOf("druid", "Druid", R"("features":[{"key":"wild","name":"Wild Shape","levels":[2],"effects":[
          {"type":"resource","key":"wild-shape","name":"Wild Shape","uses":{"type":"fixed","value":2},"recharge":"LONG_REST"},
          {"type":"wildShape","table":[{"level":2,"known":1,"maxCr":"1/4"}]}]}])"),
       entryOf(ContentKind::monster, "wolf", "Wolf", R"({"type":"Beast","armorClass":13,"speeds":{"WALK":40},
           "abilities":{"STR":12,"DEX":15,"CON":12},"actions":[{"name":"Bite","attack":{"kind":"MELEE","bonus":4,
           "reach":5,"damage":[{"parts":[{"expression":"2d4+2","damageType":"PIERCING"}]}]}}]})")});
  // "a" and "b" are not in the library, but they still count as known forms, which makes three
  // against the one allowed at level 2.
  const CharacterBuild build = buildOf(R"({"classes":[{"classId":"druid","level":2}],"knownForms":["wolf","a","b"],
      "customAttacks":[{"id":"c1","name":"Staff"}]})");
  const CharacterSheet own = deriveSheet(build, library);
  ASSERT_TRUE(own.fields().formRules);
  EXPECT_EQ(own.fields().formRules->resourceKey(), "wild-shape");
  EXPECT_EQ(own.fields().formRules->maxCr(), "1/4");
  const auto& warnings = own.fields().warnings;
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Knows 3 forms; druid level 2 allows 1."), warnings.end());

  const CharacterSheet wolf = deriveSheet(build, library, {.form = *library.byId("wolf")});
  Strings names;
  for (const SheetAttack& attack : wolf.fields().attacks) names.push_back(attack.name);
  // The form's own actions lead, the unarmed strike follows, and attacks written by hand come
  // last. A form's attack id is built from the entry id and the action name.
  EXPECT_EQ(names, (Strings{"Bite", "Unarmed Strike", "Staff"}));
  EXPECT_EQ(wolf.fields().attacks[0].id, "form:wolf/Bite");
}

}  // namespace
}  // namespace rules::detail
