/*
 * Checks the JSON operations of the class editor on small hand-built classes. The helpers build a
 * table of named columns with twenty equal cells and read back the column names or one column's
 * cells, so a test can compare order and content separately. Several tests run a table of cases
 * through one loop, and many feed in values of the wrong type to pin down that these read as
 * absent and do not throw.
 */
#include "vtt_app/content_editors/class_wizard/class_json.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/class_data.h"

namespace app::content_editors {
namespace {

using base::Json;
using rules::CasterProgression;

// The text a level without a value holds; tests compare cells with it directly.
const std::string kClassDash = "\u2014";

std::vector<std::string> classColumnNames(const Json& data) {
  std::vector<std::string> names;
  // A column without a name is listed as an empty text, so it still shows up in a comparison.
  for (const Json& column : data.at("table")) names.push_back(column.value("name", std::string()));
  return names;
}

std::vector<std::string> classColumnOf(const Json& data, const std::string& name) {
  for (const Json& column : data.at("table")) {
    if (column.value("name", std::string()) == name) return column.at("values").get<std::vector<std::string>>();
  }
  // A missing column gives an empty list, which differs from any twenty expected cells, so the
  // comparison fails instead of the lookup.
  return {};
}

Json classColumnJson(const std::string& name, const std::string& cell = "1") {
  // Twenty equal cells, one per class level, make it easy to see whether a column was kept or
  // rewritten.
  return Json{{"name", name}, {"values", std::vector<std::string>(20, cell)}};
}

Json casterData(const char* progression, std::vector<std::string> columns) {
  Json data = Json::object();
  // A null progression leaves out the whole block, which stands for a class without spellcasting.
  if (progression) data["spellcasting"] = Json{{"progression", progression}, {"ability", "INT"}};
  data["table"] = Json::array();
  for (const std::string& name : columns) data["table"].push_back(classColumnJson(name));
  return data;
}

TEST(ClassJson, PresetsHoldTheTableOfEachProgression) {
  const struct {
    CasterProgression progression;
    const char* column;
    int level;
    const char* cell;  // null: the preset has no such list
  } cells[] = {
      {CasterProgression::full, "cantrips", 3, "3"},     {CasterProgression::full, "cantrips", 4, "4"},
      {CasterProgression::full, "cantrips", 10, "5"},    {CasterProgression::full, "prepared", 5, "9"},
      {CasterProgression::full, "prepared", 20, "22"},   {CasterProgression::full, "slots", 1, nullptr},
      {CasterProgression::half, "cantrips", 1, nullptr}, {CasterProgression::half, "prepared", 1, "2"},
      {CasterProgression::half, "prepared", 17, "14"},   {CasterProgression::half, "slotLevel", 5, nullptr},
      {CasterProgression::third, "cantrips", 9, "2"},    {CasterProgression::third, "cantrips", 10, "3"},
      {CasterProgression::pact, "cantrips", 4, "3"},     {CasterProgression::pact, "prepared", 10, "10"},
      {CasterProgression::pact, "slots", 1, "1"},        {CasterProgression::pact, "slots", 11, "3"},
      {CasterProgression::pact, "slots", 17, "4"},       {CasterProgression::pact, "slotLevel", 2, "1st"},
      {CasterProgression::pact, "slotLevel", 3, "2nd"},  {CasterProgression::pact, "slotLevel", 6, "3rd"},
      {CasterProgression::pact, "slotLevel", 7, "4th"},  {CasterProgression::pact, "slotLevel", 20, "5th"},
  };
  for (const auto& c : cells) {
    const SpellCounts preset = spellCountPreset(c.progression);
    const std::string column = c.column;
    // The prepared list is wrapped so that all four branches have one type; it is the only list
    // that cannot be absent. Any other column name falls through to the slot level.
    const std::optional<LevelTexts> list = column == "cantrips"   ? preset.cantrips
                                           : column == "prepared" ? std::optional<LevelTexts>(preset.prepared)
                                           : column == "slots"    ? preset.spellSlots
                                                                  : preset.slotLevel;
    SCOPED_TRACE(std::string(c.column) + " at " + std::to_string(c.level));
    if (!c.cell) {
      EXPECT_FALSE(list.has_value());
      continue;
    }
    // Asserted, not expected, because the lines below dereference the list and index into it. A
    // failure ends the whole test, later cases included.
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 20u);
    // Levels in the cases count from 1, cells from 0.
    EXPECT_EQ(list->at(c.level - 1), c.cell);
  }
  const SpellCounts third = spellCountPreset(CasterProgression::third);
  // The third caster's count grows by one every second level: level 1 gives 3, level 2 still 3,
  // level 20 gives 19 / 2 + 3 = 12.
  for (int level = 1; level <= 20; ++level) EXPECT_EQ(third.prepared[level - 1], std::to_string((level - 1) / 2 + 3));
}

TEST(ClassJson, DerivedColumnsFollowTheProgression) {
  // A pact caster keeps its own slot columns and gets no level slot columns; an old one is dropped.
  Json pact = casterData("PACT", {"Spell Slots", "Level 1 Slots", "Invocations", "Slot Level"});
  writeDerivedColumns(pact);
  // "Invocations" is no wizard column, so it ranks as a counter and moves ahead of the pact
  // columns, which keep their own order.
  EXPECT_EQ(classColumnNames(pact),
            (std::vector<std::string>{"Proficiency Bonus", "Invocations", "Spell Slots", "Slot Level"}));
  // The cells still hold the helper's "1", which shows that the pact columns were moved and not
  // worked out again.
  EXPECT_EQ(classColumnOf(pact, "Spell Slots"), std::vector<std::string>(20, "1"));

  Json third = casterData("THIRD", {});
  writeDerivedColumns(third);
  EXPECT_EQ(classColumnNames(third), (std::vector<std::string>{"Proficiency Bonus", "Level 1 Slots", "Level 2 Slots",
                                                               "Level 3 Slots", "Level 4 Slots"}));
  std::vector<std::string> fourth(20, kClassDash);
  // Slots of level 4 need caster level 7, first reached at class level 19: (19 + 2) / 3 = 7, while
  // level 18 gives 6. Cells 18 and 19 are class levels 19 and 20.
  fourth[18] = fourth[19] = "1";
  EXPECT_EQ(classColumnOf(third, "Level 4 Slots"), fourth);

  Json half = casterData("HALF", {});
  writeDerivedColumns(half);
  const std::vector<std::string> first = classColumnOf(half, "Level 1 Slots");
  // Class levels 1 to 7 are caster levels 1, 1, 2, 2, 3, 3, 4, so each slot count but the last
  // appears in pairs.
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 7),
            (std::vector<std::string>{"2", "2", "3", "3", "4", "4", "4"}));
  const std::vector<std::string> second = classColumnOf(half, "Level 2 Slots");
  // Slots of level 2 start at caster level 3, which is class level 5. The levels before it hold
  // the dash.
  EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 7),
            (std::vector<std::string>{kClassDash, kClassDash, kClassDash, kClassDash, "2", "2", "3"}));
  EXPECT_EQ(classColumnNames(half).back(), "Level 5 Slots");

  // A full caster's nine slot columns come after every counter and the counts; counters keep their order.
  Json full = casterData("FULL", {"Level 9 Slots", "Ki", "Prepared Spells", "Cantrips", "Proficiency Bonus", "Rages"});
  writeDerivedColumns(full);
  EXPECT_EQ(
      classColumnNames(full),
      (std::vector<std::string>{"Proficiency Bonus", "Ki", "Rages", "Cantrips", "Prepared Spells", "Level 1 Slots",
                                "Level 2 Slots", "Level 3 Slots", "Level 4 Slots", "Level 5 Slots", "Level 6 Slots",
                                "Level 7 Slots", "Level 8 Slots", "Level 9 Slots"}));
  // Cell 16 is class level 17, the first with a slot of level 9.
  EXPECT_EQ(classColumnOf(full, "Level 9 Slots")[16], "1");
  const std::vector<std::string> bonus = classColumnOf(full, "Proficiency Bonus");
  EXPECT_EQ(bonus, proficiencyValues());
  // The cells picked are class levels 1, 4, 5, 13, 17 and 20, which lie around the steps of the
  // bonus.
  EXPECT_EQ((std::vector<std::string>{bonus[0], bonus[3], bonus[4], bonus[12], bonus[16], bonus[19]}),
            (std::vector<std::string>{"+2", "+2", "+3", "+5", "+6", "+6"}));

  // No spellcasting, or a progression no caster has (as Edit as JSON can leave), gives the bonus alone and
  // keeps the stored text.
  const struct { const char* progression; } plain[] = {{nullptr}, {"ARCANE"}, {"full"}};
  for (const auto& c : plain) {
    Json data = casterData(c.progression, {"Level 2 Slots", "Rages", "Level 1 Slots"});
    if (c.progression) EXPECT_EQ(progressionOf(data), std::nullopt);
    EXPECT_NO_THROW(writeDerivedColumns(data));
    // Old slot columns are dropped even though no new ones are written.
    EXPECT_EQ(classColumnNames(data), (std::vector<std::string>{"Proficiency Bonus", "Rages"}));
    if (c.progression) EXPECT_EQ(data["spellcasting"]["progression"], c.progression);
  }
}

TEST(ClassJson, SpellCountsAreReadWrittenAndTaken) {
  const SpellCounts pactPreset = spellCountPreset(CasterProgression::pact);
  Json warlock = casterData("PACT", {"Invocations"});
  writeSpellCounts(warlock, pactPreset);
  // Writing the counts does not sort the table: the new columns follow "Invocations" in the order
  // they were written.
  EXPECT_EQ(classColumnNames(warlock),
            (std::vector<std::string>{"Invocations", "Cantrips", "Prepared Spells", "Spell Slots", "Slot Level"}));
  // What was written reads back equal, all four lists included.
  EXPECT_EQ(readSpellCounts(warlock), pactPreset);

  // Not a pact caster: the slot counts are dropped even when the counts carry them, and so is a missing
  // cantrips list's column.
  Json cleric = casterData("FULL", {"Spell Slots", "Cantrips", "Slot Level"});
  SpellCounts noCantrips = pactPreset;
  noCantrips.cantrips = std::nullopt;
  writeSpellCounts(cleric, noCantrips);
  // The columns present beforehand are removed, not left with their old cells, because their lists
  // are absent or do not belong to a full caster.
  EXPECT_EQ(classColumnNames(cleric), (std::vector<std::string>{"Prepared Spells"}));
  const std::optional<SpellCounts> read = readSpellCounts(cleric);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->prepared, pactPreset.prepared);
  EXPECT_FALSE(read->cantrips || read->spellSlots || read->slotLevel);

  // A short column reads as twenty cells; no "Prepared Spells" means no counts; odd tables read as none.
  Json shortColumn = Json::parse(R"({"table": [{"name": "Prepared Spells", "values": ["4", 5]}]})");
  std::vector<std::string> padded(20, kClassDash);
  padded[0] = "4";
  padded[1] = "5";
  EXPECT_EQ(readSpellCounts(shortColumn)->prepared, padded);
  // In turn: no "Prepared Spells" column, a table that is a number, data that is a list, and a
  // column that is a text.
  for (const char* odd : {R"({"table": [{"name": "Cantrips"}]})", R"({"table": 7})", R"([])", R"({"table": ["x"]})"}) {
    EXPECT_EQ(readSpellCounts(Json::parse(odd)), std::nullopt) << odd;
  }

  // countsFrom blanks the levels before the subclass level and keeps absent lists absent.
  const SpellCounts fromThree = countsFrom(spellCountPreset(CasterProgression::full), 3);
  // The full preset starts 4, 5, 6, 7, 9. From level 3 on, the first two cells turn into dashes
  // and the third keeps its "6".
  EXPECT_EQ(std::vector<std::string>(fromThree.prepared.begin(), fromThree.prepared.begin() + 5),
            (std::vector<std::string>{kClassDash, kClassDash, "6", "7", "9"}));
  EXPECT_EQ(fromThree.cantrips->at(2), "3");
  EXPECT_FALSE(fromThree.spellSlots.has_value());
  // A start level beyond 20 blanks every cell without reading past the end of the list.
  EXPECT_EQ(countsFrom(pactPreset, 25).slotLevel, LevelTexts(20, kClassDash));

  // Every wizard column but the bonus is taken, in table order; the rest keep theirs.
  Json mixed = casterData("FULL", {"Prepared Spells", "Rages", "Proficiency Bonus", "Level 3 Slots", "Ki"});
  // An element that is no object has no column name, so it has to stay in the table.
  mixed["table"].push_back("junk");
  const std::vector<Json> taken = takeSpellColumns(mixed);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0]["name"], "Prepared Spells");
  EXPECT_EQ(taken[1]["name"], "Level 3 Slots");
  // Left are "Rages", "Proficiency Bonus", "Ki" and the stray text, in their old order.
  EXPECT_EQ(mixed["table"].size(), 4u);
  EXPECT_EQ(mixed["table"][3], "junk");
  Json noTable = Json::parse(R"({"table": "none"})");
  EXPECT_TRUE(takeSpellColumns(noTable).empty());
  orderTable(noTable);
  // A table that is not a list is left alone both by taking columns and by sorting.
  EXPECT_EQ(noTable["table"], "none");
}

TEST(ClassJson, SpellCountsOfALibraryClassAreItsColumns) {
  // Both columns are shorter than twenty levels, so the padding done for library classes is tested
  // along with the lookup by name.
  const rules::ClassData wizard = rules::ClassData::fromJson(Json::parse(R"({
    "primaryAbility": {}, "skills": {},
    "table": [{"name": "Prepared Spells", "values": ["4", "5"]}, {"name": "Cantrips", "values": ["3"]}]})"));
  const std::optional<SpellCounts> counts = spellCountsOf(wizard);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->prepared.size(), 20u);
  EXPECT_EQ(counts->prepared[1], "5");
  EXPECT_EQ(counts->prepared[2], kClassDash);
  EXPECT_EQ(counts->cantrips->at(0), "3");
  EXPECT_FALSE(counts->spellSlots.has_value());
  // A class without a table has no "Prepared Spells" column and so no counts.
  EXPECT_EQ(spellCountsOf(rules::ClassData::fromJson(Json::parse(R"({"primaryAbility": {}, "skills": {}})"))),
            std::nullopt);
}

TEST(ClassJson, SlotPreviewShowsFourLevels) {
  using Preview = std::map<int, std::map<int, int>>;
  EXPECT_EQ(slotPreview(CasterProgression::full),
            (Preview{{1, {{1, 2}}},
                     {5, {{1, 4}, {2, 3}, {3, 2}}},
                     {11, {{1, 4}, {2, 3}, {3, 3}, {4, 3}, {5, 2}, {6, 1}}},
                     {20, {{1, 4}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 2}, {7, 2}, {8, 1}, {9, 1}}}}));
  // Class level 5 is caster level 3 for a half caster: four slots of level 1 and two of level 2.
  EXPECT_EQ(slotPreview(CasterProgression::half).at(5), (std::map<int, int>{{1, 4}, {2, 2}}));
  EXPECT_EQ(slotPreview(CasterProgression::third).at(1), (std::map<int, int>{{1, 2}}));
  // A pact caster has one entry per level, all its slots being of the same spell level: at level
  // 5, two slots of level 3.
  EXPECT_EQ(slotPreview(CasterProgression::pact),
            (Preview{{1, {{1, 1}}}, {5, {{3, 2}}}, {11, {{5, 3}}}, {20, {{5, 4}}}}));
}

TEST(ClassJson, ProficienciesSplitIntoKnownAndOther) {
  // Known entries come back in the fixed order with duplicates merged; the others keep their text
  // and order. The bare words "armor" and "weapons" name no kind, so they appear in neither list.
  const struct {
    std::vector<std::string> entries;
    std::vector<std::string> known;
    std::vector<std::string> other;
  } cases[] = {
      {{"Martial Weapons"}, {"Martial weapons"}, {}},
      {{"Simple"}, {}, {"Simple"}},
      {{"Light armor and shields"}, {"Light armor", "Shields"}, {}},
      {{" Heavy,  medium armor ", "Shield"}, {"Medium armor", "Heavy armor", "Shields"}, {}},
      {{"armor", "weapons", "and"}, {}, {"and"}},
      {{"Whips", "", "Shieldwall", "Light armor", "Hand Crossbows"},
       {"Light armor"},
       {"Whips", "", "Shieldwall", "Hand Crossbows"}},
      {{"Martial weapons", "simple weapons & martial weapons"}, {"Simple weapons", "Martial weapons"}, {}},
  };
  for (const auto& c : cases) {
    const SplitProficiencies split = splitProficiencies(c.entries);
    EXPECT_EQ(split.known, c.known) << c.entries.front();
    EXPECT_EQ(split.other, c.other) << c.entries.front();
  }
}

TEST(ClassJson, NormalisingRewritesOnlyProficiencyLists) {
  Json data = Json::parse(R"({"armor": ["Light armor and shields"],
                              "weapons": ["Martial weapons & simple weapons", "Whips"],
                              "multiclassProficiencies": ["Shields", 3, null],
                              "tools": ["Light armor and shields"]})");
  normaliseProficiencies(data);
  EXPECT_EQ(data["armor"], Json::parse(R"(["Light armor", "Shields"])"));
  EXPECT_EQ(data["weapons"], Json::parse(R"(["Simple weapons", "Martial weapons", "Whips"])"));
  // Elements that are no texts are kept as their JSON text instead of being dropped.
  EXPECT_EQ(data["multiclassProficiencies"], Json::parse(R"(["Shields", "3", "null"])"));
  // "tools" holds the same text as "armor" but is not a proficiency list the function rewrites.
  EXPECT_EQ(data["tools"], Json::parse(R"(["Light armor and shields"])"));
  // Normalising does not create keys that were not there.
  EXPECT_FALSE(data.contains("skills"));

  Json odd = Json::parse(R"({"armor": "Light armor", "weapons": {"simple": true}})");
  // The copy is needed because the function changes its argument in place.
  const Json before = odd;
  normaliseProficiencies(odd);
  EXPECT_EQ(odd, before);
  EXPECT_TRUE(strings(odd, "armor").empty());
}

TEST(ClassJson, PreparedDataIsACopyWithListsWhereTheStepsNeedThem) {
  const Json given = Json::parse(R"({"armor": ["light armor, shields"], "features": null, "name": "kept"})");
  const Json prepared = preparedClassData(given);
  EXPECT_EQ(prepared, Json::parse(R"({"armor": ["Light armor", "Shields"], "features": [], "name": "kept",
                                      "table": []})"));
  // Still the text as given, so the normalising was done on the copy alone.
  EXPECT_EQ(given["armor"][0], "light armor, shields");
  // A features value of another type is kept for the reader to refuse, not dropped.
  EXPECT_EQ(preparedClassData(Json::parse(R"({"features": 3, "table": 5})")),
            Json::parse(R"({"features": 3, "table": []})"));
}

TEST(ClassJson, GapsListWhatTheClassLacksInStepOrder) {
  // A class with no gaps at all; the cases further down copy it so that only the prepared count
  // can cause one.
  const Json complete = Json::parse(R"({"primaryAbility": {"abilities": ["STR"]}, "savingThrows": ["STR"],
                                        "features": [{"name": "Rage", "choice": {"options": [{"name": "Bear"}]}}]})");
  EXPECT_TRUE(classGaps("Barbarian", complete).empty());

  // Each part lacks something: the prepared column stops after level 1, so level 20 reads as a
  // dash, the second feature has a blank name, the third is no object, and the last has an option
  // with a blank name.
  const Json lacking = Json::parse(R"({"primaryAbility": {"abilities": []}, "savingThrows": [],
    "spellcasting": {"progression": "FULL"},
    "table": [{"name": "Prepared Spells", "values": ["4"]}],
    "features": [{"name": "Rage"}, {"name": "  "}, "junk",
                 {"name": " Fighting Style ", "choice": {"options": [{"name": "Archery"}, {"name": " "}]}}]})");
  // Feature numbers count places in the list, so the stray text is feature 3. "Fighting Style"
  // appears without the spaces it was stored with.
  const std::vector<ClassGap> expected = {
      {ClassStep::basics, "A name"},
      {ClassStep::basics, "A primary ability"},
      {ClassStep::proficiencies, "Saving throws"},
      {ClassStep::spellcasting, "How many spells it prepares"},
      {ClassStep::features, "A name for feature 2"},
      {ClassStep::features, "A name for feature 3"},
      {ClassStep::features, "A name for each of Fighting Style's options"},
  };
  EXPECT_EQ(classGaps(" \t", lacking), expected);

  // The level-20 prepared count must read as a whole number of at least 1.
  const struct {
    // The cell is JSON and not text, so that numbers can be tried as well. The two values around
    // 1e20 do not fit a 64-bit whole number and therefore count as missing.
    Json cell;
    bool gap;
  } counts[] = {{"22", false},      {" 3 ", false},   {"0", true},
                {"-1", true},       {"\u2014", true}, {"99999999999999999999", true},
                {"2 spells", true}, {15, false},      {1e20, true}};
  for (const auto& c : counts) {
    Json data = complete;
    data["spellcasting"] = Json{{"progression", "HALF"}};
    data["table"] = Json::array({Json{{"name", "Prepared Spells"}, {"values", Json::array()}}});
    // All twenty levels get the same cell, so the one read for level 20 is the cell under test.
    for (int level = 1; level <= 20; ++level) data["table"][0]["values"].push_back(c.cell);
    EXPECT_EQ(classGaps("Paladin", data).size(), c.gap ? 1u : 0u) << c.cell.dump();
  }

  // Any shape of data reads: wrong types count as missing.
  const Json odd = Json::parse(R"({"primaryAbility": "STR", "savingThrows": "STR", "spellcasting": "FULL",
                                   "table": 4, "features": 9})");
  // The gaps are the primary ability and the saving throws. A "spellcasting" value that is a text
  // is no block, so no prepared count is asked for, and a number under "features" holds no feature
  // to name.
  EXPECT_EQ(classGaps("Odd", odd).size(), 2u);
  // Data that is not an object at all gives the same two gaps.
  EXPECT_EQ(classGaps("Odd", Json::parse("[]")).size(), 2u);
}

}  // namespace
}  // namespace app::content_editors
