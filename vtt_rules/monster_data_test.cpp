/*
 * Checks how monster JSON becomes typed data and which numbers and texts come out of it. Most
 * tests parse a literal through readMonster and compare the accessors; the table tests run one
 * body over many rows and print the row's input when it fails. A full stat block covers the normal
 * path, an empty object the defaults, and a list of broken ones the two error types. Attacks and
 * damage groups are also read on their own, and one test goes through ContentEntry to show that
 * the stored JSON survives the typed read.
 */
#include "vtt_rules/monster_data.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/test_support.h"

namespace rules {
namespace {

using base::Json;

// Goes through the real parser, so the key order of the literal reaches fromJson as it would from
// stored data.
MonsterData readMonster(const char* json) { return MonsterData::fromJson(Json::parse(json)); }

// Mixes valid values with edge cases on purpose: fractions (14.9, 3.5, 5.5), a lower-case key
// ("wis"), a null sense and an unknown member ("extra"). Bonus actions and reactions are left out
// so that sections() has something to skip. Several tests' expectations depend on these values.
constexpr const char* kWolfData = R"json({
  "sizes": ["MEDIUM", "SMALL"], "type": "Humanoid", "alignment": "neutral", "armorClass": 13, "hitPoints": 11,
  "hitDice": "2d8 + 2", "initiative": 2, "speeds": {"WALK": 30, "FLY": 60, "SWIM": 30}, "hover": true,
  "abilities": {"STR": 12, "DEX": 14.9, "wis": 30}, "savingThrows": {"CON": 4}, "skills": {"PERCEPTION": 3.5},
  "vulnerabilities": "fire", "resistances": "cold", "immunities": "poison", "conditionImmunities": "charmed",
  "senses": {"DARKVISION": 60, "TREMORSENSE": null}, "passivePerception": 13, "languages": "Common",
  "challengeRating": "1/2", "experience": 100,
  "traits": [{"name": "Keen Smell", "description": "It smells."}],
  "actions": [{"name": "Bite", "attack": {"kind": "MELEE", "bonus": 4, "reach": 5.5,
               "damage": [{"parts": [{"expression": "2d4+2", "damageType": "PIERCING"}]},
                          {"condition": "if prone", "parts": [{"expression": "1d8"}]}]}}],
  "legendaryActions": [{"name": "Howl"}],
  "npc": true, "imageId": "img-1", "notes": "Hungry.", "extra": [1, 2]})json";

TEST(MonsterData, ReadsAStatBlockInStoredOrder) {
  const MonsterData wolf = readMonster(kWolfData);
  EXPECT_EQ(wolf.kind(), ContentKind::monster);
  EXPECT_EQ(wolf.sizes(), (std::vector<Size>{Size::medium, Size::small}));
  EXPECT_EQ(wolf.size(), Size::medium);
  EXPECT_EQ(wolf.armorClass(), 13);
  EXPECT_EQ(wolf.hitPoints(), 11);
  EXPECT_EQ(wolf.hitDice(), "2d8 + 2");
  EXPECT_EQ(wolf.initiative(), 2);
  EXPECT_EQ(wolf.speeds(), (KeyedNumbers<Movement>{{Movement::walk, 30}, {Movement::fly, 60}, {Movement::swim, 30}}));
  // 14.9 is cut to 14, and the "wis" pair is dropped without an error.
  EXPECT_EQ(wolf.abilities(), (KeyedNumbers<Ability>{{Ability::strength, 12}, {Ability::dexterity, 14}}));
  EXPECT_EQ(wolf.skills(), (KeyedNumbers<Skill>{{Skill::perception, 3}}));
  // A null number reads as 0 but its key stays, which is why sensesText() below still lists
  // Tremorsense.
  EXPECT_EQ(wolf.senses(), (KeyedNumbers<SenseKind>{{SenseKind::darkvision, 60}, {SenseKind::tremorsense, 0}}));
  EXPECT_EQ(wolf.conditionImmunities(), "charmed");
  EXPECT_EQ(wolf.languages(), "Common");
  EXPECT_EQ(wolf.challengeRating(), "1/2");
  EXPECT_EQ(wolf.experience(), 100);
  EXPECT_TRUE(wolf.npc());
  EXPECT_EQ(wolf.imageId(), "img-1");
  EXPECT_EQ(wolf.notes(), "Hungry.");
  EXPECT_TRUE(wolf.features().empty());

  // floor((14 - 10) / 2) = 2, worked out from the truncated score.
  EXPECT_EQ(wolf.modifier(Ability::dexterity), 2);
  EXPECT_EQ(wolf.modifier(Ability::wisdom), 0);  // "wis" is no ability code
  // No Dexterity save is stored, so the modifier answers; the Constitution save on the next line
  // is stored, and its 4 wins over the modifier 0 of a missing score.
  EXPECT_EQ(wolf.save(Ability::dexterity), 2);
  EXPECT_EQ(wolf.save(Ability::constitution), 4);
  EXPECT_DOUBLE_EQ(wolf.challenge(), 0.5);
  // A rating of 1/2 falls in the lowest band, whose bonus is 2.
  EXPECT_EQ(wolf.proficiencyBonus(), 2);
  EXPECT_EQ(wolf.speedText(), "30 ft., Fly 60 ft. (hover), Swim 30 ft.");
  EXPECT_EQ(wolf.sensesText(), "Darkvision 60 ft.; Tremorsense 0 ft.; Passive Perception 13");
  EXPECT_EQ(wolf.description(), "Medium or Small Humanoid, neutral");

  const auto sections = wolf.sections();
  // Three of the five lists have entries; the empty ones give no heading. ASSERT stops the test
  // here, since the lines below index into the result.
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].title, "Traits");
  EXPECT_EQ(sections[1].title, "Actions");
  EXPECT_EQ(sections[2].title, "Legendary Actions");
  EXPECT_EQ(sections[2].entries[0].name(), "Howl");

  // Dereferenced without a check: the literal gives the first action an attack.
  const MonsterAttack& bite = *wolf.actions()[0].attack();
  EXPECT_EQ(bite.kind(), MonsterAttackKind::melee);
  EXPECT_EQ(bite.bonus(), 4);
  // The reach of 5.5 is truncated like the other numbers.
  EXPECT_EQ(bite.reach(), 5);
  EXPECT_EQ(bite.range(), std::nullopt);
  ASSERT_EQ(bite.damage().size(), 2u);
  EXPECT_EQ(bite.damage()[0].damageType(), DamageType::piercing);
  EXPECT_EQ(bite.damage()[1].condition(), "if prone");
  // A part without a damage type leaves the group without one, rather than failing.
  EXPECT_EQ(bite.damage()[1].damageType(), std::nullopt);
}

// Pins the fallback values, which must agree with the member initialisers in the header: 1 hit
// point, Passive Perception 10 and rating "0".
TEST(MonsterData, AnEmptyStatBlockTakesTheDefaults) {
  const MonsterData blank = readMonster("{}");
  EXPECT_EQ(blank.size(), Size::medium);
  EXPECT_EQ(blank.hitPoints(), 1);
  EXPECT_EQ(blank.passivePerception(), 10);
  EXPECT_EQ(blank.challengeRating(), "0");
  EXPECT_EQ(blank.challenge(), 0);
  EXPECT_EQ(blank.proficiencyBonus(), 2);
  EXPECT_EQ(blank.experience(), 0);
  EXPECT_EQ(blank.modifier(Ability::strength), 0);
  EXPECT_EQ(blank.speedText(), "");
  EXPECT_EQ(blank.sensesText(), "Passive Perception 10");
  EXPECT_TRUE(blank.sections().empty());
  // An explicit null counts as missing here, whereas a number in this place is an error, as the
  // malformed cases show.
  EXPECT_EQ(readMonster(R"({"challengeRating":null})").challengeRating(), "0");
}

TEST(MonsterData, SpeedsFollowTheStoredOrderAndOnlyStoredWords) {
  // The keys are matched by case: "walk" is not a known word and is skipped.
  EXPECT_TRUE(readMonster(R"({"speeds":{"walk":30}})").speeds().empty());
  // Walking does not move to the front; the text follows the JSON order.
  EXPECT_EQ(readMonster(R"({"speeds":{"FLY":60,"WALK":30}})").speedText(), "Fly 60 ft., 30 ft.");
  EXPECT_EQ(readMonster(R"({"speeds":{"WALK":30,"FLY":60},"hover":true})").speedText(), "30 ft., Fly 60 ft. (hover)");
  // The hover flag has an effect on a fly speed alone, so without one it leaves the text as it is.
  EXPECT_EQ(readMonster(R"({"speeds":{"BURROW":10,"CLIMB":20},"hover":true})").speedText(),
            "Burrow 10 ft., Climb 20 ft.");
}

// An unknown word in a valid place gives a FormatError that names it. A value of the wrong JSON
// type, or a required member that is missing, gives a TypeError.
TEST(MonsterData, MalformedStatBlocksFailTheRead) {
  const struct {
    const char* json;
    const char* message;  // for a FormatError; null for a TypeError
  } cases[] = {
      {R"({"sizes":["medium"]})", "Unknown size: medium"},
      {R"({"sizes":"MEDIUM"})", nullptr},
      {R"({"speeds":[30]})", nullptr},
      {R"({"abilities":{"STR":"18"}})", nullptr},
      {R"({"senses":"darkvision"})", nullptr},
      {R"({"skills":{"STEALTH":true}})", nullptr},
      {R"({"traits":[null]})", nullptr},
      {R"({"actions":["Bite"]})", nullptr},
      {R"({"actions":[{"name":"Bite","attack":{"bonus":4}}]})", nullptr},
      {R"({"actions":[{"attack":{"kind":"melee"}}]})", "Unknown attack kind: melee"},
      {R"({"actions":[{"attack":{"kind":"RANGED","range":[80]}}]})", nullptr},
      {R"({"actions":[{"attack":{"kind":"RANGED","damage":[{"parts":[{}]}]}}]})", nullptr},
      {R"({"actions":[{"attack":{"kind":"RANGED","damage":[{"parts":[{"expression":"1d6","damageType":"Fire"}]}]}}]})",
       "Unknown damage type: Fire"},
      {R"({"challengeRating":5})", nullptr},
      {R"({"hover":"yes"})", nullptr},
  };
  for (const auto& c : cases) {
    // The message is compared in full, so a change of wording in the readers fails here. For a
    // TypeError the type alone is checked.
    if (c.message) {
      EXPECT_EQ(errorMessage<base::FormatError>([&] { readMonster(c.json); }), c.message) << c.json;
    } else {
      EXPECT_THROW(readMonster(c.json), base::TypeError) << c.json;
    }
  }
}

// The typed data is a view beside the stored JSON and does not replace it, so unknown members such
// as "extra" are not lost when an entry is written again.
TEST(MonsterData, AnEntryParsesItsMonsterAndKeepsTheDataAsStored) {
  const Json object = {{"id", "m1"},    {"source", "CUSTOM"}, {"kind", "MONSTER"},
                       {"key", "wolf"}, {"name", "Wolf"},     {"data", Json::parse(kWolfData)}};
  const ContentEntry entry = ContentEntry::fromJson(object);
  ASSERT_NE(entry.parsedAs<MonsterData>(), nullptr);
  EXPECT_EQ(entry.parsedAs<MonsterData>()->armorClass(), 13);
  // Written back unchanged: the keys keep their order and the unknown ones stay.
  EXPECT_EQ(entry.data().dump(), Json::parse(kWolfData).dump());

  Json bad = object;
  // One unknown size among several is enough to fail the whole entry.
  bad["data"]["sizes"] = {"HUGE", "ENORMOUS"};
  EXPECT_THROW(ContentEntry::fromJson(bad), base::FormatError);
}

TEST(MonsterAttack, TryFromJsonGivesNoneForAnyFailure) {
  // The three inputs fail at different depths: no kind, damage that is not a list, and a value
  // that is not an object.
  EXPECT_EQ(MonsterAttack::tryFromJson(Json::parse(R"({"bonus":3})")), std::nullopt);
  EXPECT_EQ(MonsterAttack::tryFromJson(Json::parse(R"({"kind":"MELEE","damage":{}})")), std::nullopt);
  EXPECT_EQ(MonsterAttack::tryFromJson(Json::parse(R"("MELEE")")), std::nullopt);
  const auto bow = MonsterAttack::tryFromJson(
      Json::parse(R"({"kind":"MELEE_OR_RANGED","bonus":-1.5,"range":{"normal":80,"long":320}})"));
  ASSERT_TRUE(bow);
  EXPECT_EQ(bow->kind(), MonsterAttackKind::meleeOrRanged);
  EXPECT_EQ(label(bow->kind()), "Melee or Ranged");
  // -1.5 is truncated toward zero; rounding down would give -2.
  EXPECT_EQ(bow->bonus(), -1);
  EXPECT_EQ(bow->reach(), std::nullopt);
  EXPECT_EQ(bow->range(), WeaponRange(80, 320));
}

// A group has a single damage type when all its parts share it. The label lists the distinct types
// in order of first appearance, and the expression joins the parts with "+". An untyped part rules
// out a single type yet adds nothing to the label.
TEST(MonsterDamage, TypesAndExpression) {
  const struct {
    const char* parts;
    std::optional<DamageType> type;
    const char* label;
    const char* expression;
  } cases[] = {
      {R"([{"expression":"1d8","damageType":"PIERCING"},{"expression":"2d6","damageType":"POISON"},
           {"expression":"1","damageType":"PIERCING"}])",
       std::nullopt, "Piercing + Poison", "1d8+2d6+1"},
      {R"([{"expression":"1d8","damageType":"PIERCING"},{"expression":"1d4"}])", std::nullopt, "Piercing", "1d8+1d4"},
      {R"([{"expression":"1d8","damageType":"FIRE"},{"expression":"2","damageType":"FIRE"}])", DamageType::fire, "Fire",
       "1d8+2"},
      {R"([{"expression":"1d4"}])", std::nullopt, "", "1d4"},
      {R"([])", std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    const MonsterDamage damage = MonsterDamage::fromJson(Json{{"parts", Json::parse(c.parts)}});
    EXPECT_EQ(damage.damageType(), c.type) << c.parts;
    EXPECT_EQ(damage.typeLabel(), c.label) << c.parts;
    EXPECT_EQ(damage.expression(), c.expression) << c.parts;
  }
}

// The rating is used in two ways: as a number for the value and the bonus, and as exact text for
// the experience. That is why "0.5" has the value of "1/2" but no experience. Text that is not a
// finite number counts as 0 and gets bonus 2, and 1e300 pushes the bonus to the largest int.
TEST(MonsterData, ChallengeRatingsGiveTheirValueBonusAndExperience) {
  const struct {
    const char* rating;
    double value;
    int bonus;
    int experience;
  } cases[] = {
      {"0", 0, 2, 10},
      {"1/8", 0.125, 2, 25},
      {"1/4", 0.25, 2, 50},
      {"1/2", 0.5, 2, 100},
      {"1", 1, 2, 200},
      {"2", 2, 2, 450},
      {"3", 3, 2, 700},
      {"4", 4, 2, 1100},
      {"5", 5, 3, 1800},
      {"6", 6, 3, 2300},
      {"7", 7, 3, 2900},
      {"8", 8, 3, 3900},
      {"9", 9, 4, 5000},
      {"10", 10, 4, 5900},
      {"11", 11, 4, 7200},
      {"12", 12, 4, 8400},
      {"13", 13, 5, 10000},
      {"14", 14, 5, 11500},
      {"15", 15, 5, 13000},
      {"16", 16, 5, 15000},
      {"17", 17, 6, 18000},
      {"18", 18, 6, 20000},
      {"19", 19, 6, 22000},
      {"20", 20, 6, 25000},
      {"21", 21, 7, 33000},
      {"22", 22, 7, 41000},
      {"23", 23, 7, 50000},
      {"24", 24, 7, 62000},
      {"25", 25, 8, 75000},
      {"26", 26, 8, 90000},
      {"27", 27, 8, 105000},
      {"28", 28, 8, 120000},
      {"29", 29, 9, 135000},
      {"30", 30, 9, 155000},
      {"0.5", 0.5, 2, 0},
      {"abc", 0, 2, 0},
      {"NaN", 0, 2, 0},
      {"Infinity", 0, 2, 0},
      {"-Infinity", 0, 2, 0},
      {"1e400", 0, 2, 0},
      {"", 0, 2, 0},
      {"1/3", 0, 2, 0},
      {"1e300", 1e300, 2147483647, 0},
  };
  for (const auto& c : cases) {
    // The object is built and dumped rather than pasted together, so the rating is quoted and
    // escaped properly.
    const std::string json = Json{{"challengeRating", c.rating}}.dump();
    const MonsterData monster = readMonster(json.c_str());
    EXPECT_DOUBLE_EQ(monster.challenge(), c.value) << c.rating;
    EXPECT_EQ(monster.proficiencyBonus(), c.bonus) << c.rating;
    // Asks the table directly: the JSON stores no experience, so experience() would give 0 for
    // each row.
    EXPECT_EQ(MonsterData::experienceFor(c.rating), c.experience) << c.rating;
  }
}

TEST(MonsterData, CellsPerSize) {
  // 0.5 has an exact double form, so plain equality is enough.
  EXPECT_EQ(MonsterData::cellsFor(Size::tiny), 0.5);
  EXPECT_EQ(MonsterData::cellsFor(Size::small), 1);
  EXPECT_EQ(MonsterData::cellsFor(Size::medium), 1);
  EXPECT_EQ(MonsterData::cellsFor(Size::large), 2);
  EXPECT_EQ(MonsterData::cellsFor(Size::huge), 3);
  EXPECT_EQ(MonsterData::cellsFor(Size::gargantuan), 4);
}

}  // namespace
}  // namespace rules
