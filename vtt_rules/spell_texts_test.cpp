/*
 * Pins the reading and writing of spell texts with literal examples. Ranges go through a table
 * that checks every field of the result, so a part that should stay unset is checked as well as
 * one that is filled. Materials and casting times are compared directly, with near misses beside
 * the accepted forms to show where reading falls back to plain text or to an empty result.
 */
#include "vtt_rules/spell_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace rules {
namespace {

TEST(SpellTexts, RangesReadAndWriteBack) {
  struct Case {
    const char* text;
    RangeKind kind;
    std::optional<std::int64_t> feet;
    const char* other;
    const char* shape;
    std::optional<std::int64_t> size;
  };
  const Case cases[] = {
      {"Self (15-foot Cone)", RangeKind::self, std::nullopt, "", "Cone", 15},
      {"60 feet", RangeKind::feet, 60, "", "", std::nullopt},
      {" 60 feet (20-foot Sphere) ", RangeKind::feet, 60, "", "Sphere", 20},
      {"Touch", RangeKind::touch, std::nullopt, "", "", std::nullopt},
      {"Sight", RangeKind::other, std::nullopt, "Sight", "", std::nullopt},
      {"60 ft", RangeKind::other, std::nullopt, "60 ft", "", std::nullopt},
      {"", RangeKind::other, std::nullopt, "", "", std::nullopt},
      {"1 mile (10-foot Blob)", RangeKind::other, std::nullopt, "1 mile (10-foot Blob)", "", std::nullopt},
      // Too many digits for 64 bits: the text reads as other text.
      {"99999999999999999999 feet", RangeKind::other, std::nullopt, "99999999999999999999 feet", "", std::nullopt},
      {"Self (99999999999999999999-foot Cone)", RangeKind::other, std::nullopt,
       "Self (99999999999999999999-foot Cone)", "", std::nullopt},
  };
  // All rows share these checks, so the input is printed to tell which row failed.
  for (const Case& c : cases) {
    const ParsedRange range = parseRange(c.text);
    EXPECT_EQ(range.kind, c.kind) << c.text;
    EXPECT_EQ(range.feet, c.feet) << c.text;
    EXPECT_EQ(range.other, c.other) << c.text;
    EXPECT_EQ(range.shape, c.shape) << c.text;
    EXPECT_EQ(range.size, c.size) << c.text;
  }
  // Outer white space is not kept: reading trims it, and writing builds the text anew from the
  // parts.
  EXPECT_EQ(writeRange(parseRange(" 60 feet (20-foot Sphere) ")), "60 feet (20-foot Sphere)");
  // A missing distance is written as 30, and the shape is dropped because it has no size.
  EXPECT_EQ(writeRange({RangeKind::feet, std::nullopt, "", "Line", std::nullopt}), "30 feet");
  // An area can follow free text too; the trimming applies before it is appended.
  EXPECT_EQ(writeRange({RangeKind::other, std::nullopt, "  Sight ", "Cube", 10}), "Sight (10-foot Cube)");
}

TEST(SpellTexts, MaterialsReadAsTheirThreeParts) {
  EXPECT_EQ(parseMaterial("a diamond worth 300 GP, which the spell consumes"),
            (ParsedMaterial{"a diamond", "300 GP", true}));
  // The amount would be "at least 100", which contains spaces, so nothing is split off and the
  // whole text stays in the first part.
  EXPECT_EQ(parseMaterial("a pearl worth at least 100 GP"), (ParsedMaterial{"a pearl worth at least 100 GP", "", false}));
  EXPECT_EQ(parseMaterial("a coin worth a lot worth 1,000+ GP"),
            (ParsedMaterial{"a coin worth a lot", "1,000+ GP", false}));
  EXPECT_EQ(parseMaterial("a diamond worth 300"), (ParsedMaterial{"a diamond worth 300", "", false}));
  EXPECT_EQ(writeMaterial({" a diamond ", " 300 GP ", true}), "a diamond worth 300 GP, which the spell consumes");
  // A cost of only spaces counts as none, which also silences the consumed flag.
  EXPECT_EQ(writeMaterial({"a diamond", "  ", true}), "a diamond");
  // The writer does not add " GP"; the cost must bring it, or the result will not read back as a
  // cost.
  EXPECT_EQ(writeMaterial({"a diamond", "300", false}), "a diamond worth 300");
}

TEST(SpellTexts, CastingTimesAndReactionTriggers) {
  EXPECT_EQ(castingTimeChip("Reaction, which you take when you see a creature fall"), "Reaction");
  EXPECT_EQ(castingTimeChip("Reaction"), "Reaction");
  EXPECT_EQ(castingTimeChip("Bonus Action"), "Bonus Action");
  // Presets match by their whole text and case, so a close wording gives no chip.
  EXPECT_EQ(castingTimeChip("1 action"), "");
  EXPECT_EQ(castingTimeChip(""), "");
  EXPECT_EQ(reactionTrigger("Reaction, which you take when you see a creature fall"), "you see a creature fall");
  EXPECT_EQ(reactionTrigger("Reaction"), "");
  EXPECT_EQ(reactionCastingTime("  you take damage "), "Reaction, which you take when you take damage");
  EXPECT_EQ(reactionCastingTime("   "), "Reaction");
}

}  // namespace
}  // namespace rules
