/*
 * Checks the attack rows from the outside: weapon items are built from JSON, put through
 * sheetAttacks by a fixture, and compared with totals worked out by hand. The fixture's lists are
 * changed between steps within a test, and its attacks are computed afresh on each call, so a
 * later step sees the current lists. Proficiency matching, form attacks, state texts and the dice
 * helpers are called directly, without the fixture.
 */
#include "vtt_rules/sheet/sheet_attack.h"

#include <gtest/gtest.h>

#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace rules {
namespace {

using base::Json;
using sheet_test::effectOf;
using sheet_test::entryOf;

// Builds a carried weapon whose row id is "row-" plus the name, which then serves as the attack id
// and inside the adjustment keys. The extra text is spliced in ahead of the "weapon" key, so it
// must end with a comma, as in "bonus":1, to keep the JSON valid.
SheetItem weaponItem(const std::string& name, const std::string& weapon, int rowBonus = 0, const char* extra = "") {
  SheetItem item{.carried = CarriedItem({.itemId = name + "-id", .bonus = rowBonus, .entryId = "row-" + name}),
                 .name = name,
                 .entry = entryOf("ITEM", name + "-id", name,
                                  (R"({"category":"WEAPON","description":"Sharp.",)" + std::string(extra) +
                                   R"("weapon":)" + weapon + "}")
                                      .c_str())};
  return item;
}

// Martial and without Light, so monk martial arts pass it by; its second die makes two damage
// lines.
const std::string kLongsword =
    R"({"martial":true,"damage":"1d8","damageType":"SLASHING","versatile":"1d10","properties":["VERSATILE"],"mastery":"SAP"})";
// Finesse without Light: it may use Dexterity and fits a proficiency limited to Finesse weapons.
const std::string kRapier = R"({"martial":true,"damage":"1d8","damageType":"PIERCING","properties":["FINESSE"]})";
// A simple melee weapon that also has a range, which leads to the thrown text.
const std::string kDagger =
    R"({"damage":"1d4","damageType":"PIERCING","range":{"normal":20,"long":60},"properties":["FINESSE","LIGHT","THROWN"]})";
// Simple and without finesse, so Dexterity can come only from martial arts.
const std::string kQuarterstaff =
    R"({"damage":"1d6","damageType":"BLUDGEONING","versatile":"1d8","properties":["VERSATILE"]})";

// The defaults give a Strength attack 3 + 2 = 5 to hit, with both weapon groups covered by
// proficiency.
struct AttackFixture {
  std::map<Ability, int> modifiers{{Ability::strength, 3}};
  std::vector<SheetItem> items;
  std::vector<AppliedAttack> attackEffects;
  std::vector<WeaponBonus> weaponBonuses;
  std::vector<MartialArts> martialArts;
  std::vector<std::string> proficiencies{"Simple weapons", "Martial weapons"};
  std::vector<CustomAttack> customAttacks;
  AdjustmentMap adjustments;

  // The inputs hold spans into the fixture's vectors and a lambda bound to this. That works
  // because sheetAttacks finishes with them before it returns.
  std::vector<SheetAttack> attacks() const {
    return sheetAttacks({.items = items,
                         .attackEffects = attackEffects,
                         .weaponBonuses = weaponBonuses,
                         .martialArts = martialArts,
                         .modifierOf =
                             [this](Ability ability) {
                               const auto it = modifiers.find(ability);
                               // Abilities not listed count as 0, so a test names just those it
                               // needs.
                               return it == modifiers.end() ? 0 : it->second;
                             },
                         .proficiencyBonus = 2,
                         .proficiencies = proficiencies,
                         .customAttacks = customAttacks,
                         .adjustments = &adjustments});
  }
  // The list is never empty, since the Unarmed Strike is always added, so front() is valid even
  // without items.
  SheetAttack first() const { return attacks().front(); }
};

// To-hit, damage and dice are passed as finished values, as WeaponBonus expects them evaluated
// already; the JSON supplies the filters, condition and types.
WeaponBonus weaponBonus(const char* json, int toHit, int damage, std::optional<std::string> dice) {
  return WeaponBonus{effectOf<WeaponBonusEffect>(json), "Sneak Attack", "Rogue", toHit, damage, std::move(dice)};
}

TEST(SheetAttacks, WeaponsWithTheirAbilityDiceAndTexts) {
  AttackFixture fixture;
  fixture.items = {weaponItem("Longsword", kLongsword)};
  const SheetAttack sword = fixture.first();
  // Strength 3 plus proficiency 2.
  EXPECT_EQ(sword.toHit, 5);
  EXPECT_EQ(sword.workedToHit, 5);
  ASSERT_EQ(sword.damage.size(), 2u);
  EXPECT_EQ(sword.damage[0], (SheetDamage{"One-handed", "1d8", 3, DamageType::slashing}));
  EXPECT_EQ(sword.damage[1], (SheetDamage{"Two-handed", "1d10", 3, DamageType::slashing}));
  EXPECT_EQ(sword.damage[0].expression(), "1d8+3");
  EXPECT_EQ(sword.properties, std::vector<std::string>{"Versatile (1d10)"});
  EXPECT_EQ(sword.range, "Reach 5 ft.");
  EXPECT_EQ(sword.id, "row-Longsword");
  EXPECT_EQ(sword.mastery, Mastery::sap);
  EXPECT_EQ(sword.description, "Sharp.");
  // No "Other" entry, because ability and proficiency account for the whole total.
  EXPECT_EQ(sword.toHitParts, (std::vector<std::pair<std::string, int>>{{"STR", 3}, {"Proficiency", 2}}));
  // Unarmed Strike follows: 1 plus Strength, proficient.
  const SheetAttack unarmed = fixture.attacks().back();
  EXPECT_EQ(unarmed.name, "Unarmed Strike");
  EXPECT_EQ(unarmed.damage[0].expression(), "1+3");
  EXPECT_EQ(unarmed.toHit, 5);
  EXPECT_EQ(unarmed.source, "Everyone");

  // Finesse lets the better Dexterity win; with both at 2 in the next step, Strength stays because
  // it is the first candidate.
  fixture.modifiers = {{Ability::strength, 0}, {Ability::dexterity, 3}};
  fixture.items = {weaponItem("Rapier", kRapier)};
  EXPECT_EQ(fixture.first().ability, Ability::dexterity);
  fixture.modifiers = {{Ability::strength, 2}, {Ability::dexterity, 2}};
  EXPECT_EQ(fixture.first().ability, Ability::strength);

  fixture.items = {
      weaponItem("Dagger", kDagger),
      weaponItem("Sling", R"({"ranged":true,"damage":"1d4","damageType":"BLUDGEONING"})"),
      weaponItem("Bow", R"({"martial":true,"ranged":true,"damage":"1d8","damageType":"PIERCING",
                                         "range":{"normal":150,"long":600},"properties":["AMMUNITION"],"ammunition":"Arrow"})"),
      weaponItem("Pike", R"({"martial":true,"damage":"1d10","damageType":"PIERCING","properties":["REACH"]})")};
  const auto attacks = fixture.attacks();
  EXPECT_EQ(attacks[0].range, "5 ft., thrown 20/60 ft.");
  EXPECT_EQ(attacks[1].range, "Reach 5 ft.");
  EXPECT_EQ(attacks[1].ability, Ability::dexterity);
  EXPECT_EQ(attacks[2].range, "150/600 ft.");
  EXPECT_EQ(attacks[2].properties, std::vector<std::string>{"Ammunition (Arrow)"});
  EXPECT_EQ(attacks[3].range, "Reach 10 ft.");

  // One bonus from the row and one from the item data: 3 + 2 + 2 = 7 to hit and 3 + 2 = 5 damage.
  // The combined 2 turns up as "Other".
  fixture.items = {weaponItem("Longsword", kLongsword, 1, R"("bonus":1,)")};
  fixture.modifiers = {{Ability::strength, 3}};
  EXPECT_EQ(fixture.first().toHit, 7);
  EXPECT_EQ(fixture.first().damage[0].bonus, 5);
  EXPECT_EQ(fixture.first().toHitParts.back(), (std::pair<std::string, int>{"Other", 2}));
}

TEST(SheetAttacks, WeaponProficiency) {
  const Weapon sword = Weapon::fromJson(Json::parse(kLongsword));
  const Weapon rapier = Weapon::fromJson(Json::parse(kRapier));
  const Weapon staff = Weapon::fromJson(Json::parse(kQuarterstaff));
  const auto proficient = [](const Weapon& weapon, const char* type, std::vector<std::string> texts) {
    return proficientWith(weapon, type, texts);
  };
  EXPECT_TRUE(proficient(sword, "Longsword", {"Longswords"}));
  EXPECT_TRUE(proficient(sword, "Longsword", {"longsword, shortsword"}));
  // The s after the word is followed by another letter, so it does not count as a plural.
  EXPECT_FALSE(proficient(sword, "Longsword", {"Longswordsmen"}));
  EXPECT_FALSE(proficient(sword, "Longsword", {"Simple weapons"}));
  EXPECT_TRUE(proficient(staff, "Quarterstaff", {"Simple weapons"}));
  EXPECT_TRUE(proficient(sword, "Longsword", {"Fighter: Martial weapons"}));
  // A longsword has neither property, so the restricted text does not cover it; the rapier below
  // passes through Finesse.
  EXPECT_FALSE(proficient(sword, "Longsword", {"Martial weapons that have the Finesse or Light property"}));
  EXPECT_TRUE(proficient(rapier, "Rapier", {"Martial weapons that have the Finesse or Light property"}));
  // A type is matched as written, never as a pattern.
  EXPECT_FALSE(proficient(sword, "Long.*", {"Longswords"}));
  // The name ends in a parenthesis, so the match relies on the plural branch, with the boundary
  // after the final s.
  EXPECT_TRUE(proficient(sword, "Sword (+1)", {"sword (+1)s"}));
}

TEST(SheetAttacks, MartialArtsAndUnarmedStrikes) {
  AttackFixture fixture;
  // Dexterity beats Strength here, so the ability on a row shows whether martial arts reached it.
  fixture.modifiers = {{Ability::strength, 1}, {Ability::dexterity, 4}};
  fixture.martialArts = {MartialArts{
      effectOf<MartialArtsEffect>(R"({"type":"martialArts","abilities":["DEX"],"weapons":"MONK"})"), "1d8"}};
  fixture.items = {weaponItem("Quarterstaff", kQuarterstaff), weaponItem("Longsword", kLongsword),
                   weaponItem("Dagger", kDagger)};
  const auto attacks = fixture.attacks();
  EXPECT_EQ(attacks[0].ability, Ability::dexterity);
  EXPECT_EQ(attacks[0].damage[0].dice, "1d8");
  // The staff's own two-handed 1d8 ties with the martial arts die, while its one-handed 1d6 above
  // is raised to 1d8.
  EXPECT_EQ(attacks[0].damage[1].dice, "1d8");
  EXPECT_EQ(attacks[0].properties, (std::vector<std::string>{"Versatile (1d8)", "Martial Arts"}));
  EXPECT_EQ(attacks[1].ability, Ability::strength);  // martial without Light
  // This is the longsword's own die; the missing "Martial Arts" property below confirms that the
  // feature was not applied.
  EXPECT_EQ(attacks[1].damage[0].dice, "1d8");
  EXPECT_EQ(attacks[1].properties, std::vector<std::string>{"Versatile (1d10)"});
  EXPECT_EQ(attacks[2].damage[0].dice, "1d8");  // a simple melee weapon, thrown or not
  // Three weapons come first, which puts the Unarmed Strike at index 3.
  const SheetAttack& unarmed = attacks[3];
  EXPECT_EQ(unarmed.ability, Ability::dexterity);
  EXPECT_EQ(unarmed.damage[0].expression(), "1d8+4");
  EXPECT_EQ(unarmed.properties, std::vector<std::string>{"Martial Arts"});
}

TEST(SheetAttacks, WeaponBonusesFoldOrStandApart) {
  AttackFixture fixture;
  fixture.items = {weaponItem("Longsword", kLongsword)};
  fixture.weaponBonuses = {
      weaponBonus(R"({"type":"weaponBonus","condition":"while you have Advantage"})", 0, 0, "1d6")};
  SheetAttack sword = fixture.first();
  // The conditional die stays out of the damage line and appears as an extra.
  EXPECT_EQ(sword.damage[0].dice, "1d8");
  ASSERT_EQ(sword.extras.size(), 1u);
  EXPECT_EQ(sword.extras[0].summary(), "+1d6");
  EXPECT_EQ(sword.extras[0].condition(), "while you have Advantage");

  fixture.weaponBonuses = {weaponBonus(R"({"type":"weaponBonus"})", 1, 2, "1d6")};
  sword = fixture.first();
  // Without a condition the bonus is folded in: the die joins the text, and 3 + 2 gives the 5.
  // To-hit becomes 3 + 2 + 1 = 6.
  EXPECT_EQ(sword.damage[0].expression(), "1d8+1d6+5");
  EXPECT_EQ(sword.damage[1].dice, "1d10+1d6");
  EXPECT_EQ(sword.toHit, 6);
  EXPECT_EQ(fixture.attacks().back().damage[0].expression(), "1+1d6+5");  // Unarmed Strike takes "any" too

  // With damage types listed, the die moves into a typed part that starts as fire, so dice() is
  // empty and the summary names the type.
  fixture.weaponBonuses = {
      weaponBonus(R"({"type":"weaponBonus","condition":"once a turn","damageTypes":["FIRE","COLD"]})", 1, 2, "1d6")};
  const AttackExtra extra = fixture.first().extras.at(0);
  EXPECT_EQ(extra.dice(), std::nullopt);
  EXPECT_EQ(extra.parts(), std::vector<DamagePart>{DamagePart("1d6", DamageType::fire)});
  EXPECT_EQ(extra.choices(), (std::vector<DamageType>{DamageType::fire, DamageType::cold}));
  EXPECT_EQ(extra.summary(), "+1 to hit, +2 damage, +1d6 fire");
  EXPECT_EQ(extra.pickedAs(DamageType::cold).parts()[0].damageType(), DamageType::cold);
  // Poison is not among the choices, so the extra comes back equal to the original.
  EXPECT_EQ(extra.pickedAs(DamageType::poison), extra);
  EXPECT_EQ(extra.pickedAs(std::nullopt), extra);

  fixture.weaponBonuses = {weaponBonus(R"({"type":"weaponBonus","ability":"DEX"})", 5, 0, std::nullopt),
                           weaponBonus(R"({"type":"weaponBonus","weapons":"FINESSE_OR_RANGED"})", 0, 0, "2d6")};
  fixture.items = {weaponItem("Longsword", kLongsword), weaponItem("Dagger", kDagger)};
  // Dexterity leads, but the longsword has no finesse and stays on Strength, which separates the
  // two bonuses.
  fixture.modifiers = {{Ability::strength, 0}, {Ability::dexterity, 3}};
  const auto attacks = fixture.attacks();
  EXPECT_EQ(attacks[0].toHit, 2);   // Strength: the Dexterity bonus passes it by
  // Dexterity 3, proficiency 2 and the bonus of 5.
  EXPECT_EQ(attacks[1].toHit, 10);  // the finesse dagger takes both
  EXPECT_EQ(attacks[1].damage[0].dice, "1d4+2d6");
  EXPECT_EQ(attacks[2].damage[0].dice, "1");  // Unarmed Strike: not a weapon
}

TEST(SheetAttacks, FeatureAndCustomAttacks) {
  AttackFixture fixture;
  const AttackEffect claws = effectOf<AttackEffect>(
      R"({"type":"attack","name":"Claws","abilities":["STR","DEX"],"damage":"1d6","damageType":"SLASHING"})");
  // The same effect twice with different keys, to show that the ids stay distinct.
  fixture.attackEffects = {AppliedAttack{claws, "Tabaxi", "cat-claws", "key-a", "Sharp claws."},
                           AppliedAttack{claws, "Tabaxi", "cat-claws", "key-b", "Sharp claws."}};
  fixture.customAttacks = {CustomAttack({.id = "c1",
                                         .name = "Bite",
                                         .ability = Ability::strength,
                                         .proficient = false,
                                         .dice = "1d4",
                                         .damageType = DamageType::piercing,
                                         .range = "5 ft."}),
                           CustomAttack({.id = "c2", .name = "Glare", .dice = ""})};
  const auto attacks = fixture.attacks();
  // Two feature attacks, the Unarmed Strike, then two custom attacks.
  ASSERT_EQ(attacks.size(), 5u);
  EXPECT_EQ(attacks[0].kind, AttackKind::feature);
  EXPECT_EQ(attacks[0].id, "feature:cat-claws~" + attackIdHash("key-a"));
  EXPECT_NE(attacks[0].id, attacks[1].id);
  // Strength at 3 beats Dexterity, which the fixture leaves at 0.
  EXPECT_EQ(attacks[0].damage[0].expression(), "1d6+3");
  EXPECT_EQ(attacks[0].toHit, 5);
  EXPECT_EQ(attacks[0].range, std::nullopt);
  EXPECT_EQ(attacks[2].kind, AttackKind::unarmed);
  // Not proficient, so the Strength modifier stands alone.
  EXPECT_EQ(attacks[3].toHit, 3);
  EXPECT_EQ(attacks[3].damage[0], (SheetDamage{std::nullopt, "1d4", 3, DamageType::piercing}));
  EXPECT_EQ(attacks[3].source, "Custom");
  // The empty dice text gives no damage line, yet the row itself remains.
  EXPECT_TRUE(attacks[4].damage.empty());
  EXPECT_EQ(attacks[4].ability, std::nullopt);
  // There is no ability to add, so the 2 is the proficiency bonus.
  EXPECT_EQ(attacks[4].toHit, 2);

  EXPECT_EQ(attackIdHash(""), "811c9dc5");
  EXPECT_EQ(attackIdHash("a"), "e40c292c");
  // Over UTF-16 code units: "é" is one unit (0xE9), not two bytes.
  EXPECT_EQ(attackIdHash("\xC3\xA9"), "6c0b6c44");          // one unit, not the two bytes' 1e9de8c1
  // Mixed as the two units 0xD83D and 0xDE00.
  EXPECT_EQ(attackIdHash("\xF0\x9F\x98\x80"), "cb31c4b8");  // a surrogate pair
}

TEST(SheetAttacks, HandAdjustments) {
  AttackFixture fixture;
  fixture.modifiers = {{Ability::strength, 1}, {Ability::dexterity, 4}};
  fixture.items = {weaponItem("Longsword", kLongsword)};
  // Adjustment keys contain the attack id, here the row id set by weaponItem.
  fixture.adjustments = AdjustmentMap({{"attack:row-Longsword:toHit", Adjustment({.set = 9})}});
  SheetAttack sword = fixture.first();
  EXPECT_EQ(sword.toHit, 9);
  // The worked value stays at 1 + 2 = 3 beside the fixed total of 9, so both can be shown.
  EXPECT_EQ(sword.workedToHit, 3);

  fixture.adjustments = AdjustmentMap({{"attack:row-Longsword:toHit", Adjustment({.ability = Ability::dexterity})}});
  sword = fixture.first();
  // The switch raises the modifier from 1 to 4, adding 3 to the worked to-hit and to both damage
  // lines.
  EXPECT_EQ(sword.workedToHit, 6);
  EXPECT_EQ(sword.toHit, 6);
  EXPECT_EQ(sword.ability, Ability::dexterity);
  EXPECT_EQ(sword.damage[0].bonus, 4);
  EXPECT_EQ(sword.damage[1].bonus, 4);
  EXPECT_EQ(sword.toHitParts.front(), (std::pair<std::string, int>{"DEX", 4}));

  // Adds a bonus die so that replacing the first die can be seen to leave the appended one in
  // place.
  fixture.weaponBonuses = {weaponBonus(R"({"type":"weaponBonus"})", 0, 0, "1d6")};
  fixture.adjustments = AdjustmentMap(
      {{"attack:row-Longsword:damage", Adjustment({.bonus = 2, .dice = "2d6", .damageType = DamageType::fire})}});
  sword = fixture.first();
  EXPECT_EQ(sword.damage[0].dice, "2d6+1d6");
  // The second line keeps its die, though the bonus and damage type reach it as well.
  EXPECT_EQ(sword.damage[1].dice, "1d10+1d6");
  // Strength 1 plus the adjustment's 2; workedDamage below still holds the 1.
  EXPECT_EQ(sword.damage[0].bonus, 3);
  EXPECT_EQ(sword.damage[1].damageType, DamageType::fire);
  EXPECT_EQ(sword.workedDamage[0].dice, "1d8+1d6");
  EXPECT_EQ(sword.workedDamage[0].bonus, 1);
}

TEST(SheetAttacks, FormAttacksFromTheStatBlock) {
  // Howl has no attack and Empty has no damage parts, so of the four entries just Bite and Spit
  // become rows.
  const ContentEntry wolf = entryOf("MONSTER", "m1", "Wolf", R"({"type":"Beast","actions":[
      {"name":"Bite","description":"Snap.","attack":{"kind":"MELEE","bonus":4,"reach":5,"damage":[
          {"parts":[{"expression":"2d4+2","damageType":"PIERCING"}]},
          {"condition":"if prone","parts":[{"expression":"3d4"},{"expression":"2"}]}]}},
      {"name":"Howl","description":"Loud."},
      {"name":"Empty","attack":{"kind":"MELEE","damage":[{"parts":[]}]}}],
      "bonusActions":[{"name":"Spit","attack":{"kind":"RANGED","bonus":3,"range":{"normal":15,"long":30},
          "damage":[{"parts":[{"expression":"1d4"}]}]}}]})");
  const auto attacks = formAttacks(wolf, *wolf.parsedAs<MonsterData>());
  ASSERT_EQ(attacks.size(), 2u);
  EXPECT_EQ(attacks[0].id, "form:m1/Bite");
  EXPECT_EQ(attacks[0].source, "Wolf form");
  EXPECT_EQ(attacks[0].range, "Reach 5 ft.");
  // The second option joins "3d4" and "2", and its parts name no type, so it falls back to
  // bludgeoning. The bonus stays 0 as the expressions are taken whole.
  EXPECT_EQ(attacks[0].damage, (std::vector<SheetDamage>{{"Usual", "2d4+2", 0, DamageType::piercing},
                                                         {"if prone", "3d4+2", 0, DamageType::bludgeoning}}));
  EXPECT_EQ(attacks[0].toHit, 4);
  // The row keeps the default here, because the stat block's to-hit is taken as one number.
  EXPECT_FALSE(attacks[0].proficient);
  EXPECT_TRUE(attacks[1].ranged);
  EXPECT_EQ(attacks[1].range, "15/30 ft.");
  // A single damage option gets no label.
  EXPECT_EQ(attacks[1].damage[0].label, std::nullopt);
}

TEST(SheetAttacks, StateTextsOfAWeaponBonus) {
  std::vector<std::string> texts;
  // Joins the three callback arguments into one string, so the order of calls is checked along
  // with the texts.
  const WhileOn record = [&texts](const std::string& state, const std::string& longText, const std::string& shortText) {
    texts.push_back(state + ": " + longText + " / " + shortText);
  };
  const AmountContext context(5, 3, AbilityScores());
  // There is no to-hit amount, so nothing is reported for it, and the ability puts "Strength
  // attacks" into the long text.
  whileWeaponBonus(
      effectOf<WeaponBonusEffect>(
          R"({"type":"weaponBonus","whileState":"rage","ability":"STR","damage":{"type":"fixed","value":2},"dice":"1d6"})"),
      context, record);
  // A negative amount is still reported, as zero alone is skipped. Without an ability the text
  // speaks of weapon attacks.
  whileWeaponBonus(effectOf<WeaponBonusEffect>(
                       R"({"type":"weaponBonus","whileState":"focus","attack":{"type":"fixed","value":-1}})"),
                   context, record);
  EXPECT_EQ(texts, (std::vector<std::string>{"rage: +2 damage with Strength attacks / +2 damage",
                                             "rage: +1d6 damage with Strength attacks / +1d6",
                                             "focus: -1 to hit with weapon attacks / -1 to hit"}));
  EXPECT_EQ(withFirstDiceTerm("1d8+1d6", "2d6"), "2d6+1d6");
  EXPECT_EQ(withFirstDiceTerm("1d8", "2d6"), "2d6");
  EXPECT_EQ(twiceAverage("1d8"), 9);
  EXPECT_EQ(twiceAverage(" 2d6 "), 14);
  EXPECT_EQ(twiceAverage("d6"), 7);
  EXPECT_EQ(twiceAverage("5"), 10);
  // Sums and an upper-case D are not read as dice and rate 0.
  EXPECT_EQ(twiceAverage("1d8+1"), 0);
  EXPECT_EQ(twiceAverage("1D8"), 0);
  const std::vector<std::string> dice{"1d6", "2d4", "1d8", "2d6", "1d12"};
  EXPECT_EQ(largestDie(dice), "2d6");  // 14, before the 1d12's 13
  EXPECT_EQ(largestDie({}), std::nullopt);
}

}  // namespace
}  // namespace rules
