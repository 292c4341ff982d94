/*
 * Checks how the conditions held by one creature combine: which are in force, and what they do to
 * a d20 test, a speed, damage and reminders. The tests build a library from JSON effects, mostly
 * the shared one of conditionFixture, resolve a list of key and level pairs against it, and
 * compare the result with values worked out by hand. Order is part of what is checked, as labels
 * and sources are compared as lists. The fixture is shared, so a changed amount or effect there
 * shifts the expected numbers of several tests at once.
 */
#include "vtt_rules/condition_effects.h"

#include <gtest/gtest.h>

#include "vtt_rules/condition_texts.h"

namespace rules {
namespace {

using base::Json;

// The display name is kept apart from the JSON, as the library key is, so a test can tell a key
// from the label shown for it.
ConditionSource conditionSource(const char* name, const char* data) {
  return {ConditionData::fromJson(Json::parse(data)), name};
}

// A small library of the usual conditions.
ConditionLibrary conditionFixture() {
  // The entries are built around edge cases, not only around plausible conditions, so an effect
  // that looks redundant here usually has a check that depends on it.
  ConditionLibrary library;
  library.emplace("poisoned", conditionSource("Poisoned", R"({"effects":[
      {"type":"rollMode","mode":"DISADVANTAGE","rolls":["ATTACK","CHECK"]}]})"));
  library.emplace("exhaustion", conditionSource("Exhaustion", R"({"levels":6,"effects":[
      {"type":"d20Penalty","amount":2,"perLevel":true},{"type":"speed","reduce":5,"perLevel":true}]})"));
  library.emplace("incapacitated", conditionSource("Incapacitated", R"({"effects":[
      {"type":"reminder","text":"No actions or reactions"}]})"));
  // Includes one key the library holds and one it does not, so each test that applies this
  // condition also covers an include that is ignored. Its reminder repeats the text of
  // "incapacitated" word for word, which the reminder test needs to see the two merged.
  library.emplace("paralyzed", conditionSource("Paralyzed", R"({"effects":[
      {"type":"includes","condition":"incapacitated"},{"type":"includes","condition":"missing"},
      {"type":"failSaves","abilities":["STR","DEX"]},{"type":"speed","set":0},
      {"type":"attacksAgainst","mode":"ADVANTAGE"},{"type":"criticalWithin","feet":5},
      {"type":"reminder","text":"No actions or reactions"}]})"));
  // Nothing but an include, which makes a chain of two steps: petrified brings paralyzed, and that
  // brings incapacitated.
  library.emplace("petrified", conditionSource("Petrified", R"({"effects":[
      {"type":"includes","condition":"paralyzed"}]})"));
  // The bonus covers attacks and saves of any ability, while the advantage holds for Wisdom saves
  // alone, so the two filters can be told apart.
  library.emplace("blessed", conditionSource("Blessed", R"({"effects":[
      {"type":"d20Bonus","amount":"1d4","rolls":["ATTACK","SAVE"]},
      {"type":"rollMode","mode":"ADVANTAGE","rolls":["SAVE"],"abilities":["WIS"]}]})"));
  // One damage bonus is for weapons only and the other leaves "attacks" out. The last speed effect
  // neither sets, reduces nor halves, so it must leave the speed alone.
  library.emplace("burning", conditionSource("Burning", R"({"effects":[
      {"type":"damageBonus","amount":"+1d4","damageType":"FIRE","attacks":"WEAPON"},
      {"type":"damageBonus","amount":"2","damageType":"COLD"},
      {"type":"speed","halve":true},{"type":"speed"}]})"));
  // Two reductions and two penalties within one condition: the amounts must add up (15 feet, and 2
  // on checks) while the condition is named as a source once.
  library.emplace("slowed", conditionSource("Slowed", R"({"effects":[{"type":"speed","reduce":10},
      {"type":"speed","reduce":5},{"type":"d20Penalty","amount":1,"rolls":["CHECK"]},
      {"type":"d20Penalty","amount":1,"rolls":["CHECK"]}]})"));
  library.emplace("heartened", conditionSource("Heartened", R"({"effects":[
      {"type":"rollMode","mode":"ADVANTAGE","rolls":[]},{"type":"rollMode","mode":"ADVANTAGE","rolls":["ATTACK"]}]})"));
  return library;
}

// A label carries the name and the level, so one comparison of these lists covers order, count and
// levels together.
std::vector<std::string> labelsOf(const ConditionEffects& effects) {
  std::vector<std::string> labels;
  for (const auto& applied : effects.applied()) labels.push_back(applied.label());
  return labels;
}

TEST(ConditionEffects, EachConditionAppliesOnceAtItsHighestLevel) {
  const ConditionLibrary library = conditionFixture();
  // The highest level wins wherever it stands: 2, 4 and no level give 4. "ghost" is not in the
  // library and leaves no trace.
  const CreatureCondition twice[] = {{"exhaustion", 2}, {"ghost", 1}, {"exhaustion", 4}, {"exhaustion", std::nullopt}};
  EXPECT_EQ(labelsOf(ConditionEffects::ofData(twice, library)), std::vector<std::string>{"Exhaustion 4"});
  // A repeated condition keeps the place of its first mention and only takes the higher level, so
  // exhaustion stays ahead of poisoned although its 2 comes last.
  const CreatureCondition noneThenTwo[] = {{"exhaustion", std::nullopt}, {"poisoned", 3}, {"exhaustion", 2}};
  const auto effects = ConditionEffects::ofData(noneThenTwo, library);
  EXPECT_EQ(labelsOf(effects), (std::vector<std::string>{"Exhaustion 2", "Poisoned"}));
  EXPECT_EQ(effects.applied()[1].level(), std::nullopt);  // no levels, so none kept
  // A condition that has levels but is held without one counts as level 1.
  const CreatureCondition unlevelled[] = {{"exhaustion", std::nullopt}};
  EXPECT_EQ(labelsOf(ConditionEffects::ofData(unlevelled, library)), std::vector<std::string>{"Exhaustion 1"});
}

TEST(ConditionEffects, IncludedConditionsFollowTheDirectOnesOnce) {
  const ConditionLibrary library = conditionFixture();
  // Poisoned is held directly, so it comes before Paralyzed, which is only included, even though
  // Petrified is listed first.
  const CreatureCondition petrified[] = {{"petrified", std::nullopt}, {"poisoned", std::nullopt}};
  const auto effects = ConditionEffects::ofData(petrified, library);
  EXPECT_EQ(labelsOf(effects), (std::vector<std::string>{"Petrified", "Poisoned", "Paralyzed", "Incapacitated"}));
  EXPECT_EQ(effects.applied()[2].includedBy(), "Petrified");
  // The direct includer is named, not the start of the chain: Paralyzed, not Petrified.
  EXPECT_EQ(effects.applied()[3].includedBy(), "Paralyzed");

  // Incapacitated is both held and included by Paralyzed. Being held wins: it appears once, in its
  // given place, and names no includer.
  const CreatureCondition both[] = {{"paralyzed", std::nullopt}, {"incapacitated", std::nullopt}};
  const auto direct = ConditionEffects::ofData(both, library);
  EXPECT_EQ(labelsOf(direct), (std::vector<std::string>{"Paralyzed", "Incapacitated"}));
  EXPECT_EQ(direct.applied()[1].includedBy(), std::nullopt);

  // Conditions that include each other end.
  ConditionLibrary loop;
  loop.emplace("a", conditionSource("A", R"({"effects":[{"type":"includes","condition":"b"}]})"));
  // B has levels and is reached without one, so it comes in at level 1. Its include of A finds A
  // already in force, which is what stops the walk.
  loop.emplace("b", conditionSource("B", R"({"levels":3,"effects":[{"type":"includes","condition":"a"}]})"));
  const CreatureCondition a[] = {{"a", std::nullopt}};
  EXPECT_EQ(labelsOf(ConditionEffects::ofData(a, loop)), (std::vector<std::string>{"A", "B 1"}));
}

TEST(ConditionEffects, RollsGatherEdgesPenaltiesFailuresAndBonuses) {
  const ConditionLibrary library = conditionFixture();
  // All five are resolved together, so each check below also shows that the conditions which do
  // not concern that test stay out of it.
  const CreatureCondition conditions[] = {{"poisoned", std::nullopt},
                                          {"exhaustion", 3},
                                          {"paralyzed", std::nullopt},
                                          {"blessed", std::nullopt},
                                          {"slowed", std::nullopt}};
  const auto effects = ConditionEffects::ofData(conditions, library);

  const ConditionRoll attack = effects.roll(D20Test::attack);
  EXPECT_EQ(attack.disadvantageSources(), std::vector<std::string>{"Poisoned"});
  EXPECT_EQ(attack.edge(), RollEdge::disadvantage);
  // 2 per level at level 3 gives 6. The penalties of Slowed cover checks only and add nothing to
  // an attack.
  EXPECT_EQ(attack.penalty(), 6);
  EXPECT_EQ(attack.penaltySources(), std::vector<std::string>{"Exhaustion 3"});
  EXPECT_EQ(attack.bonuses(), (std::vector<ConditionBonus>{{"1d4", "Blessed"}}));
  EXPECT_EQ(attack.penaltyText(), "\u22126: Exhaustion 3");
  EXPECT_EQ(attack.titleNote(), "\u22126: Exhaustion 3; +1d4: Blessed");

  // 6 from Exhaustion 3 plus 1 and 1 from Slowed make 8. The bonus of Blessed covers attacks and
  // saves, so a check gets none.
  const ConditionRoll check = effects.roll(D20Test::check, Ability::wisdom);
  EXPECT_EQ(check.penalty(), 8);  // both penalties of one condition count
  EXPECT_EQ(check.penaltySources(), (std::vector<std::string>{"Exhaustion 3", "Slowed"}));
  EXPECT_TRUE(check.bonuses().empty());

  // Wisdom is the one ability Blessed names for its advantage and is not among the two whose saves
  // Paralyzed fails.
  const ConditionRoll wisdomSave = effects.roll(D20Test::save, Ability::wisdom);
  EXPECT_EQ(wisdomSave.advantageSources(), std::vector<std::string>{"Blessed"});
  EXPECT_TRUE(wisdomSave.failSaveSources().empty());
  EXPECT_EQ(effects.roll(D20Test::save, Ability::dexterity).failSaveSources(), std::vector<std::string>{"Paralyzed"});
  // Without an ability, effects limited to certain abilities do not apply: neither the failed
  // saves of Paralyzed nor the Wisdom advantage of Blessed.
  EXPECT_TRUE(effects.roll(D20Test::save).failSaveSources().empty());
  EXPECT_TRUE(effects.roll(D20Test::save).advantageSources().empty());
  EXPECT_EQ(effects.autoFailSaves(), (std::set<Ability>{Ability::strength, Ability::dexterity}));

  // A roll mode with no rolls covers nothing; a penalty or bonus with none covers every test.
  const CreatureCondition heartened[] = {{"heartened", std::nullopt}};
  const auto cheer = ConditionEffects::ofData(heartened, library);
  EXPECT_TRUE(cheer.roll(D20Test::check).advantageSources().empty());
  EXPECT_EQ(cheer.roll(D20Test::attack).advantageSources(), std::vector<std::string>{"Heartened"});

  // The sheet's advantage meets the disadvantage from Poisoned. Both stay listed as sources, but
  // the edge cancels to none.
  const ConditionRoll both =
      ConditionEffects::ofData(conditions, library).roll(D20Test::attack).withEdges({{"Reckless"}, {}});
  EXPECT_EQ(both.advantageSources(), std::vector<std::string>{"Reckless"});
  EXPECT_EQ(both.edge(), std::nullopt);
  EXPECT_EQ(attack.withEdges({}), attack);
  EXPECT_EQ(attack.withEdges({{}, {"Poisoned"}}).disadvantageSources(),
            (std::vector<std::string>{"Poisoned", "Poisoned"}));
}

TEST(ConditionEffects, HugeLevelsAndAmountsSaturate) {
  ConditionLibrary library;
  // The amounts are chosen so that products and sums leave the range of int, and the results must
  // stop at its largest value instead of wrapping round. The reduction is negative, so it raises
  // the speed. 30 plus a single 2000000000 would still fit, so reaching the limit also shows that
  // the level multiplies the amount.
  library.emplace("doom", conditionSource("Doom", R"({"levels":3,"effects":[
      {"type":"d20Penalty","amount":1e12,"perLevel":true},{"type":"d20Penalty","amount":2000000000},
      {"type":"speed","reduce":-2000000000,"perLevel":true}]})"));
  const CreatureCondition doom[] = {{"doom", 2000000000}};
  const auto effects = ConditionEffects::ofData(doom, library);
  EXPECT_EQ(effects.roll(D20Test::attack).penalty(), 2147483647);
  EXPECT_EQ(effects.speed(30).speed, 2147483647);
}

TEST(ConditionEffects, Speed) {
  ConditionLibrary library = conditionFixture();
  // Holds every condition without a level; the case that needs one builds its own list below.
  const auto speedOf = [&library](std::initializer_list<const char*> keys, int speed) {
    std::vector<CreatureCondition> conditions;
    for (const char* key : keys) conditions.push_back({key, std::nullopt});
    return ConditionEffects::ofData(conditions, library).speed(speed);
  };
  // Reductions come before halving: 30 − 10 − 5 = 15, halved and rounded down to 7. Halving first
  // would end at 0, and counting the empty speed effect of Burning as a second halving would give
  // 3.
  EXPECT_EQ(speedOf({"slowed", "burning"}, 30), (ConditionSpeedResult{{"Slowed", "Burning"}, 7}));
  // The speed of 0 set by Paralyzed replaces the 7 that the other two would leave.
  EXPECT_EQ(speedOf({"slowed", "burning", "paralyzed"}, 30).speed, 0);
  EXPECT_EQ(speedOf({"poisoned"}, 30), (ConditionSpeedResult{{}, 30}));
  // 10 − 15 would be −5, which is held at 0.
  EXPECT_EQ(speedOf({"slowed"}, 10).speed, 0);
  // 5 per level at level 2 takes 10 from 30.
  const CreatureCondition tired[] = {{"exhaustion", 2}};
  EXPECT_EQ(ConditionEffects::ofData(tired, library).speed(30), (ConditionSpeedResult{{"Exhaustion 2"}, 20}));
}

TEST(ConditionEffects, DamageBonusesRemindersAndEntries) {
  const ConditionLibrary library = conditionFixture();
  // Paralyzed also brings Incapacitated into force, so the same reminder text arrives twice.
  const CreatureCondition conditions[] = {{"burning", std::nullopt}, {"paralyzed", std::nullopt}};
  const auto effects = ConditionEffects::ofData(conditions, library);

  const auto weapon = effects.damageBonuses(true);
  ASSERT_EQ(weapon.size(), 2u);
  // The label fills both leading texts and the "While" phrase. The stored amount is "+1d4", yet
  // the part equals one made from "1d4".
  EXPECT_EQ(weapon[0], AttackExtra("Burning", "Burning", "While Burning", 0, 0, std::nullopt,
                                   {DamagePart("1d4", DamageType::fire)}, {}));
  EXPECT_EQ(weapon[1].parts(), std::vector<DamagePart>{DamagePart("2", DamageType::cold)});
  // Without a weapon the fire bonus drops out and only the cold one is left.
  EXPECT_EQ(effects.damageBonuses(false).size(), 1u);

  const auto reminders = effects.reminders();
  // Paralyzed gives three texts and Incapacitated repeats one of them, so three remain, in the
  // order of the effects.
  ASSERT_EQ(reminders.size(), 3u);
  EXPECT_EQ(reminders[0].text, "Attacks against it have Advantage");
  EXPECT_EQ(reminders[1].text, "Hits from within 5 feet are critical hits");
  EXPECT_EQ(reminders[2].text, "No actions or reactions");
  EXPECT_EQ(reminders[2].condition.key(), "paralyzed");  // the first to give it, not the included one

  // Only condition entries count, and a later entry of a key replaces an earlier one.
  const auto entryOf = [](const char* kind, const char* name, const char* data) {
    return ContentEntry::fromJson(Json{{"id", name},
                                       {"source", "CUSTOM"},
                                       {"kind", kind},
                                       {"key", "sick"},
                                       {"name", name},
                                       {"data", Json::parse(data)}});
  };
  // The monster has the same key and must not count. The last condition is the only one with
  // levels, so the 2 in the expected label shows that its data was taken over along with its name.
  const std::vector<ContentEntry> entries{
      entryOf("CONDITION", "Sick", R"({})"),
      entryOf("MONSTER", "Sick monster", R"({})"),
      entryOf("CONDITION", "Very sick", R"({"levels":2})"),
  };
  const CreatureCondition sick[] = {{"sick", 2}};
  EXPECT_EQ(labelsOf(ConditionEffects::of(sick, entries)), std::vector<std::string>{"Very sick 2"});
  // The shared empty value must answer like any other: no conditions, and a roll with nothing on
  // it.
  EXPECT_TRUE(ConditionEffects::none().applied().empty());
  EXPECT_TRUE(ConditionEffects::none().roll(D20Test::save, Ability::strength).failSaveSources().empty());
}

TEST(ConditionEffects, SignedAmounts) {
  EXPECT_EQ(signedAmount("1d4"), "+1d4");
  // The two minus signs differ: an ASCII hyphen goes in and U+2212 comes out, so a comparison with
  // plain "-1d4" would fail.
  EXPECT_EQ(signedAmount("-1d4"), "\u22121d4");
  EXPECT_EQ(signedAmount("+2"), "+2");
  EXPECT_EQ(signedAmount(""), "+");
}

}  // namespace
}  // namespace rules
