/*
 * Checks the two passes over a spell's data, first each alone and then as a round trip. Cleaning
 * is compared with a full expected map, so an unwanted extra key fails as surely as a missing one.
 * The round trip shows that opening a spell in the editor and storing it unchanged adds nothing to
 * it.
 */
#include "vtt_rules/spell_edit.h"

#include <gtest/gtest.h>

namespace rules {
namespace {

using base::Json;

// Each row pairs edited data with what must be stored. In the third row the part without an
// expression, the blank "onSave", the step left with only "at" and the stray 5 all go, and just
// the step with targets remains.
TEST(SpellEdit, CleaningCompactsDiceAndRemovesBlanksAndEmptySteps) {
  const struct {
    const char* data;
    const char* cleaned;
  } cases[] = {
      // Without a roll: as edited.
      {R"({"name": " x ", "roll": 3})", R"({"name": " x ", "roll": 3})"},
      {R"({"roll": {"kind": "DAMAGE", "damage": [{"expression": " 2d6 + 1d4 ", "damageType": "FIRE"},
                                                {"expression": "  ", "damageType": "COLD"}]}})",
       R"({"roll": {"kind": "DAMAGE", "damage": [{"expression": "2d6+1d4", "damageType": "FIRE"}]}})"},
      {R"({"roll": {"kind": "SAVE", "damage": [{"damageType": "FIRE"}], "onSave": "  ",
                   "scaling": [{"at": 2, "damage": [{"expression": ""}]}, {"at": 3, "targets": 2}, 5]}})",
       R"({"roll": {"kind": "SAVE", "scaling": [{"at": 3, "targets": 2}]}})"},
      {R"({"roll": {"kind": "SAVE", "onSave": "HALF", "scaling": [{"at": 2}]}})",
       R"({"roll": {"kind": "SAVE", "onSave": "HALF"}})"},
      {R"({"roll": {"kind": "RIDER", "damage": [{"expression": "1d6"}], "effects": [{"name": "A"}],
                   "effectDie": "1d2", "name": "Hit"}})",
       R"({"roll": {"kind": "RIDER", "damage": [{"expression": "1d6"}]}})"},
      {R"({"roll": {"kind": "SAVE", "effectDie": "1 d 6", "name": " Burn ",
                   "effects": [{"name": "  Freeze ", "kind": "TEXT", "text": " Slowed. "}, {"kind": "SAVE"}]}})",
       R"({"roll": {"kind": "SAVE", "effectDie": "1d6", "name": "Burn",
                   "effects": [{"name": "Freeze", "kind": "TEXT", "text": "Slowed."}, {"kind": "SAVE", "name": ""}]}})"},
      {R"({"roll": {"kind": "SAVE", "effectDie": "1d6", "name": "Burn", "effects": []}})",
       R"({"roll": {"kind": "SAVE"}})"},
      // Shapes of another kind stay as they are.
      {R"({"roll": {"kind": "SAVE", "damage": "2d6", "scaling": {"at": 1}, "effects": 4, "effectDie": "1d4"}})",
       R"({"roll": {"kind": "SAVE", "damage": "2d6", "scaling": {"at": 1}, "effects": 4}})"},
  };
  // Both sides are parsed, so spacing in the literals doesn't matter. The last row loses
  // "effectDie" although "effects" is present, because 4 is not a list and counts as no effects.
  for (const auto& c : cases) {
    Json data = Json::parse(c.data);
    EXPECT_EQ(cleanSpell(data), Json::parse(c.cleaned)) << c.data;
  }
}

// SAVE and attack rolls get no row, since their dice are optional here. Existing dice are not
// given a type: the 1d6 under DAMAGE stays untyped.
TEST(SpellEdit, TakingDataInAddsBlankRowsThatCleaningRemovesAgain) {
  const struct {
    const char* roll;
    const char* damage;  // after `withDiceFields`; null for no "damage" key
  } rolls[] = {
      {R"({"kind": "HEALING"})", R"([{"expression": ""}])"},
      {R"({"kind": "TEMP_HP"})", R"([{"expression": ""}])"},
      {R"({"kind": "DAMAGE"})", R"([{"expression": "", "damageType": "FIRE"}])"},
      {R"({"kind": "RIDER", "damage": []})", R"([{"expression": "", "damageType": "FIRE"}])"},
      {R"({"kind": "SAVE"})", nullptr},
      {R"({"kind": "MELEE_ATTACK"})", nullptr},
      {R"({"kind": "WHATEVER"})", nullptr},
      {R"({"kind": "DAMAGE", "damage": [{"expression": "1d6"}]})", R"([{"expression": "1d6"}])"},
      {R"({"kind": "DAMAGE", "damage": "1d6"})", R"("1d6")"},
  };
  for (const auto& c : rolls) {
    Json data = Json::object();
    data["roll"] = Json::parse(c.roll);
    withDiceFields(data);
    if (c.damage) {
      EXPECT_EQ(data["roll"]["damage"], Json::parse(c.damage)) << c.roll;
    } else {
      // Asks with `contains`, because indexing a missing key on a mutable map would add it.
      EXPECT_FALSE(data["roll"].contains("damage")) << c.roll;
    }
  }

  // The string "x" in the list checks that an entry which is no object is passed over without an
  // error.
  Json effects = Json::parse(R"({"roll": {"kind": "SAVE", "effects": [
      {"kind": "DAMAGE"}, {"kind": "HEALING", "damage": []}, {"kind": "SAVE"}, {"kind": "TEXT"}, "x"]}})");
  withDiceFields(effects);
  const Json& list = effects["roll"]["effects"];
  EXPECT_EQ(list[0]["damage"], Json::parse(R"([{"expression": "", "damageType": "FIRE"}])"));
  EXPECT_EQ(list[1]["damage"], Json::parse(R"([{"expression": ""}])"));
  EXPECT_FALSE(list[2].contains("damage"));
  EXPECT_FALSE(list[3].contains("damage"));

  // Already in cleaned form: compact dice, trimmed names, no empty lists. Only such data can be
  // expected back exactly; other data has to be compared after cleaning, as in the loop below.
  const Json stored = Json::parse(R"({"level": 3, "roll": {"kind": "SAVE", "save": "DEX", "onSave": "HALF",
      "damage": [{"expression": "8d6", "damageType": "FIRE"}], "scaling": [{"at": 4, "damage": [{"expression": "9d6", "damageType": "FIRE"}]}],
      "effects": [{"name": "Heal", "kind": "HEALING", "damage": [{"expression": "2d4"}]}, {"name": "Note", "kind": "TEXT", "text": "Lit."}],
      "effectDie": "1d3", "name": "Burn"}})");
  // The second roll gets a blank row in the roll and another in its effect, so both levels must be
  // cleaned again.
  for (const char* roll : {R"({"kind": "HEALING"})", R"({"kind": "DAMAGE", "effects": [{"name": "", "kind": "DAMAGE"}]})"}) {
    Json data = Json::object();
    data["roll"] = Json::parse(roll);
    // Copied before either call, since both passes change their argument in place.
    Json round = data;
    EXPECT_EQ(cleanSpell(withDiceFields(round)), cleanSpell(data)) << roll;
  }
  Json copy = stored;
  EXPECT_EQ(cleanSpell(withDiceFields(copy)), stored);
}

TEST(SpellEdit, SmallRoutines) {
  EXPECT_EQ(compactDice(" 2d6 +\t1d4\n"), "2d6+1d4");
  EXPECT_EQ(blankPart(false), Json::parse(R"({"expression": ""})"));
  Json roll = Json::parse(R"({"kind": "SAVE"})");
  // `rollParts` stores the list it returns, which is why the key exists on the next line.
  EXPECT_TRUE(rollParts(roll)->empty());
  EXPECT_TRUE(roll.contains("damage"));
  // The parsed map is a temporary, so this picks the const overload. The result is only compared
  // within the same expression and never followed.
  EXPECT_EQ(rollOf(Json::parse(R"({"roll": []})")), nullptr);
}

}  // namespace
}  // namespace rules
