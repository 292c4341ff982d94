/*
 * Checks the gap list, the marked levels, the counters and the new data of the subclass editor's
 * plain functions. The helpers build a class and subclasses from Json and parse them into content
 * entries, and gapTexts flattens the gaps to strings, so one comparison covers a gap's step, its
 * wording and its place in the list. The gap tests run without a class entry as well as with one,
 * because several gaps depend on the class being known.
 */
#include "vtt_app/content_editors/subclass_wizard/subclass_json.h"

#include <gtest/gtest.h>

#include "testing/sample_content.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_rules/class_data.h"

namespace app::content_editors {
namespace {

using base::Json;
using testing_support::sampleClassFeature;
using testing_support::sampleContentEntry;

// Parses the sample through ContentEntry::fromJson, as parsedAs needs an entry and not bare Json.
// A parent id is written only when given, so a class entry gets none from here.
rules::ContentEntry subclassJsonEntry(const char* kind, const char* id, const char* name, Json data,
                                      const char* parent = nullptr) {
  Json entry = sampleContentEntry(kind, id, name, std::move(data));
  if (parent) entry["parentId"] = parent;
  return rules::ContentEntry::fromJson(entry);
}

// A fighter-like class with subclass level 3, a counter and a feature at level 1 and 3.
rules::ContentEntry subclassJsonFighter(bool casts = false) {
  Json data = newContentData(rules::ContentKind::characterClass);
  // The level 3 here is what the early and late features below are measured against. Of the four
  // columns just "Rages" is a counter; the other three are there to be filtered out by
  // classCounters.
  const Json own{{"hitDie", 10},
               {"subclassLevel", 3},
               {"table",
                {{{"name", "Proficiency Bonus"}, {"values", std::vector<std::string>(20, "+2")}},
                 {{"name", "Rages"}, {"values", std::vector<std::string>(20, "2")}},
                 {{"name", "Level 1 Slots"}, {"values", std::vector<std::string>(20, "2")}},
                 {{"name", "Cantrips"}, {"values", std::vector<std::string>(20, "2")}}}},
               {"features", {sampleClassFeature("second-wind", "Second Wind", 1, "Heal.")}}};
  // Replaces whole values key by key, so the table below stands in for the new data's own while
  // keys not named here keep their defaults.
  for (const auto& item : own.items()) data[item.key()] = item.value();
  if (casts) data["spellcasting"] = {{"progression", "HALF"}, {"ability", "WIS"}};
  return subclassJsonEntry("CLASS", "fighter", "Fighter", std::move(data));
}

// The step's label goes in front, so a gap filed under the wrong step fails the comparison too.
std::vector<std::string> gapTexts(const std::vector<SubclassGap>& gaps) {
  std::vector<std::string> texts;
  for (const SubclassGap& gap : gaps) texts.push_back(std::string(rules::label(gap.step)) + ": " + gap.text);
  return texts;
}

Json preparedWith(std::string_view cell) {
  // One named feature keeps the features gap out of the result, leaving just the spellcasting gap
  // to look at.
  Json data = {{"spellcasting", {{"progression", "THIRD"}, {"ability", "INT"}}}, {"features", {{{"name", "A"}}}}};
  // An empty cell stands for no "Prepared Spells" column at all, not for a column with an empty
  // last value.
  if (!cell.empty()) {
    std::vector<std::string> values(20, "1");
    // Index 19 is level 20. The 19 rows before it say "1", so a gap shows that the last row alone
    // decides.
    values[19] = std::string(cell);
    data["table"] = {{{"name", "Prepared Spells"}, {"values", values}}};
  }
  return data;
}

TEST(SubclassJson, GapsComeInStepOrder) {
  // Has to outlive `cases`, which hold pointers to it.
  const rules::ContentEntry fighter = subclassJsonFighter();
  const std::optional<std::string> none;
  const std::optional<std::string> fighterId = std::string("fighter");
  struct Case {
    const char* what;
    std::string name;
    std::optional<std::string> parent;
    Json data;
    const rules::ContentEntry* classEntry;
    std::vector<std::string> gaps;
  };
  // The order matters to the check after the loop, which takes the unknown-column case as
  // cases[4]. In the case before that one, the second feature has neither name nor levels: it
  // counts as level 1, below 3, and so gives two gaps in a row, first the missing name and then
  // the level one as "Unnamed feature". "Late" at level 3 gives none, since the subclass level
  // itself is allowed.
  const std::vector<Case> cases{
      {"a new subclass", "", none, Json{{"description", ""}, {"features", Json::array()}}, nullptr,
       {"Basics: A name", "Basics: Its class", "Features: Its features"}},
      {"the issue's Runes", "Runes", none,
       Json::parse(R"({"features": [{"name": "Style", "choice": {"options": [{"name": ""}]}}, {"name": "  "}]})"), nullptr,
       {"Basics: Its class", "Features: A name for each of Style's options", "Features: A name for feature 2"}},
      {"an unknown class id gives no class gap and no class's gaps", "X", std::string("gone"),
       Json{{"features", {{{"name", "Early"}, {"levels", {1}}}}}}, nullptr, {}},
      {"before the subclass level, named or not, with no levels", "X", fighterId,
       Json{{"features", {{{"name", "Early"}, {"levels", {2, 6}}}, {{"name", ""}}, {{"name", "Late"}, {"levels", {3}}}}}},
       &fighter,
       {"Features: Early comes before level 3, when Fighters pick a subclass", "Features: A name for feature 2",
        "Features: Unnamed feature comes before level 3, when Fighters pick a subclass"}},
      {"a column neither has, the class's and its own", "X", fighterId,
       Json::parse(R"({"table": [{"name": "Marks", "values": []}], "features": [
         {"name": "Maneuvers", "levels": [3], "effects": [{"type": "resource", "uses": {"type": "column", "column": "Superiority Dice"}}]},
         {"name": "Rage", "levels": [3], "effects": [{"type": "resource", "uses": {"type": "column", "column": "Rages"}},
                                                     {"type": "damage", "diceColumn": "Marks"}]}]})"),
       &fighter, {"Features: Maneuvers counts by Superiority Dice, which neither it nor Fighter has"}},
      {"a level past 64 bits reads as none", "X", fighterId,
       Json::parse(R"({"features": [{"name": "Huge", "levels": [18446744073709551615]}]})"), &fighter, {}},
      {"features of another type read as absent", "X", fighterId, Json{{"features", 5}, {"table", "x"}}, &fighter,
       {"Features: Its features"}},
  };
  for (const Case& c : cases) {
    // Compares whole lists, so a surplus gap fails as well as a missing or misplaced one.
    EXPECT_EQ(gapTexts(subclassGaps(c.name, c.parent, c.data, c.classEntry)), c.gaps) << c.what;
  }
  // Without a known class no column gap comes.
  EXPECT_TRUE(gapTexts(subclassGaps("X", fighterId, cases[4].data, nullptr)).empty());
}

TEST(SubclassJson, PreparedSpellsAtLevelTwentyMustBeAtLeastOne) {
  const char* const gap = "Spellcasting: How many spells it prepares";
  // Each cell fails in its own way: no column, a dash, a number below 1, a number past 64 bits and
  // plain text. The dash and the text are no numbers, so they count as 0.
  for (const char* cell : {"", "\u2014", "0", "99999999999999999999", "x"}) {
    const std::vector<std::string> texts = gapTexts(subclassGaps("X", std::string("c"), preparedWith(cell), nullptr));
    EXPECT_EQ(texts, std::vector<std::string>{gap}) << cell;
  }
  EXPECT_TRUE(gapTexts(subclassGaps("X", std::string("c"), preparedWith("1"), nullptr)).empty());
}

TEST(SubclassJson, LevelsMarkTheClassesSubclassLevelThenItsSubclassesLevels) {
  const rules::ContentEntry fighter = subclassJsonFighter();
  const rules::ContentEntry other = subclassJsonEntry(
      "SUBCLASS", "other", "Other",
      {{"features", {{{"key", "a"}, {"name", "A"}, {"levels", {1, 7}}}, {{"key", "b"}, {"name", "B"}, {"levels", {3}}},
                     {{"key", "c"}, {"name", "C"}, {"levels", {7}}}, {{"key", "d"}, {"name", "D"}, {"levels", {10}}}}}},
      "fighter");
  const rules::ClassData& data = *fighter.parsedAs<rules::ClassData>();
  // Level 1 comes before the subclass level and is dropped, 3 is there already, and the second 7
  // adds nothing.
  EXPECT_EQ(subclassLevels(data, {&other}), (std::vector<int>{3, 7, 10}));
  EXPECT_EQ(subclassLevels(data, {}), (std::vector<int>{3}));

  std::vector<std::string> counters;
  for (const rules::TableColumn& column : classCounters(data)) counters.push_back(column.name());
  EXPECT_EQ(counters, std::vector<std::string>{"Rages"});
}

TEST(SubclassJson, SubclassSpellsAreNamedAfterTheSubclassAtItsLevel) {
  const Json named = subclassSpellsFeature(" Oath of Embers ", 3);
  EXPECT_EQ(named["name"], "Oath of Embers Spells");
  EXPECT_EQ(named["levels"], Json::array({3}));
  // ASSERT stops the test here, because reading item 0 of an empty list below would be undefined.
  ASSERT_EQ(named["effects"].size(), 1u);
  EXPECT_EQ(named["effects"][0]["type"], "spells");
  // A name of blanks counts as empty, so the fallback word is used.
  EXPECT_EQ(subclassSpellsFeature("  ", 1)["name"], "Subclass Spells");

  // The description passes through untouched, and both lists are added because neither was there.
  EXPECT_EQ(preparedSubclassData(Json{{"description", "x"}}),
            (Json{{"description", "x"}, {"table", Json::array()}, {"features", Json::array()}}));
  EXPECT_EQ(preparedSubclassData(Json{{"features", 5}})["features"], 5) << "another type stays as it came";
}

}  // namespace
}  // namespace app::content_editors
