/*
 * Checks how a spell's range text becomes feet, and how a spell bonus that still needs a pick
 * words its hint when the character knows no fitting spell. The hints are read from decisions on
 * sheets made by deriveSheet.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"
#include "vtt_rules/sheet/sheet_spell.h"

namespace rules::detail {
namespace {

TEST(SpellFit, RangesReadInFeet) {
  // The cone's 15 feet do not count for "Self", outer spaces are ignored, and a number that is too
  // large gives none.
  const std::vector<std::pair<std::string, std::optional<long long>>> cases{
      {"Self (15-foot cone)", 0}, {"Touch", 0},
      {" 120 feet", 120},         {"30 ft.", 30},
      {"1 mile", 5280},           {"Sight", std::nullopt},
      {"", std::nullopt},         {"99999999999999 feet", std::nullopt}};
  for (const auto& [text, feet] : cases) EXPECT_EQ(rules::rangeInFeet(text), feet) << text;
}

TEST(SpellFit, ThePickHintNamesWhatToLearn) {
  const auto noteOf = [](const std::string& filter) {
    const ContentLibrary library({walk_fixtures::classOf(
        "c1", "Sorcerer",
        R"("features":[{"key":"f","name":"F","effects":[{"type":"spellBonus","choose":1,"spells":)" + filter +
            "}]}]")});
    const CharacterSheet sheet = deriveSheet(walk_fixtures::buildOf(R"({"classes":[{"classId":"c1"}]})"), library);
    // The key is the class prefix, the feature key and the effect's index. "none" stands for a
    // decision without a hint.
    return walk_fixtures::decisionAt(sheet.fields().decisions, "class:c1/f/0")->shortNote.value_or("none");
  };
  EXPECT_EQ(noteOf("{}"), "Learn a spell first.");
  EXPECT_EQ(noteOf(R"({"classes":["c1","arcane-trickster"],"levels":"SLOTTED"})"),
            "Learn a Sorcerer or Arcane Trickster leveled spell first.");
  EXPECT_EQ(noteOf(R"({"school":"EVOCATION","damaging":true,"minRange":30})"),
            "Learn an Evocation spell that deals damage, with a range of 30 ft or more first.");
  EXPECT_EQ(noteOf(R"({"damageTypes":["FIRE","COLD"],"levels":"CANTRIPS"})"),
            "Learn a cantrip that deals Fire or Cold damage first.");
}

}  // namespace
}  // namespace rules::detail
