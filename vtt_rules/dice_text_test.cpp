/*
 * Checks isDice and singleDie against tables of short texts, then against very long ones. Each
 * failure prints the text in quotes, which makes stray spaces visible.
 */
#include "vtt_rules/dice_text.h"

#include <gtest/gtest.h>

namespace rules {
namespace {

// Spaces vanish before the scan, so "1d10 0" counts as 1d100, but a tab stays and is refused. A
// leading zero is allowed in a flat term ("05") and refused in a die count ("01d6").
TEST(DiceText, IsDiceAcceptsDieTermsAndSmallFlatBonuses) {
  const struct {
    const char* text;
    bool dice;
  } cases[] = {
      {"1d8", true},      {"2d6 + 1d4", true}, {"2d6+1d4+3", true}, {"1d100", true},    {"99d20+99", true},
      {"1d6+05", true},   {" 1d12 ", true},    {"2D6", false},      {"0d6", false},     {"1d7", false},
      {"1d6+100", false}, {"100d6", false},    {"01d6", false},     {"d6", false},      {"3", false},
      {"3+1d6", false},   {"1d6+", false},     {"1d6++1", false},   {"", false},        {"1d6-1", false},
      {"1d6+d4", false},  {"1d1000", false},   {"1d10 0", true},    {"1d6\t+1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDice(c.text), c.dice) << '"' << c.text << '"';
}

TEST(DiceText, SingleDieReadsOneDieTerm) {
  const struct {
    const char* cell;
    std::optional<std::string> die;
  } cases[] = {
      {"1d10", "1d10"},
      {" 1d10 ", "1d10"},
      {"+1d10", "1d10"},
      {"D6", "d6"},
      {"d8", "d8"},
      {"1 d 6", "1d6"},
      {"2", std::nullopt},
      {"1d6+1", std::nullopt},
      {"++1d6", std::nullopt},
      {"1d", std::nullopt},
      {"—", std::nullopt},
      {"", std::nullopt},
      {"1d6 ", "1d6"},
      {"1d6x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(singleDie(c.cell), c.die) << '"' << c.cell << '"';
}

// Outside text goes through small scanners, never a backtracking pattern: texts far longer than any cell or
// adjustment still give the plain answer.
TEST(DiceText, HugeTextsAreScannedNotMatched) {
  // Makes 50,001 terms in all.
  std::string terms = "1d6";
  for (int i = 0; i < 50000; ++i) terms += " + 1d6";
  EXPECT_TRUE(isDice(terms));
  // The fault sits at the very end, so the whole text is scanned before the answer is known.
  EXPECT_FALSE(isDice(terms + "+"));
  // The run of 200,000 digits is refused by its length and never turned into a number, so nothing
  // can overflow.
  EXPECT_FALSE(isDice(std::string(200'000, '1') + "d6"));
  EXPECT_EQ(singleDie(std::string(200'000, ' ') + "+1d8\t"), "1d8");
  EXPECT_EQ(singleDie(std::string(200'000, '+') + "1d8"), std::nullopt);
}

}  // namespace
}  // namespace rules
