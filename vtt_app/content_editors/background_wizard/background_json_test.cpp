/*
 * Tests the background operations on plain JSON maps, with no widgets. Each test starts from new,
 * empty or deliberately misshapen data, applies toggles, grants or option fixes in sequence, and
 * compares the stored JSON as well as what the readers return. Later checks in a test build on the
 * map left by earlier ones, so the order of the statements matters.
 */
#include "vtt_app/content_editors/background_wizard/background_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/content_library.h"

namespace app::content_editors {
namespace {

using base::Json;
using rules::Ability;
using rules::Skill;

// Builds a custom Origin feat with a single option, "cleric", so tests can tell an option the feat
// knows from one it doesn't. The id is derived from the key, as in "id-magic-initiate".
rules::ContentEntry backgroundFeatEntry(const char* key, const char* name) {
  const Json object = {{"id", std::string("id-") + key},
                       {"source", "CUSTOM"},
                       {"kind", "FEAT"},
                       {"key", key},
                       {"name", name},
                       {"data", Json::parse(R"json({"category": "ORIGIN", "benefits": [{"key": "b", "name": "B",
                          "choice": {"count": {"type": "fixed", "value": 1},
                                     "options": [{"key": "cleric", "name": "Cleric"}]}}]})json")}};
  return rules::ContentEntry::fromJson(object);
}

// Flattens gaps to text, with " !" marking those that block saving, so one comparison covers
// wording, order and blocking.
std::vector<std::string> backgroundGapTexts(const std::vector<BackgroundGap>& gaps) {
  std::vector<std::string> texts;
  for (const BackgroundGap& gap : gaps) texts.push_back(gap.text + (gap.blocks ? " !" : ""));
  return texts;
}

// Comparing the dumped text, not parsed JSON, makes the order of the keys part of the test.
TEST(BackgroundJson, NewDataHasTheDefaultsInOrderAndEveryGap) {
  const Json data = newBackgroundData();
  EXPECT_EQ(data.dump(),
            R"({"description":"","abilityScores":[],"feat":{"key":""},"skills":[],"tools":[],"equipment":"",)"
            R"("startingPackages":[{"label":"A","items":[],"gold":0},{"label":"B","items":[],"gold":50}]})");
  // The name is two spaces, which must count as missing once trimmed.
  const std::vector<BackgroundGap> gaps = backgroundGaps("  ", data, rules::ContentLibrary());
  EXPECT_EQ(backgroundGapTexts(gaps),
            (std::vector<std::string>{"A name !", "Three abilities !", "An Origin feat !", "Two skills (it has 0)"}));
  EXPECT_EQ(gaps[3].step, BackgroundStep::proficiencies);
}

TEST(BackgroundJson, AbilitiesAreKeptInTheFixedOrderAndAtMostThree) {
  Json data = newBackgroundData();
  // The abilities are tapped out of order on purpose; the stored list must come out as STR, WIS,
  // CHA all the same.
  for (const Ability ability : {Ability::wisdom, Ability::strength, Ability::charisma}) {
    EXPECT_TRUE(toggleAbility(data, ability));
  }
  EXPECT_EQ(data["abilityScores"], Json::parse(R"(["STR", "WIS", "CHA"])"));
  // A fourth ability is refused and the list stays as it was, while tapping a chosen one at the
  // limit still removes it.
  EXPECT_FALSE(toggleAbility(data, Ability::dexterity));
  EXPECT_EQ(data["abilityScores"], Json::parse(R"(["STR", "WIS", "CHA"])"));
  EXPECT_TRUE(toggleAbility(data, Ability::wisdom));
  EXPECT_EQ(data["abilityScores"], Json::parse(R"(["STR", "CHA"])"));

  // Repeats and unknown words read as nothing and go with the next toggle.
  data["abilityScores"] = Json::parse(R"(["WIS", "LUCK", "WIS"])");
  EXPECT_EQ(abilitiesOf(data), std::vector<Ability>{Ability::wisdom});
  EXPECT_TRUE(toggleAbility(data, Ability::strength));
  EXPECT_EQ(data["abilityScores"], Json::parse(R"(["STR", "WIS"])"));

  // Four set by hand: no gap, and a fifth is refused.
  data["abilityScores"] = Json::parse(R"(["STR", "DEX", "CON", "INT"])");
  EXPECT_EQ(abilitiesOf(data).size(), 4u);
  EXPECT_FALSE(toggleAbility(data, Ability::wisdom));
  // The first gap being the feat shows that neither the name nor the four abilities raised one.
  EXPECT_EQ(backgroundGaps("Sailor", data, rules::ContentLibrary())[0].text, "An Origin feat");
}

TEST(BackgroundJson, SkillsToggleInTheFixedOrderWithoutALimit) {
  Json data = newBackgroundData();
  for (const Skill skill : {Skill::survival, Skill::animalHandling, Skill::acrobatics}) toggleSkill(data, skill);
  EXPECT_EQ(data["skills"], Json::parse(R"(["ACROBATICS", "ANIMAL_HANDLING", "SURVIVAL"])"));
  const std::vector<BackgroundGap> gaps = backgroundGaps("Sailor", data, rules::ContentLibrary());
  // Three skills are stored without complaint, but the count differs from two, so a gap that
  // doesn't block comes last.
  EXPECT_EQ(gaps.back(), (BackgroundGap{BackgroundStep::proficiencies, "Two skills (it has 3)", false}));
  toggleSkill(data, Skill::animalHandling);
  EXPECT_EQ(skillsOf(data), (std::vector<Skill>{Skill::acrobatics, Skill::survival}));
}

TEST(BackgroundJson, GrantingAndFixingTheFeat) {
  const rules::ContentLibrary library({backgroundFeatEntry("magic-initiate", "Magic Initiate")});
  Json data = Json::object();
  // Fixing an option on an empty map creates the "feat" object with an empty key, which still
  // reads as no grant and so has no label.
  fixOption(data, "cleric");
  EXPECT_EQ(data["feat"], Json::parse(R"({"key": "", "choice": "cleric"})"));
  EXPECT_EQ(grantedKey(data), std::nullopt);
  EXPECT_EQ(grantLabel(data, library), std::nullopt);

  // The key changes from empty to "magic-initiate", so the option fixed before it is dropped.
  grantFeat(data, "magic-initiate");
  EXPECT_EQ(fixedOption(data), std::nullopt);
  fixOption(data, "cleric");
  // Granting the same key a second time must leave "cleric" in place, as the label below shows.
  grantFeat(data, "magic-initiate");
  EXPECT_EQ(grantLabel(data, library), "Magic Initiate (Cleric)");
  // The feat has no "druid" option, so the label shows the raw key in lower case instead of a
  // name.
  fixOption(data, "druid");
  EXPECT_EQ(grantLabel(data, library), "Magic Initiate (druid)");
  fixOption(data, std::nullopt);
  EXPECT_EQ(grantLabel(data, library), "Magic Initiate");
  // Empty text is a fixed option, unlike nullopt, which removes the entry.
  fixOption(data, "");
  EXPECT_EQ(fixedOption(data), "");

  grantFeat(data, "lucky-star");
  EXPECT_EQ(fixedOption(data), std::nullopt);
  EXPECT_EQ(grantLabel(data, library), "lucky-star");
  const std::vector<BackgroundGap> gaps = backgroundGaps("Sailor", data, library);
  // The map holds nothing but "feat", so abilities, feat and skills each raise a gap, and the
  // feat's is at index 1.
  ASSERT_EQ(gaps.size(), 3u);
  EXPECT_EQ(gaps[1], (BackgroundGap{BackgroundStep::feat, "A feat the campaign has (it has no 'lucky-star')", false}));
}

TEST(BackgroundJson, HandEditedShapesReadAsAbsentAndAreReplaced) {
  // Each value has the wrong shape: text for a list, an object for a list, and text for an object.
  Json data = Json::parse(R"({"abilityScores": "STR", "skills": {"x": 1}, "feat": "alert"})");
  EXPECT_TRUE(abilitiesOf(data).empty());
  EXPECT_TRUE(skillsOf(data).empty());
  EXPECT_EQ(grantedKey(data), std::nullopt);
  EXPECT_EQ(fixedOption(data), std::nullopt);
  EXPECT_EQ(backgroundGapTexts(backgroundGaps("Sailor", data, rules::ContentLibrary())),
            (std::vector<std::string>{"Three abilities !", "An Origin feat !", "Two skills (it has 0)"}));

  // The first write to each key replaces the bad value whole; nothing of the old "STR" or {"x": 1}
  // is carried over.
  EXPECT_TRUE(toggleAbility(data, Ability::dexterity));
  toggleSkill(data, Skill::stealth);
  grantFeat(data, "alert");
  EXPECT_EQ(data, Json::parse(R"({"abilityScores": ["DEX"], "skills": ["STEALTH"], "feat": {"key": "alert"}})"));
  data["feat"] = 7;
  fixOption(data, "x");
  EXPECT_EQ(data["feat"], Json::parse(R"({"key": "", "choice": "x"})"));
  // Here "feat" is an object but its members have the wrong types, so the readers must check those
  // as well.
  data["feat"] = Json{{"key", 3}, {"choice", false}};
  EXPECT_EQ(grantedKey(data), std::nullopt);
  EXPECT_EQ(fixedOption(data), std::nullopt);
}

}  // namespace
}  // namespace app::content_editors
