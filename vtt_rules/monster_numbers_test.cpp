/*
 * Checks the dice and number helpers with tables of inputs and expected results, and the splitting
 * of a uses note from an entry's name. The tables mix ordinary texts with malformed, empty and
 * oversized ones, and a std::nullopt marks an input that must be refused. Each loop streams its
 * input into the failure message, which tells which row failed.
 */
#include "vtt_rules/monster_numbers.h"

#include <gtest/gtest.h>

#include "vtt_rules/entry_uses.h"

namespace rules {
namespace {

TEST(HitDice, ReadsSpacedAndSignedDiceAndWritesThemPlain) {
  // `written` is null in the rows where parsing must fail, as there is nothing to write back.
  // "4d8+0" does not come back as it was read, because a flat 0 is left out.
  const struct {
    const char* text;
    std::optional<HitDice> dice;
    const char* written;
  } cases[] = {
      {"8d10+16", HitDice(8, 10, 16), "8d10+16"},
      {" 8 d 10 \u2212 2 ", HitDice(8, 10, -2), "8d10-2"},
      {"10d12 \u2212 10", HitDice(10, 12, -10), "10d12-10"},
      {"2d6-2", HitDice(2, 6, -2), "2d6-2"},
      {"3d6", HitDice(3, 6, 0), "3d6"},
      {"4d8+0", HitDice(4, 8, 0), "4d8"},
      {"d8", std::nullopt, nullptr},
      {"2d6+1d4", std::nullopt, nullptr},
      {"8d10+", std::nullopt, nullptr},
      {"8D10", std::nullopt, nullptr},
      {"8d10 + 2 x", std::nullopt, nullptr},
      {"", std::nullopt, nullptr},
      {"99999999999d6", std::nullopt, nullptr},
      {"2d6+99999999999", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    const auto dice = HitDice::tryParse(c.text);
    EXPECT_EQ(dice, c.dice) << c.text;
    if (dice && c.written) {
      EXPECT_EQ(dice->toString(), c.written) << c.text;
    }
  }
}

TEST(HitDice, AveragesAreHeldBetweenOneAndTwoToTheThirty) {
  EXPECT_EQ(HitDice(2, 8, 2).average(), 11);
  // 1d4 averages 2 after the fraction is dropped, and 2 - 3 = -1 is raised to 1.
  EXPECT_EQ(averageHitPoints(1, 4, -3), 1);
  EXPECT_EQ(averageHitPoints(0, 8, 0), 1);
  EXPECT_EQ(averageHitPoints(1, 1, 0), 1);
  EXPECT_EQ(averageHitPoints(20, 12, 100), 230);
  // The product of the largest ints fits in 64 bits and is then held at 2^30.
  EXPECT_EQ(averageHitPoints(2147483647, 2147483647, 2147483647), 1 << 30);
  EXPECT_EQ(averageHitPoints(-5, 8, 0), 1);
}

TEST(MonsterNumbers, AverageOfADamageExpression) {
  // Halves round down on both sides of zero: "d6" is 3.5 and gives 3, "-1d4" is -2.5 and gives -3.
  // "+" gives 0 since its sign is skipped, while blank texts give none.
  const struct {
    const char* expression;
    std::optional<int> average;
  } cases[] = {
      {"2d6+3", 10},
      {"1d8 + 3", 7},
      {"d6", 3},
      {"-1d4", -3},
      {"3", 3},
      {"1d8\u22121", 3},
      {"2d6++3", 10},  // a stray sign is skipped
      {"2d6-", 7},
      {"-2", -2},
      {"2d6+x", std::nullopt},
      {"2D6", std::nullopt},
      {"1d6d6", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"+", 0},
      {"99999999999999999999d99999999999999999999", 2147483647},
      {"-99999999999999999999d99999999999999999999", -2147483648},
  };
  for (const auto& c : cases) EXPECT_EQ(averageOf(c.expression), c.average) << c.expression;
  // Thousands of capped terms sum in 64 bits without wrapping.
  std::string many;
  // Each term adds just under 10^18 half points, so the tenth would pass the 64-bit range and the
  // sum has to stop at its limit.
  for (int i = 0; i < 20000; ++i) many += "+999999999d999999999";
  EXPECT_EQ(averageOf(many), 2147483647);
}

TEST(MonsterNumbers, DiceTextSpacesEverySignAfterTheFirst) {
  EXPECT_EQ(diceText("2d6+1d4-1"), "2d6 + 1d4 \u2212 1");
  EXPECT_EQ(diceText(" 1d8 +  3"), "1d8 + 3");
  EXPECT_EQ(diceText("-2"), "-2");
  EXPECT_EQ(diceText("-1d4-1"), "-1d4 \u2212 1");
  // A "−" already in the text is copied as it is; only "+" and "-" get spaces around them.
  EXPECT_EQ(diceText("1d8\u22121"), "1d8\u22121");
  EXPECT_EQ(diceText(""), "");
}

TEST(MonsterNumbers, SplitFlatTakesTheTrailingNumberAfterTheDice) {
  // Only one trailing number can be split off, so "1d4+2+3" stays whole with 0. So does
  // "2d6+99999999999", whose number does not fit an int, while "2d66" shows that digits after the
  // "d" belong to the dice.
  const struct {
    const char* expression;
    SplitDice split;
  } cases[] = {
      {"2d6 + 3", {"2d6", 3}},
      {"2d6+1d4-1", {"2d6+1d4", -1}},
      {"2d6 \u2212 2", {"2d6", -2}},
      {"5", {"", 5}},
      {"-5", {"", -5}},
      {"2d6", {"2d6", 0}},
      {"2d66", {"2d66", 0}},
      {"2d6+x", {"2d6+x", 0}},
      {"x", {"x", 0}},
      {"", {"", 0}},
      {"1d4+2+3", {"1d4+2+3", 0}},
      {"2d6+99999999999", {"2d6+99999999999", 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitFlat(c.expression), c.split) << c.expression;
}

TEST(MonsterNumbers, ProficiencyBonusForARating) {
  EXPECT_EQ(proficiencyBonusFor("1/2"), 2);
  EXPECT_EQ(proficiencyBonusFor("4"), 2);
  // The first step up: (5 - 1) / 4 + 2 = 3. For 30, 29 / 4 drops to 7 and gives 9.
  EXPECT_EQ(proficiencyBonusFor("5"), 3);
  EXPECT_EQ(proficiencyBonusFor("30"), 9);
  // A text that is no rating gets the lowest bonus, as a rating of 0 does.
  EXPECT_EQ(proficiencyBonusFor("lots"), 2);
  EXPECT_EQ(proficiencyBonusFor("NaN"), 2);
}

TEST(EntryUses, SplitsTheUsesNoteOffTheName) {
  // The note must match exactly and end the name: a hyphen in place of the en dash, a small "day",
  // a missing count or a blank after the bracket leaves it in the name. Blanks around the plain
  // name are trimmed even then. A count too large for int keeps its note but has no perDay().
  const struct {
    const char* name;
    const char* plain;
    std::optional<std::string> uses;
    std::optional<int> perDay;
  } cases[] = {
      {"Multiattack", "Multiattack", std::nullopt, std::nullopt},
      {"Claw (2/Day)", "Claw", "2/Day", 2},
      {"Fire Breath (Recharge 5\u20136)", "Fire Breath", "Recharge 5\u20136", std::nullopt},
      {"Fire Breath (Recharge 5-6)", "Fire Breath (Recharge 5-6)", std::nullopt, std::nullopt},
      {"Bite (Recharge 6)", "Bite", "Recharge 6", std::nullopt},
      {"Claw (Recharge after a Short or Long Rest)", "Claw", "Recharge after a Short or Long Rest", std::nullopt},
      {"Claw (3/day)", "Claw (3/day)", std::nullopt, std::nullopt},
      {"Claw (/Day)", "Claw (/Day)", std::nullopt, std::nullopt},
      {"Claw (3/Day) ", "Claw (3/Day)", std::nullopt, std::nullopt},
      {"  Spit(1/Day)", "Spit", "1/Day", 1},
      {"(3/Day)", "", "3/Day", 3},
      {"Claw (99999999999/Day)", "Claw", "99999999999/Day", std::nullopt},
  };
  for (const auto& c : cases) {
    const EntryUses uses = EntryUses::parse(c.name);
    EXPECT_EQ(uses.name(), c.plain) << c.name;
    EXPECT_EQ(uses.uses(), c.uses) << c.name;
    EXPECT_EQ(uses.perDay(), c.perDay) << c.name;
  }
  // full() puts the note back in brackets after one space, so names already in that form survive
  // the round trip.
  for (const char* name : {"Claw (2/Day)", "Bite (Recharge 6)", "Multiattack"}) {
    EXPECT_EQ(EntryUses::parse(name).full(), name);
  }
  EXPECT_EQ(EntryUses("Claw", "2/Day").full(), "Claw (2/Day)");
  EXPECT_EQ(EntryUses("Claw", std::nullopt).full(), "Claw");
}

}  // namespace
}  // namespace rules
