/*
 * Checks the dice notation through its public functions: canonical forms, error messages with
 * offsets, limits, critical-hit rewriting, joining and the text form of the exception. The two
 * large tables run one input per row through check(), the first also through canonical(); several
 * other tests build inputs that sit exactly on a limit or just past it. The tests share no state,
 * only the repeat() helper.
 */
#include "vtt_protocol/dice_notation.h"

#include <gtest/gtest.h>

namespace protocol {
namespace {

std::string repeat(std::string_view part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

TEST(DiceNotation, WritesCanonicalForms) {
  // Three rows differ in how the word finds its die: "1d20 adv" has it right in front, "1d20+5
  // adv" searches back past the constant, and "1d20+1d4 adv" goes to the 1d4 before it although
  // 1d20 is a single die too.
  const std::pair<std::string, std::string> cases[] = {
      {" 1D20 + 5 ", "1d20+5"},
      {"\t+2d6", "2d6"},
      {"d20", "1d20"},
      {"007", "7"},
      {"-1d4", "-1d4"},
      {"1d20 adv", "2d20kh1"},
      {"1d20adv", "2d20kh1"},
      {"D20 ADV", "2d20kh1"},
      {"d20 dis+3", "2d20kl1+3"},
      {"1d20+5 adv", "2d20kh1+5"},
      {"1d20+1d4 adv", "1d20+2d4kh1"},
      {"-1d20 dis", "-2d20kl1"},
      {"4d6kh", "4d6kh1"},
      {"4d6KL2", "4d6kl2"},
      {"2d6 -\t1", "2d6-1"},
      {"1d6+1d6+1d6", "1d6+1d6+1d6"},  // no merging or sorting
      {"1000000", "1000000"},
      {"100d1000", "100d1000"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(DiceNotation::canonical(input), expected) << input;
    EXPECT_EQ(DiceNotation::canonical(expected), expected) << "canonical text is stable: " << expected;
    EXPECT_FALSE(DiceNotation::check(input)) << input;
  }
}

TEST(DiceNotation, ReportsTheFirstProblemWithItsOffset) {
  struct Case {
    std::string input;
    std::string message;
    int offset;
  };
  // Offsets point at where reading stopped or at the start of the offending piece. In "2d6+-1" the
  // '+' at 3 is consumed and the '-' at 4 starts no term; in "1d20+5 adv 2" the word at 7 is
  // accepted, so the 2 at 11 is the problem.
  const Case cases[] = {
      {"", "Enter a roll, like 1d20+5", 0},
      {" \t ", "Enter a roll, like 1d20+5", 0},
      {"4d6kh5", "Keep 1 to 4 of 4d6", 3},
      {"4d6kh0", "Keep 1 to 4 of 4d6", 3},
      {"1d20+", "Expected a number or dice at the end", 5},
      {"1d20+x", "Expected a number or dice", 5},
      {"1d", "Expected the number of sides after 'd'", 2},
      {"1d 20", "Expected the number of sides after 'd'", 2},
      {"1d20 !", "Unexpected '!'", 5},
      {"1d20 x", "Unknown 'x'", 5},
      {"1 d20", "Unknown 'd'", 2},
      {"4d6 kh3", "Unknown 'kh'", 4},
      {"4d6dl1", "Unknown 'dl'", 3},
      {"2d6 adv", "adv is for a single die, like 1d20", 4},
      {"2d20kh1 adv", "adv is for a single die, like 1d20", 8},
      {"5 adv", "adv is for a single die, like 1d20", 2},
      {"1d20+1d4+2 dis", "Put dis right after the die it's for, like 1d20 dis", 11},
      {"1d20+5 adv 2", "Nothing can follow adv", 11},
      {"101d6", "Roll 1 to 100 dice at a time", 0},
      {"0d6", "Roll 1 to 100 dice at a time", 0},
      {"2+1d1001", "Dice can have 1 to 1000 sides", 2},
      {"d0", "Dice can have 1 to 1000 sides", 0},
      {"0d0", "Roll 1 to 100 dice at a time", 0},      // the count is checked before the sides,
      {"2d0kh3", "Dice can have 1 to 1000 sides", 0},  // and both before the keep suffix
      {"4d6k", "Unknown 'k'", 3},
      {"1d20 advx", "Unknown 'advx'", 5},  // a word is the whole run of letters
      {"1d20 adv adv", "adv is for a single die, like 1d20", 9},
      {"1d20 5", "Unexpected '5'", 5},
      {"1000001", "Numbers can be at most 1000000", 0},
      {"1+99999999999999999999999", "Numbers can be at most 1000000", 2},
      {"\n1d20", "Expected a number or dice", 0},
      {"1d20\n", "Unexpected '\n'", 4},
      {"  1d20 # ", "Unexpected '#'", 5},  // offsets count from the trimmed text
      {"++1", "Expected a number or dice", 1},
      {"2d6+-1", "Expected a number or dice", 4},
  };
  for (const auto& c : cases) {
    const auto error = DiceNotation::check(c.input);
    // ASSERT ends the test here, because the next lines dereference the optional, which is
    // undefined when it is empty.
    ASSERT_TRUE(error) << c.input;
    EXPECT_EQ(error->message(), c.message) << c.input;
    EXPECT_EQ(error->offset(), c.offset) << c.input;
  }
}

TEST(DiceNotation, CountsOffsetsAndLengthInUtf16CodeUnits) {
  // "é" is two bytes and one unit; "🎲" is four bytes and two units.
  auto error = DiceNotation::check("1d20+\xC3\xA9");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "Expected a number or dice");
  EXPECT_EQ(error->offset(), 5);
  // The emoji is no sign, digit or 'd', so the first term fails before anything is consumed.
  error = DiceNotation::check("\xF0\x9F\x8E\xB2 1d6");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->offset(), 0);
  // Two emoji in a row, but the message quotes one: the parser decodes a single code point at the
  // failing position.
  error = DiceNotation::check("1d6 \xF0\x9F\x8E\xB2\xF0\x9F\x8E\xB2");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "Unexpected '\xF0\x9F\x8E\xB2'");
  EXPECT_EQ(error->offset(), 4);

  // 99 emoji after "1d" is 200 units but 398 bytes; one more passes the limit.
  error = DiceNotation::check("1d" + repeat("\xF0\x9F\x8E\xB2", 99));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "Expected the number of sides after 'd'");
  // 2 + 100 × 2 = 202 units. The length is checked before parsing, so this error replaces the
  // missing-sides error of the shorter text.
  error = DiceNotation::check("1d" + repeat("\xF0\x9F\x8E\xB2", 100));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "A roll can be at most 200 characters");
  EXPECT_EQ(error->offset(), 200);
}

TEST(DiceNotation, LimitsLengthAndTermCount) {
  // 4 + 194 + 2 = 200 units, exactly on the limit; the "0" appended below makes 201.
  const std::string inner200 = "1d20" + std::string(194, ' ') + "+5";  // inner blanks count
  ASSERT_EQ(inner200.size(), 200u);
  EXPECT_EQ(DiceNotation::canonical(inner200), "1d20+5");
  EXPECT_EQ(DiceNotation::canonical("  " + inner200 + "\t"), "1d20+5") << "outer blanks do not count";
  const auto tooLong = DiceNotation::check(inner200 + "0");
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->message(), "A roll can be at most 200 characters");
  EXPECT_EQ(tooLong->offset(), 200);

  // 1 + 19 × 2 = 39 bytes hold 20 terms. The '+' of the 21st sits at 39 and is consumed before the
  // check, hence offset 40.
  const std::string twenty = "1" + repeat("+1", 19);
  EXPECT_EQ(DiceNotation::termCount(twenty), 20);
  const auto tooMany = DiceNotation::check(twenty + "+1");
  ASSERT_TRUE(tooMany);
  EXPECT_EQ(tooMany->message(), "A roll can have at most 20 terms");
  EXPECT_EQ(tooMany->offset(), 40);
}

TEST(DiceNotation, DoublesPlainDiceForCriticalHits) {
  EXPECT_EQ(DiceNotation::critical("2d6+1d8+3"), "4d6+2d8+3");
  EXPECT_EQ(DiceNotation::critical("2d20kh1+1d6"), "2d20kh1+2d6");
  EXPECT_EQ(DiceNotation::critical("-1d4"), "-2d4");
  EXPECT_EQ(DiceNotation::critical("d20 adv"), "2d20kh1");
  try {
    // 60 dice are valid as typed; doubled they are 120, over the limit of 100, and "5+120d6" has
    // that term at 2.
    DiceNotation::critical("5+60d6");
    FAIL();
  } catch (const DiceNotationException& e) {
    EXPECT_EQ(e.message(), "Roll 1 to 100 dice at a time");
    EXPECT_EQ(e.offset(), 2) << "the offset refers to the doubled text";
  }
  EXPECT_THROW(DiceNotation::critical("1d"), DiceNotationException);
}

TEST(DiceNotation, AddsDiceMaximaForMaximisedCriticalHits) {
  EXPECT_EQ(DiceNotation::criticalMaxed("2d6+3"), "2d6+12+3");
  EXPECT_EQ(DiceNotation::criticalMaxed("1d8-1d4"), "1d8+8-1d4-4");
  EXPECT_EQ(DiceNotation::criticalMaxed("2d20kh1+5"), "2d20kh1+5");
  EXPECT_EQ(DiceNotation::criticalMaxed(" 2D20KH1 + 5 "), "2d20kh1+5");

  // Eleven dice terms would become 22 terms: the maxima are summed into one constant instead.
  const std::string eleven = "1d6" + repeat("+1d6", 10);
  // The constant is 11 dice × 6 sides = 66.
  EXPECT_EQ(DiceNotation::criticalMaxed(eleven), eleven + "+66");
  // A fallback whose maxima cancel out gives the input in canonical form.
  const std::string cancelling = "1d6 - 1d6" + repeat("+1d6-1d6", 5);
  // Six pairs make 12 terms, 24 with their maxima, so the fallback is used; its sum is 6 × 6 − 6 ×
  // 6 = 0.
  EXPECT_EQ(DiceNotation::criticalMaxed(cancelling), "1d6-1d6" + repeat("+1d6-1d6", 5));
  // 4 − 10 × 6 = −56; the constant keeps its sign as a separate flag and is written with '-'.
  const std::string negative = "1d4" + repeat("-1d6", 10);
  EXPECT_EQ(DiceNotation::criticalMaxed(negative), negative + "-56");
  // Eleven big dice sum past the number limit: even the fallback fails.
  try {
    // 11 × 100 × 1000 = 1100000 is above 1000000. Without the FAIL below, a missing exception
    // would let the test pass.
    DiceNotation::criticalMaxed("100d1000" + repeat("+100d1000", 10));
    FAIL();
  } catch (const DiceNotationException& e) {
    EXPECT_EQ(e.message(), "Numbers can be at most 1000000");
  }
}

TEST(DiceNotation, JoinsPartsAndCountsTerms) {
  EXPECT_EQ(DiceNotation::join({"1d8+3", "2d6", "-1"}), "1d8+3+2d6-1");
  EXPECT_EQ(DiceNotation::join({"1d8"}), "1d8");
  EXPECT_EQ(DiceNotation::join({}), "");
  EXPECT_EQ(DiceNotation::termCount("1d20 adv+5"), 2);
  EXPECT_EQ(DiceNotation::termCount("1d20+1d4 adv"), 2);
  EXPECT_THROW(DiceNotation::termCount("x"), DiceNotationException);
}

TEST(DiceNotation, ExceptionHasItsTextForm) {
  const auto error = DiceNotation::check("4d6kh5");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->toString(), "DiceNotationException: Keep 1 to 4 of 4d6 at 3");
  // what() returns a C string, so STREQ compares the characters, not the pointers.
  EXPECT_STREQ(error->what(), "DiceNotationException: Keep 1 to 4 of 4d6 at 3");
}

}  // namespace
}  // namespace protocol
