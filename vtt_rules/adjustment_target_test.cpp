/*
 * Checks the stored keys, the parsing, the accepted ranges and the problem messages of adjustment
 * targets. Most tests walk a table of cases and print the key on failure, so a broken row can be
 * told from its neighbours. Keys are tested in both directions, because a build stores them as
 * text and they must read back as the same target. The last test covers equality and hashing,
 * which both rest on the key.
 */
#include "vtt_rules/adjustment_target.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace rules {
namespace {

// Has a row for each of the eleven kinds; a new kind needs one here, as the compiler won't ask for
// it.
TEST(AdjustmentTarget, KeysOfEveryKind) {
  const struct {
    AdjustmentTarget target;
    const char* key;
  } cases[] = {
      {AdjustmentTarget::ofAbility(Ability::strength), "ability:STR"},
      {AdjustmentTarget::ofSave(Ability::wisdom), "save:WIS"},
      {AdjustmentTarget::ofSkill(Skill::sleightOfHand), "skill:sleightOfHand"},
      {AdjustmentTarget::ofVital(Vital::maxHp), "vital:maxHp"},
      {AdjustmentTarget::ofSense(SenseKind::darkvision), "sense:darkvision"},
      {AdjustmentTarget::resistances(), "resistances"},
      {AdjustmentTarget::spellDc("wizard"), "spell:wizard:dc"},
      {AdjustmentTarget::spellAttack("other"), "spell:other:attack"},
      {AdjustmentTarget::attackToHit("a1"), "attack:a1:toHit"},
      {AdjustmentTarget::attackDamage("a:b"), "attack:a:b:damage"},
      {AdjustmentTarget::resourceMax("rage"), "resource:rage:max"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.target.key(), c.key);
    EXPECT_EQ(AdjustmentTarget::parse(c.key), c.target) << c.key;  // every key reads back
    // The kind is compared separately because equality looks at the key alone and would miss a
    // target parsed with the right key but the wrong kind.
    EXPECT_EQ(AdjustmentTarget::parse(c.key)->kind(), c.target.kind());
  }
}

// Looks at the parts behind the key, which equality doesn't compare.
TEST(AdjustmentTarget, ParseReadsTheParts) {
  const auto skill = AdjustmentTarget::parse("skill:sleightOfHand");
  EXPECT_EQ(skill->kind(), TargetKind::skill);
  EXPECT_EQ(skill->skill(), Skill::sleightOfHand);
  // A skill target has no ability of its own, so the getter for a part of another type gives none.
  EXPECT_EQ(skill->ability(), std::nullopt);
  const auto save = AdjustmentTarget::parse("save:STR");
  EXPECT_EQ(save->kind(), TargetKind::save);
  EXPECT_EQ(save->ability(), Ability::strength);
  const auto dc = AdjustmentTarget::parse("spell:wizard:dc");
  EXPECT_EQ(dc->kind(), TargetKind::spellDc);
  EXPECT_EQ(dc->id(), "wizard");
  // Only the outer prefix and suffix are removed: 20 characters less 7 for "attack:" and 6 for
  // ":toHit" leave the 7 of "abc:def".
  const auto toHit = AdjustmentTarget::parse("attack:abc:def:toHit");
  EXPECT_EQ(toHit->kind(), TargetKind::attackToHit);
  EXPECT_EQ(toHit->id(), "abc:def");
  EXPECT_EQ(AdjustmentTarget::parse("vital:speed")->vital(), Vital::speed);
  EXPECT_EQ(AdjustmentTarget::parse("sense:truesight")->sense(), SenseKind::truesight);
  EXPECT_EQ(AdjustmentTarget::parse("resource:ki-points:max")->id(), "ki-points");
  // The prefix and suffix meet exactly here, 7 + 6 = 13 characters, so the id is empty but the key
  // still parses. The same shape is refused for a spell.
  EXPECT_EQ(AdjustmentTarget::parse("attack::toHit")->id(), "");
  const std::string colons(200'000, ':');  // a hostile key is scanned once, never matched by a pattern
  EXPECT_EQ(AdjustmentTarget::parse("attack:" + colons + ":toHit")->id(), colons);
  // The same text is refused as a spell id because it holds ":", however long it is.
  EXPECT_EQ(AdjustmentTarget::parse("spell:" + colons + ":dc"), std::nullopt);
}

// Covers the ways a key can fail: wrong letter case, an empty or unknown word, a ":" inside a
// spell id, a missing id and a suffix that doesn't match exactly.
TEST(AdjustmentTarget, ParseRefusesKeysThatFitNoRule) {
  // Several keys are near misses. "attack:toHit" has 12 characters where prefix and suffix need
  // 13, and "resource:max" likewise has 12 of 13, so each would have to share its ":" between the
  // two ends. "resource::maxx" fails on its last letter alone.
  for (const char* key : {"skill:SLEIGHT_OF_HAND", "ability:str", "save:", "vital:hp", "sense:DARKVISION",
                          "spell:a:b:dc", "spell::dc", "spell:dc", "attack:toHit", "resource:max", "resource::maxx",
                          "Resistances", "", "spell:x:attack:dc:extra", "attack:a:tohit"}) {
    EXPECT_EQ(AdjustmentTarget::parse(key), std::nullopt) << key;
  }
  // A spell target whose id holds ":" writes a key that reads as nothing.
  EXPECT_EQ(AdjustmentTarget::parse(AdjustmentTarget::spellDc("a:b").key()), std::nullopt);
}

// Repeats the whole table of limits, with every vital in a row of its own, so a changed limit has
// to be changed here as well. In each row with a floor, the floor equals the lowest total allowed;
// the rows without one either allow negative totals or take none.
TEST(AdjustmentTarget, RangesAndFloors) {
  const struct {
    AdjustmentTarget target;
    std::optional<IntRange> bonus;
    std::optional<IntRange> set;
    std::optional<int> floor;
  } cases[] = {
      {AdjustmentTarget::ofAbility(Ability::strength), IntRange{-10, 10}, IntRange{1, 30}, 1},
      {AdjustmentTarget::ofSave(Ability::strength), IntRange{-20, 20}, IntRange{-10, 30}, std::nullopt},
      {AdjustmentTarget::ofSkill(Skill::arcana), IntRange{-20, 20}, IntRange{-10, 30}, std::nullopt},
      {AdjustmentTarget::ofVital(Vital::armorClass), IntRange{-10, 10}, IntRange{1, 40}, 1},
      {AdjustmentTarget::ofVital(Vital::maxHp), IntRange{-100, 100}, IntRange{1, 999}, 1},
      {AdjustmentTarget::ofVital(Vital::speed), IntRange{-60, 60}, IntRange{0, 300}, 0},
      {AdjustmentTarget::ofVital(Vital::initiative), IntRange{-20, 20}, IntRange{-10, 30}, std::nullopt},
      {AdjustmentTarget::ofVital(Vital::passivePerception), IntRange{-20, 20}, IntRange{1, 40}, 1},
      {AdjustmentTarget::ofVital(Vital::proficiency), IntRange{-4, 4}, IntRange{0, 10}, 0},
      {AdjustmentTarget::ofSense(SenseKind::blindsight), IntRange{-120, 120}, IntRange{0, 1000}, 0},
      {AdjustmentTarget::resistances(), std::nullopt, std::nullopt, std::nullopt},
      {AdjustmentTarget::spellDc("w"), IntRange{-10, 10}, IntRange{1, 30}, 1},
      {AdjustmentTarget::spellAttack("w"), IntRange{-10, 10}, IntRange{-5, 20}, std::nullopt},
      {AdjustmentTarget::attackToHit("a"), IntRange{-20, 20}, IntRange{-10, 30}, std::nullopt},
      {AdjustmentTarget::attackDamage("a"), IntRange{-20, 20}, IntRange{-10, 50}, std::nullopt},
      {AdjustmentTarget::resourceMax("r"), IntRange{-10, 10}, IntRange{0, 99}, 0},
  };
  for (const auto& c : cases) {
    // The three getters read the same limits, so a failure in just one of them points to a single
    // wrong column.
    EXPECT_EQ(c.target.bonusRange(), c.bonus) << c.target.key();
    EXPECT_EQ(c.target.setRange(), c.set) << c.target.key();
    EXPECT_EQ(c.target.floor(), c.floor) << c.target.key();
  }
}

// Pairs a target and an adjustment with the message expected, or none when the adjustment fits.
// Some rows break more than one rule and so fix the order of the checks: a bonus of 50 with a
// total of 50 on an ability is out of range twice, yet the answer is that only one may be given.
TEST(AdjustmentTarget, ProblemsInTheirOrder) {
  // Abilities take numbers only, so this target serves for the refusals of proficiency, damage
  // type, recharge and resistances. Its bonus of -10 is accepted and 11 refused, which shows that
  // the range includes its ends.
  const auto strength = AdjustmentTarget::ofAbility(Ability::strength);
  // Used for the dice rows, since only attack damage gets as far as the check of the dice text.
  // Spaces around the plus are accepted, while "2D6", "0d6", "1d7" and "1d6+100" are all refused
  // with the same message.
  const auto damage = AdjustmentTarget::attackDamage("a1");
  const struct {
    AdjustmentTarget target;
    Adjustment adjustment;
    std::optional<std::string> problem;
  } cases[] = {
      {strength, Adjustment({.bonus = 11}), "The bonus can be -10 to +10"},
      {strength, Adjustment({.bonus = -10}), std::nullopt},
      {strength, Adjustment({.set = 31}), "It can be set from 1 to 30"},
      {strength, Adjustment({.bonus = 50, .set = 50}), "Give a bonus or a total, not both"},
      {AdjustmentTarget::ofVital(Vital::maxHp), Adjustment({.set = 0}), "It can be set from 1 to 999"},
      {AdjustmentTarget::resistances(), Adjustment({.bonus = 1}), "This takes no bonus"},
      {AdjustmentTarget::resistances(), Adjustment({.set = 1}), "This can't be set to a total"},
      {AdjustmentTarget::resistances(), Adjustment({.add = {DamageType::fire}}), std::nullopt},
      {AdjustmentTarget::ofSave(Ability::dexterity), Adjustment({.proficiency = Proficiency::expertise}),
       "A save can't take expertise"},
      {AdjustmentTarget::ofSave(Ability::dexterity), Adjustment({.proficiency = Proficiency::proficient}),
       std::nullopt},
      {AdjustmentTarget::ofSkill(Skill::stealth), Adjustment({.proficiency = Proficiency::expertise}), std::nullopt},
      {strength, Adjustment({.proficiency = Proficiency::none}), "Only a save or a skill takes a proficiency"},
      {damage, Adjustment({.ability = Ability::dexterity}), "Only an attack's to-hit takes an ability"},
      {AdjustmentTarget::attackToHit("a1"), Adjustment({.ability = Ability::dexterity}), std::nullopt},
      {AdjustmentTarget::attackToHit("a1"), Adjustment({.dice = "1d6"}),
       "Only an attack's damage takes dice or a type"},
      {strength, Adjustment({.damageType = DamageType::fire}), "Only an attack's damage takes dice or a type"},
      {damage, Adjustment({.dice = "2d6 + 1d4", .damageType = DamageType::fire}), std::nullopt},
      {damage, Adjustment({.dice = "2D6"}), "Dice are such as 1d8 or 2d6+1d4"},
      {damage, Adjustment({.dice = "0d6"}), "Dice are such as 1d8 or 2d6+1d4"},
      {damage, Adjustment({.dice = "1d7"}), "Dice are such as 1d8 or 2d6+1d4"},
      {damage, Adjustment({.dice = "1d6+100"}), "Dice are such as 1d8 or 2d6+1d4"},
      {strength, Adjustment({.recharge = AdjustedRecharge::shortRest}), "Only a resource comes back on a rest"},
      {AdjustmentTarget::resourceMax("rage"), Adjustment({.bonus = 1, .recharge = AdjustedRecharge::shortRest}),
       std::nullopt},
      {strength, Adjustment({.remove = {DamageType::cold}}), "Only resistances take damage types to add or remove"},
      {AdjustmentTarget::ofVital(Vital::proficiency), Adjustment({.bonus = -5}), "The bonus can be -4 to +4"},
      {AdjustmentTarget::spellAttack("w"), Adjustment({.set = -5}), std::nullopt},
      {strength, Adjustment(), std::nullopt},
  };
  for (const auto& c : cases) {
    // The adjustment is printed as JSON because many rows share a target, and the key alone
    // wouldn't tell which one failed.
    EXPECT_EQ(c.target.problem(c.adjustment), c.problem) << c.target.key() << " " << c.adjustment.toJson().dump();
  }
}

TEST(AdjustmentTarget, TargetsAreTheirKeys) {
  // The first two entries have equal keys and so collapse into one; the third has the same id but
  // another kind, which gives it a different key. That leaves 2 of the 3.
  std::unordered_set<AdjustmentTarget> targets{AdjustmentTarget::attackToHit("a"), AdjustmentTarget::attackToHit("a"),
                                               AdjustmentTarget::attackDamage("a")};
  EXPECT_EQ(targets.size(), 2u);
  // A target made by a factory equals one parsed from text, so either can be used to look up a
  // stored adjustment.
  EXPECT_EQ(AdjustmentTarget::ofVital(Vital::maxHp), *AdjustmentTarget::parse("vital:maxHp"));
  // These labels are the display names from the word tables, not the value names used in keys and
  // JSON.
  EXPECT_EQ(label(Vital::passivePerception), "Passive Perception");
  EXPECT_EQ(label(AdjustedRecharge::never), "Never");
}

}  // namespace
}  // namespace rules
