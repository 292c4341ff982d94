/*
 * Runs `enumLabel` over a table of words and expected labels, including the edge cases: empty
 * text, a leading underscore that becomes a space, and text already in lower case.
 */
#include "vtt_rules/enum_label.h"

#include <gtest/gtest.h>

namespace rules {
namespace {

TEST(EnumLabel, TurnsStoredWordsIntoLabels) {
  const struct {
    const char* word;
    const char* label;
  } cases[] = {
      {"TWO_HANDED", "Two handed"},
      {"VERY_RARE", "Very rare"},
      {"DARKVISION", "Darkvision"},
      {"SLEIGHT_OF_HAND", "Sleight of hand"},
      {"", ""},
      {"_A", " a"},
      {"already lower", "Already lower"},
  };
  for (const auto& c : cases) EXPECT_EQ(enumLabel(c.word), c.label) << c.word;
}

}  // namespace
}  // namespace rules
