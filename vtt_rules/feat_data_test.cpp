/*
 * Checks how a feat is read from JSON and how its description and benefits become one markdown
 * text. `readFeat` parses literal JSON for the tests of fields, errors and options, while
 * `featWith` builds feats from short name and text pairs for the table of text cases. Both go
 * through `FeatData::fromJson`, the only public way to make a feat from data.
 */
#include "vtt_rules/feat_data.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"

namespace rules {
namespace {

using base::Json;

FeatData readFeat(const std::string& json) { return FeatData::fromJson(Json::parse(json)); }

// A feat with a description and these benefits, each a [name, description] pair.
FeatData featWith(const std::string& description, const std::vector<std::pair<std::string, std::string>>& benefits) {
  // The benefits start as an explicit empty array, so a feat without any still has a list and the
  // loop below can append to it.
  Json json = {{"category", "GENERAL"}, {"description", description}, {"benefits", Json::array()}};
  int key = 0;
  for (const auto& [name, text] : benefits) {
    // A benefit without a key is refused when read, so each gets a distinct one: "b0", "b1" and so
    // on.
    json["benefits"].push_back({{"key", "b" + std::to_string(key++)}, {"name", name}, {"description", text}});
  }
  return FeatData::fromJson(json);
}

TEST(FeatData, ReadsEveryField) {
  const FeatData feat = readFeat(R"json({"category": "FIGHTING_STYLE", "prerequisite": "Fighting Style feature",
    "minimumLevel": 4.2, "repeatable": true, "description": "Pick a style.",
    "benefits": [{"key": "a", "name": "Archery"}]})json");
  EXPECT_EQ(feat.kind(), ContentKind::feat);
  EXPECT_EQ(feat.category(), FeatCategory::fightingStyle);
  EXPECT_EQ(feat.prerequisite(), "Fighting Style feature");
  // The stored 4.2 is cut to a whole number.
  EXPECT_EQ(feat.minimumLevel(), 4);
  EXPECT_TRUE(feat.repeatable());
  EXPECT_EQ(feat.description(), "Pick a style.");
  ASSERT_EQ(feat.benefits().size(), 1u);
  EXPECT_EQ(feat.benefits()[0].key(), "a");

  // Only the category is required; this feat shows the defaults of the other fields.
  const FeatData plain = readFeat(R"({"category":"GENERAL"})");
  EXPECT_EQ(plain.prerequisite(), std::nullopt);
  EXPECT_EQ(plain.minimumLevel(), 1);
  EXPECT_FALSE(plain.repeatable());
  EXPECT_TRUE(plain.options().empty());
  EXPECT_EQ(plain.text("Plain"), "");
}

TEST(FeatData, CategoryIsRequiredAndStrict) {
  // The two kinds of error differ: a string that is no stored word is a FormatError, while a
  // missing category or a value of the wrong type is a TypeError.
  EXPECT_THROW(readFeat(R"({"category":"general"})"), base::FormatError);
  EXPECT_THROW(readFeat(R"({"description":"x"})"), base::TypeError);
  EXPECT_THROW(readFeat(R"({"category":"EPIC_BOON","prerequisite":4})"), base::TypeError);
  // The error comes from the benefit, which has a name but no key, and passes out through the
  // feat's reader.
  EXPECT_THROW(readFeat(R"({"category":"ORIGIN","benefits":[{"name":"n"}]})"), base::TypeError);
  EXPECT_EQ(readFeat(R"({"category":"EPIC_BOON"})").category(), FeatCategory::epicBoon);
}

TEST(FeatData, OptionsOfEveryBenefitInOrder) {
  // The first benefit has no choice and must add nothing; the other two give three options and
  // one.
  const FeatData feat = readFeat(R"json({"category": "ORIGIN", "benefits": [
    {"key": "a", "name": "A"},
    {"key": "b", "name": "B", "choice": {"count": {"type": "fixed", "value": 1},
      "options": [{"key": "x", "name": "X"}, {"key": "y", "name": "Y"}, {"key": "z", "name": "Z"}]}},
    {"key": "c", "name": "C", "choice": {"count": {"type": "fixed", "value": 1}, "options": [{"key": "w", "name": "W"}]}}
  ]})json");
  std::string keys;
  // Joining the keys checks number and order in one comparison.
  for (const ChoiceOption& option : feat.options()) keys += option.key();
  EXPECT_EQ(keys, "xyzw");
}

TEST(FeatData, TextJoinsTheDescriptionAndRunInBenefits) {
  // The cases cover trimming, a lead benefit named like the feat, escaped names, closing
  // punctuation, and bodies that open a markdown block and so go below the head. "-5 to hit" and
  // "3.5 feet" only look like list items: no space follows the marker, so they stay on the line of
  // the head.
  const struct {
    FeatData feat;
    const char* name;
    const char* text;
  } cases[] = {
      {featWith("  Quick.  ", {{"Alert", "You gain +5 to initiative."}}), "Alert",
       "Quick.\n\n**Alert.** You gain +5 to initiative."},
      // A feat written as one benefit named like it: that benefit's text alone.
      {featWith("", {{" Alert ", " T "}}), "Alert", "T"},
      {featWith("", {{"Alert", "T"}, {"Swap", "Trade places."}}), " Alert", "T\n\n**Swap.** Trade places."},
      {featWith("", {{"Alert", "  "}}), "Alert", "**Alert.**"},
      {featWith("", {{"Other", "T"}}), "Alert", "**Other.** T"},
      {featWith("", {{"Tough?", "- a\n- b"}}), "Tough", "**Tough?**\n\n- a\n- b"},
      {featWith("", {{"Quick_Draw", "Draw."}}), "Q", "**Quick\\_Draw.** Draw."},
      {featWith("", {{"[Bold] *x* `c` \\", "y"}}), "Q", "**\\[Bold\\] \\*x\\* \\`c\\` \\\\.** y"},
      {featWith("", {{"Note:", "x"}, {"Wow!", "y"}, {"Done.", "z"}}), "Q", "**Note:** x\n\n**Wow!** y\n\n**Done.** z"},
      {featWith("D", {{" \n", "\t"}, {"", "Only text."}}), "Q", "D\n\nOnly text."},
      {featWith("", {{"List", "* x"},
                     {"Quote", "> q"},
                     {"Head", "# h"},
                     {"Table", "| a |"},
                     {"Num", "12. n"},
                     {"Paren", "3) p"}}),
       "Q",
       "**List.**\n\n* x\n\n**Quote.**\n\n> q\n\n**Head.**\n\n# h\n\n**Table.**\n\n| a |\n\n**Num.**\n\n12. n"
       "\n\n**Paren.**\n\n3) p"},
      {featWith("", {{"Run", "-5 to hit"}, {"On", "3.5 feet"}, {"Star", "*emphasis*"}}), "Q",
       "**Run.** -5 to hit\n\n**On.** 3.5 feet\n\n**Star.** *emphasis*"},
      {featWith("\u00a0Wide\u3000", {}), "Q", "Wide"},
  };
  // Prints the expected text on failure, which tells the cases apart where several share the name
  // "Q".
  for (const auto& c : cases) EXPECT_EQ(c.feat.text(c.name), c.text) << c.text;
}

}  // namespace
}  // namespace rules
