/*
 * Checks how ability scores turn into modifiers, how stored ability codes are read and written,
 * and how a score set is copied with one change. The tests share no state. Expected results are
 * literals, so a changed rule fails on the exact value.
 */
#include "vtt_rules/ability.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"
#include "vtt_rules/test_support.h"

namespace rules {
namespace {

TEST(Ability, ModifierRoundsDown) {
  // Odd scores below ten tell rounding down from truncation: 7 gives (7 - 10) / 2 = -1.5, so -2,
  // where plain int division would give -1.
  const struct {
    int score;
    int modifier;
  } cases[] = {{10, 0}, {11, 0}, {9, -1}, {8, -1}, {7, -2}, {30, 10}, {1, -5}, {-1, -6}, {0, -5}, {20, 5}};
  for (const auto& c : cases) EXPECT_EQ(abilityModifier(c.score), c.modifier) << c.score;
  // The exact result is (-2147483648 - 10) / 2 = -1073741829; the subtraction alone would overflow
  // an int.
  EXPECT_EQ(abilityModifier(std::numeric_limits<int>::min()), -1073741829);
  EXPECT_EQ(abilityModifier(std::numeric_limits<int>::max()), 1073741818);
}

TEST(Ability, ReadsStoredCodesExactly) {
  EXPECT_EQ(abilityFromJson("STR"), Ability::strength);
  EXPECT_EQ(tryParseAbility("STR"), Ability::strength);
  EXPECT_EQ(tryParseAbility("str"), std::nullopt);
  EXPECT_EQ(tryParseAbility(""), std::nullopt);
  EXPECT_EQ(errorMessage<base::FormatError>([] { abilityFromJson("str"); }), "Unknown ability: str");
  EXPECT_EQ(jsonText(Ability::charisma), "CHA");
  EXPECT_EQ(label(Ability::constitution), "Constitution");
}

TEST(AbilityScores, DefaultToTenAndCopyOnChange) {
  const AbilityScores scores;
  const AbilityScores strong = scores.with(Ability::strength, 16);
  EXPECT_EQ(scores[Ability::strength], 10);
  EXPECT_EQ(strong[Ability::strength], 16);
  EXPECT_EQ(strong.modifier(Ability::strength), 3);
  EXPECT_EQ(strong[Ability::wisdom], 10);
  EXPECT_NE(strong, scores);
  EXPECT_EQ(AbilityScores({10, 10, 10, 10, 10, 10}), scores);
}

}  // namespace
}  // namespace rules
