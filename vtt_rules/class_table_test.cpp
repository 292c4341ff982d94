/*
 * Checks the class table helpers on small JSON documents: padding and ranges, finding, setting and
 * removing columns, telling wizard columns from counters, and renaming with references. Several
 * inputs have the wrong shape on purpose, because the helpers must treat them as absent without
 * throwing. The edits within a test build on each other, so their order matters.
 */
#include "vtt_rules/class_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace rules {
namespace {

using base::Json;

const std::string kDash = "\u2014";

Json columnOf(const std::vector<std::string>& values) {
  Json column = Json::object();
  column["name"] = "Rages";
  column["values"] = values;
  return column;
}

TEST(ClassTable, ColumnValuesAreExactlyTwentyAndTheRangeIsFirstToLast) {
  EXPECT_EQ(columnValues(columnOf(std::vector<std::string>(25, "3"))), std::vector<std::string>(20, "3"));
  std::vector<std::string> three = {"1", "2", "3"};
  std::vector<std::string> padded = three;
  padded.resize(20, kDash);
  EXPECT_EQ(columnValues(columnOf(three)), padded);
  EXPECT_EQ(columnValues(Json::parse(R"({"name": "Rages"})")), std::vector<std::string>(20, kDash));
  EXPECT_EQ(columnValues(Json::parse(R"({"values": [2, 1.5, null, "x"]})"))[1], "1.5");
  EXPECT_EQ(columnValues(Json::parse("7")), std::vector<std::string>(20, kDash));

  std::vector<std::string> rising(20, kDash);
  // Cells 0 and 1 stay dashes. The integer division makes the rest climb slowly: i = 2 gives 2, i
  // = 7 gives 2 + 20 / 17 = 3, and i = 19 gives 2 + 68 / 17 = 6.
  for (int i = 2; i < 20; ++i) rising[i] = std::to_string(2 + (i - 2) * 4 / 17);
  const struct {
    std::vector<std::string> values;
    std::string range;
  } ranges[] = {
      {std::vector<std::string>(20, kDash), kDash},
      {std::vector<std::string>(20, "1"), "1"},
      {rising, "2 \u2192 6"},
      {{"2", "3", "2", kDash, ""}, "2"},
  };
  for (const auto& c : ranges) EXPECT_EQ(counterRange(columnOf(c.values)), c.range);
}

TEST(ClassTable, ColumnsAreLookedUpByTheirFirstNameAndRemovedByEvery) {
  Json data = Json::object();
  EXPECT_EQ(column(data, "Rages"), nullptr);
  EXPECT_TRUE(table(data).is_array());  // reading the table adds an empty one
  // A "table" that is text survives a removal untouched, but `table` replaces it with an empty
  // list.
  Json odd = Json::parse(R"({"table": "no"})");
  removeColumn(odd, "Rages");
  EXPECT_EQ(odd["table"], "no");
  EXPECT_TRUE(table(odd).empty());

  setColumn(data, "Rages", {"2"});
  setColumn(data, "Ki", {"1"});
  // The second "Rages" is pushed directly, because `setColumn` would overwrite the first one
  // instead of adding another.
  table(data).push_back(Json::parse(R"({"name": "Rages", "values": ["9"], "note": "b"})"));
  setColumn(data, "Rages", {"3"});
  EXPECT_EQ(data["table"][0], Json::parse(R"({"name": "Rages", "values": ["3"]})"));
  EXPECT_EQ(data["table"][2]["values"][0], "9");
  EXPECT_EQ((*column(data, "Rages"))["values"][0], "3");
  removeColumn(data, "Rages");
  EXPECT_EQ(data["table"], Json::parse(R"([{"name": "Ki", "values": ["1"]}])"));

  Json none = Json::parse(R"({"name": "Barbarian"})");
  // Removing from a document without a table must not create one.
  removeColumn(none, "Ki");
  EXPECT_FALSE(none.contains("table"));
}

TEST(ClassTable, WizardColumnsAreTheSpellcastingOnesAndTheRestAreCounters) {
  for (const char* name : {"Level 3 Slots", "Cantrips", "Proficiency Bonus", "Prepared Spells", "Spell Slots",
                           "Slot Level", "Level 9 Slots"}) {
    EXPECT_TRUE(isWizardColumn(name)) << name;
  }
  // Each name misses narrowly: two digits, lower case, a digit below 1, or a trailing space that
  // makes the name one character too long.
  for (const char* name : {"Level 10 Slots", "level 3 slots", "Rages", "Level 0 Slots", "Level 3 Slots "}) {
    EXPECT_FALSE(isWizardColumn(name)) << name;
  }
  const Json data = Json::parse(R"({"table": [{"name": "Cantrips"}, {"name": "Rages"}, {"values": []},
                                              {"name": 4}, "junk", {"name": "Level 1 Slots"}]})");
  const auto found = counters(data);
  // Of six entries, two are wizard columns and "junk" is no object. "Rages", the column without a
  // name and the one named 4 remain.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ((*found[0])["name"], "Rages");
  EXPECT_FALSE(found[1]->contains("name"));
}

TEST(ClassTable, RenamingACounterRewritesItsReferencesInsideTheFeatures) {
  // "Rages" is referenced in both ways and at different depths: as a "diceColumn" directly in an
  // effect, and as a column amount inside an option of a choice.
  Json data = Json::parse(R"({
      "table": [{"name": "Rages", "values": []}, {"name": "Ki", "values": []}],
      "features": [
        {"name": "Rage", "effects": [{"type": "weaponBonus", "diceColumn": "Rages"}]},
        {"name": "Path", "choice": {"options": [{"effects": [
          {"type": "resource", "uses": {"type": "column", "column": "Rages"}},
          {"type": "resource", "uses": {"type": "column", "column": "Ki"}}]}]}}]})");
  EXPECT_EQ(columnsInUse(data), (std::map<std::string, std::string>{{"Rages", "Rage"}, {"Ki", "Path"}}));

  renameColumn(data, "Rages", "Fury");
  EXPECT_EQ(data["table"][0]["name"], "Fury");
  EXPECT_EQ(data["features"][0]["effects"][0]["diceColumn"], "Fury");
  const Json& effects = data["features"][1]["choice"]["options"][0]["effects"];
  EXPECT_EQ(effects[0]["uses"]["column"], "Fury");
  EXPECT_EQ(effects[1]["uses"]["column"], "Ki");

  // Two features use "Ki Points", and the first, "Flurry", is reported. The third feature's name
  // is a number and reads as empty text, while its column 2 is not text and is left out.
  const Json twice = Json::parse(R"({"features": [
      {"name": "Flurry", "effects": [{"type": "column", "column": "Ki Points"}]},
      {"name": "Patient", "effects": [{"type": "column", "column": "Ki Points"}]},
      {"name": 3, "effects": [{"diceColumn": "Martial Arts"}, {"type": "column", "column": 2}]}]})");
  EXPECT_EQ(columnsInUse(twice),
            (std::map<std::string, std::string>{{"Ki Points", "Flurry"}, {"Martial Arts", ""}}));
  EXPECT_TRUE(columnsInUse(Json::parse(R"({"features": {"a": 1}})")).empty());
}

}  // namespace
}  // namespace rules
