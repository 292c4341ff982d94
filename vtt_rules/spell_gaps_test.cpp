/*
 * Checks the gap finder from both ends: whole spells go through spellGaps, while dice texts, the
 * effect die, other effects and the scaling table are also tested on their own. Most tables put a
 * roll into a spell that is otherwise complete, so the expected texts come from that roll alone.
 * Lists are compared whole and in order, which pins down the editor's order as well as the
 * wording.
 */
#include "vtt_rules/spell_gaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rules {
namespace {

using base::Json;

// A spell that lacks nothing, with `roll` as its roll (none for a spell without one).
Json completeSpell(const char* roll = nullptr) {
  // Any gap added to spellGaps that this data trips would show up in nearly every table below, so
  // a newly required field belongs here too.
  Json data = Json::parse(R"({"level": 3, "castingTime": "Action", "range": "60 feet", "duration": "Instantaneous",
                              "description": "Fire.", "classes": ["wizard"]})");
  if (roll) data["roll"] = Json::parse(roll);
  return data;
}

// Keeps the order but drops the step, which only the first test compares.
std::vector<std::string> textsOf(const std::vector<SpellGap>& gaps) {
  std::vector<std::string> texts;
  for (const SpellGap& gap : gaps) texts.push_back(gap.text);
  return texts;
}

using Texts = std::vector<std::string>;

// A spell without a roll has no gap for that. Missing description and classes only warn, so a
// fresh spell can be saved early.
TEST(SpellGaps, ANewSpellOnlyWarnsAndTheCastingStepBlocks) {
  const Json fresh = Json::parse(R"({"level": 1, "castingTime": "Action", "range": "60 feet", "duration": "Instantaneous"})");
  const auto gaps = spellGaps("Frost", fresh);
  EXPECT_EQ(gaps, (std::vector<SpellGap>{{SpellStep::effect, "No description"}, {SpellStep::lists, "On no class's list"}}));
  EXPECT_FALSE(blocksSaving(gaps));

  Json empty = completeSpell();
  // White space and a missing key must give the same kind of gap, while the numeric range gives
  // none.
  empty["castingTime"] = "   ";
  empty.erase("duration");
  empty["range"] = 60;  // a number counts as filled
  empty["light"] = Json::parse(R"({"bright": 0, "dim": 0})");
  const auto casting = spellGaps(" ", empty);
  EXPECT_EQ(casting, (std::vector<SpellGap>{{SpellStep::basics, "No name"},
                                            {SpellStep::casting, "No casting time"},
                                            {SpellStep::casting, "No duration"},
                                            {SpellStep::casting, "No reach for its light"}}));
  // The indices rely on the order checked just above: 0 is the missing name, 1 the casting time.
  EXPECT_FALSE(blocksSaving(casting[0]));
  EXPECT_TRUE(blocksSaving(casting[1]));
  // Any text blocks in the casting step, whereas in the effect step the text must match exactly,
  // including its capital letter.
  EXPECT_TRUE(blocksSaving(SpellGap{SpellStep::casting, "anything"}));
  EXPECT_FALSE(blocksSaving(SpellGap{SpellStep::effect, "no damage to roll"}));
}

// A SAVE may go without damage, but a part it has needs a type, and so does one under an
// unreadable kind. The rider's effect with "d6" raises nothing because a rider's other effects are
// skipped, while "1000d6" in a save's effect is caught. In the last row every wrongly shaped value
// reads as absent, leaving just the missing damage.
TEST(SpellGaps, TheRollsDiceGaps) {
  const struct {
    const char* roll;
    Texts gaps;
  } cases[] = {
      {R"({"kind": "DAMAGE", "damage": [{"expression": " ", "damageType": "FIRE"}]})", {"No damage to roll"}},
      {R"({"kind": "HEALING", "damage": [{"expression": ""}]})", {"No healing to roll"}},
      {R"({"kind": "HEALING", "damage": [{"expression": "2d8"}]})", {}},
      {R"({"kind": "SAVE"})", {}},
      {R"({"kind": "SAVE", "damage": [{"expression": "2d6"}]})", {"Damage with no type"}},
      {R"({"kind": "WHAT", "damage": [{"expression": "2d6"}]})", {"Damage with no type"}},
      {R"({"kind": "RIDER", "appliesTo": " "})", {"A rider needs its extra damage", "A rider needs the attacks it adds to"}},
      {R"({"kind": "RIDER", "appliesTo": "ATTACKS", "damage": [{"expression": "1d6", "damageType": "FIRE"}],
           "effects": [{"kind": "DAMAGE", "damage": [{"expression": "d6"}]}]})",
       {}},
      {R"({"kind": "TEMP_HP", "damage": []})", {"Temporary hit points need dice or the modifier"}},
      {R"({"kind": "TEMP_HP", "addModifier": true})", {}},
      {R"({"kind": "DAMAGE", "damage": [{"expression": "2d6+", "damageType": "FIRE"}]})", {"Damage that isn't dice"}},
      {R"({"kind": "SAVE", "name": "Burn", "effects": [{"name": "Hurt", "kind": "DAMAGE", "damage": [{"expression": "1000d6"}]}]})",
       {"Damage that isn't dice"}},
      {R"({"kind": "DAMAGE", "damage": "lots", "scaling": 3, "effects": {"a": 1}, "targets": "two"})", {"No damage to roll"}},
  };
  for (const auto& c : cases) EXPECT_EQ(textsOf(spellGaps("Spell", completeSpell(c.roll))), c.gaps) << c.roll;

  // These texts cover four digits on either side of the "d", a missing count, a five-digit
  // constant, misplaced signs, the empty text and a stray letter.
  for (const char* dice : {"1000d6", "2d1000", "d6", "10000", "2d6+", "", "2d6++1", "+2d6", "1d6x"}) {
    EXPECT_FALSE(validDice(dice)) << dice;
  }
  // "100d100+1d4+9999" sits at the digit limits, and "0d6" shows that values are not judged.
  for (const char* dice : {"2d6 + 3", "12", "1d4-1", "100d100+1d4+9999", "0d6"}) EXPECT_TRUE(validDice(dice)) << dice;

  const struct {
    const char* dice;
    double average;
  } averages[] = {{"2d6+3", 10}, {"1d4-1", 1.5}, {"3d8", 13.5}, {"", 0}, {"x2d6y+-1", 6}, {"2d", 2},
                  {"99999999999999999999999d6", 9223372036854775807.0 * 3.5}};
  // The longest count saturates at the largest signed 64-bit value, which is then multiplied by
  // 3.5, the average of a d6.
  for (const auto& c : averages) EXPECT_DOUBLE_EQ(spellDiceAverage(c.dice), c.average) << c.dice;
}

TEST(SpellGaps, OtherEffectsAndTheEffectDie) {
  // The extra text lands inside the roll object just before its closing brace, so it must start
  // with a comma.
  const auto gapsWith = [](const char* effects, const char* extra = "") {
    Json roll = Json::parse(std::string(R"({"kind": "SAVE", "save": "DEX", "name": "Burn")") + extra + "}");
    roll["effects"] = Json::parse(effects);
    return textsOf(effectGaps(roll, roll["effects"]));
  };
  const std::string fifty(50, 'a');
  // Two other effects, so together with the roll itself a die of up to three faces fits. The save
  // needs no ability of its own because the roll has "DEX".
  const std::string named = R"([{"name": "Freeze", "kind": "TEXT", "text": "Slowed."}, {"name": "Push", "kind": "SAVE"}])";
  EXPECT_EQ(gapsWith(named.c_str()), Texts{});
  // Exactly 50 characters pass, and the spaces around them are trimmed before counting.
  EXPECT_EQ(gapsWith(("[{\"name\": \"  " + fifty + " \", \"kind\": \"SAVE\"}]").c_str()), Texts{});
  // The accented letter is one UTF-16 unit and brings the name to 51.
  EXPECT_EQ(gapsWith(("[{\"name\": \"" + fifty + "\u00e9\", \"kind\": \"SAVE\"}]").c_str()),
            Texts{"An effect's name over 50 characters"});
  // Both the blank text and the bare TEMP_HP are empty, yet the gap appears once; the modifier
  // alone is enough for the third effect.
  EXPECT_EQ(gapsWith(R"([{"name": " ", "kind": "TEXT", "text": " "}, {"name": "H", "kind": "TEMP_HP"},
                         {"name": "T", "kind": "TEMP_HP", "addModifier": true}])"),
            (Texts{"An effect needs a name", "An effect with nothing in it"}));

  Json twelve = Json::array();
  // Twelve is the most allowed, so the copy added below is the first one too many.
  for (int i = 0; i < 12; ++i) twelve.push_back(Json::parse(R"({"name": "E", "kind": "SAVE"})"));
  EXPECT_EQ(gapsWith(twelve.dump().c_str()), Texts{});
  twelve.push_back(twelve[0]);
  EXPECT_EQ(gapsWith(twelve.dump().c_str()), Texts{"More than 12 other effects"});

  // A save of one space counts as missing, so nothing stands in for the effect's blank save.
  Json unnamed = Json::parse(R"({"kind": "SAVE", "save": " ", "effects": [{"name": "E", "kind": "SAVE", "save": ""}]})");
  EXPECT_EQ(textsOf(effectGaps(unnamed, unnamed["effects"])),
            (Texts{"An effect's save needs its ability", "The first effect needs a name"}));

  const struct {
    const char* die;
    const char* effects;
    Texts gaps;
  } dice[] = {
      {"1d3", named.c_str(), {}},
      {"1d4", named.c_str(), {"More faces on the effect die than effects"}},
      {"1d1", named.c_str(), {"The effect die is one die, such as 1d8"}},
      {"2d6", named.c_str(), {"The effect die is one die, such as 1d8"}},
      {"1d6", "[]", {"The effect die needs effects"}},
      {"  ", "[]", {}},
  };
  // 1d3 fits two effects and 1d4 has a face too many. 1d1 and 2d6 share one message, and a blank
  // die is no die at all.
  for (const auto& c : dice) {
    const std::string extra = std::string(R"(, "effectDie": ")") + c.die + "\"";
    EXPECT_EQ(gapsWith(c.effects, extra.c_str()), c.gaps) << c.die;
  }
  // White space is dropped before the length is checked, so this reads as "1d12".
  EXPECT_EQ(effectDieFaces(" 1 d 12 "), 12);
  EXPECT_EQ(effectDieFaces("1d1000"), std::nullopt);

  // Through the whole check: no other effects, and an effect die.
  Json spell = completeSpell(R"({"kind": "SAVE", "save": "DEX", "effectDie": "1d6"})");
  // The roll has no "effects" key, so spellGaps must pass on an empty list for the die to be
  // reported.
  EXPECT_EQ(textsOf(spellGaps("Spell", spell)), Texts{"The effect die needs effects"});
  EXPECT_TRUE(blocksSaving(spellGaps("Spell", spell)));
}

TEST(SpellGaps, ScalingTableAndLessDamageThanBefore) {
  EXPECT_EQ(scalingLevels(0), (std::vector<int>{5, 11, 17}));
  EXPECT_EQ(scalingLevels(7), (std::vector<int>{8, 9}));
  EXPECT_TRUE(scalingLevels(9).empty());

  // Holds the awkward steps together: two at 5, of which the later wins, a third part the roll
  // does not have, an "at" given as a string, and one at 12, beyond the slot levels.
  const Json roll = Json::parse(R"({"kind": "SAVE", "targets": 1, "damage": [{"expression": "3d6"}, {"expression": "1d4"}],
      "scaling": [{"at": 5, "damage": [{"expression": "4d6"}]}, {"at": 5, "damage": [{"expression": "5d6"}, {"expression": "2d4"}, {"expression": "9d9"}]},
                  {"at": 7, "targets": 3}, {"at": "8", "targets": 9}, {"at": 12, "targets": 9}]})");
  // Rows without a step repeat the one before. The step at 7 changes only the targets, so the dice
  // from level 5 carry on to level 9.
  EXPECT_EQ(scalingTable(roll, 3), (std::vector<ScalingRow>{{3, {"3d6", "1d4"}, 1},
                                                            {4, {"3d6", "1d4"}, 1},
                                                            {5, {"5d6", "2d4"}, 1},
                                                            {6, {"5d6", "2d4"}, 1},
                                                            {7, {"5d6", "2d4"}, 3},
                                                            {8, {"5d6", "2d4"}, 3},
                                                            {9, {"5d6", "2d4"}, 3}}));
  // With no slot level above 9, just the roll's own row is left.
  EXPECT_EQ(scalingTable(roll, 9).size(), 1u);

  const struct {
    int level;
    const char* roll;
    Texts gaps;
  } cases[] = {
      {3, R"({"kind": "SAVE", "damage": [{"expression": "3d6", "damageType": "FIRE"}],
              "scaling": [{"at": 5, "damage": [{"expression": "2d6", "damageType": "FIRE"}]},
                          {"at": 6, "damage": [{"expression": "1d6", "damageType": "FIRE"}]}]})",
       {"Less damage at slot level 5 than before"}},
      {0, R"({"kind": "DAMAGE", "targets": 1, "damage": [{"expression": "1d10", "damageType": "FIRE"}],
              "scaling": [{"at": 5, "targets": 2, "damage": [{"expression": "1d6", "damageType": "FIRE"}]}]})",
       {}},
      {0, R"({"kind": "DAMAGE", "damage": [{"expression": "1d10", "damageType": "FIRE"}],
              "scaling": [{"at": 11, "damage": [{"expression": "1d6", "damageType": "FIRE"}]}]})",
       {"Less damage at character level 11 than before"}},
  };
  // The first roll falls from 10.5 to 7 and then to 3.5, but only slot level 5 is named. In the
  // second, 1d6 at two targets (7) beats 1d10 at one (5.5). In the third, level 5 repeats the 5.5
  // and the drop to 3.5 comes at 11.
  for (const auto& c : cases) {
    Json spell = completeSpell(c.roll);
    // Overrides the level 3 of the complete spell; 0 makes it a cantrip, which also changes the
    // message to character levels.
    spell["level"] = c.level;
    EXPECT_EQ(textsOf(spellGaps("Spell", spell)), c.gaps) << c.roll;
  }
}

}  // namespace
}  // namespace rules
