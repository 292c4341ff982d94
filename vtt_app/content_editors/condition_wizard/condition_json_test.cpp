/*
 * Checks the helpers that read and change a condition's JSON map: effect labels and sentences,
 * dice amounts, level counts, the choices for a new effect, the map as saved and the gaps still to
 * fill. Each test builds its own maps, from JSON text or newConditionData, calls the helpers
 * directly and compares whole results, so the tests share no state. Where the rules library reads
 * the same data, the two are held together: isDiceAmount must agree with
 * ConditionEffect::tryParse, and marks set with markJson must not reach sentences or saved maps.
 */
#include "vtt_app/content_editors/condition_wizard/condition_json.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vtt_rules/condition_effect.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {
namespace {

using base::Json;

// Drops each gap's step, so a test can compare the wording and order of gaps alone.
std::vector<std::string> conditionGapTexts(const std::vector<ConditionGap>& gaps) {
  std::vector<std::string> texts;
  for (const ConditionGap& gap : gaps) texts.push_back(gap.text);
  return texts;
}

// The description is filled in so that a missing one is never among the gaps; what a test then
// sees comes from the effects, the levels or the includes.
Json conditionWith(const char* effects) {
  Json data = newConditionData();
  data["description"] = "Stuck in place.";
  data["effects"] = Json::parse(effects);
  return data;
}

// The other conditions pass through ConditionData::fromJson, while the edited one stays a raw map:
// the gap check compares a map in progress with conditions already read.
OtherConditions readOthers(const std::vector<std::pair<std::string, const char*>>& entries) {
  OtherConditions others;
  for (const auto& entry : entries)
    others.emplace(entry.first, rules::ConditionData::fromJson(Json::parse(entry.second)));
  return others;
}

TEST(ConditionJson, EffectMapsReadAsTheirKindLabelAndSentence) {
  // With one name known, both paths show: "blinded" takes its name from here, while "heat-stroke"
  // is not listed and is worded from its key, the hyphen as a space and the first letter raised.
  const rules::ConditionNames names{{"blinded", "Blinded"}};
  const struct {
    const char* effect;
    const char* label;
    const char* sentence;
  } cases[] = {
      {R"({"type": "speed", "halve": true})", "Speed", "Speed halved"},
      {R"({"type": "speed", "set": 0})", "Speed", "Speed becomes 0"},
      {R"({"type": "criticalWithin", "feet": 5})", "Critical hits (a reminder)",
       "Hits from within 5 feet are critical hits"},
      {R"({"type": "damageBonus", "amount": "1d4", "damageType": "FIRE", "attacks": "ALL"})", "Damage on hits",
       "+1d4 fire damage on every hit"},
      {R"({"type": "d20Penalty", "amount": 2, "perLevel": true})", "Penalty to d20 tests",
       "\u22122 to d20 tests per level"},
      {R"({"type": "rollMode", "mode": "DISADVANTAGE", "rolls": ["ATTACK"]})", "Roll mode",
       "Disadvantage on attack rolls"},
      {R"({"type": "failSaves", "abilities": ["STR", "DEX"]})", "Fails saving throws",
       "Fails Strength and Dexterity saving throws"},
      {R"({"type": "attacksAgainst", "mode": "ADVANTAGE", "within": 5})", "Attacks against it (a reminder)",
       "Attacks against it have Advantage from within 5 feet"},
      {R"({"type": "d20Bonus", "amount": "-1d4", "rolls": ["SAVE"]})", "Bonus to d20 rolls",
       "\u22121d4 to saving throws"},
      {R"({"type": "reminder", "text": "Can't speak"})", "Reminder", "Can't speak"},
      {R"({"type": "reminder", "text": "  "})", "Reminder", "A reminder (no text yet)"},
      {R"({"type": "reminder"})", "Reminder", "A reminder (no text yet)"},
      {R"({"type": "includes", "condition": ""})", "Includes", "Includes another condition (none picked yet)"},
      {R"({"type": "includes"})", "Includes", "Includes another condition (none picked yet)"},
      {R"({"type": "includes", "condition": "blinded"})", "Includes", "Includes Blinded"},
      {R"({"type": "includes", "condition": "heat-stroke"})", "Includes", "Includes Heat stroke"},
      {R"({"type": "teleport"})", "Unknown effect", "Unknown effect"},
      // Fields of other types, as raw JSON or the service may hold them.
      {R"({"type": "speed", "set": "none"})", "Speed", "Unknown effect"},
      {R"({"type": "reminder", "text": 7})", "Reminder", "Unknown effect"},
      {R"({"type": "includes", "condition": 3})", "Includes", "Unknown effect"},
      {R"({"type": "d20Bonus", "amount": "1D4"})", "Bonus to d20 rolls", "Unknown effect"},
      {R"({"type": 5})", "Unknown effect", "Unknown effect"},
      {R"("speed")", "Unknown effect", "Unknown effect"},
  };
  // The label needs a known type and nothing more, the sentence needs the whole effect to be
  // readable. So a speed with "set": "none" is still labelled "Speed" while its sentence falls
  // back to "Unknown effect".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effect);
    const Json effect = Json::parse(c.effect);
    EXPECT_EQ(effectKindLabel(effect), c.label);
    EXPECT_EQ(effectSentence(effect, names), c.sentence);
  }
  Json marked = Json::parse(R"({"type": "speed", "reduce": 10})");
  rules::markJson(marked);
  EXPECT_EQ(effectSentence(marked), "Speed lowered by 10 feet") << "an editor's mark changes nothing";

  // The maps hold a type and no other field, so the answer must rest on the type alone. Two types
  // besides "reminder" itself count as reminders, the same two whose labels end in "(a reminder)".
  for (const char* type : {"reminder", "attacksAgainst", "criticalWithin"}) EXPECT_TRUE(isReminder({{"type", type}}));
  for (const char* type : {"rollMode", "speed", "includes", "d20Bonus"}) EXPECT_FALSE(isReminder({{"type", type}}));
}

// The rows sit close to the limits: a count of 100 dice passes and 101 fails, four terms pass and
// five fail. The d must be lower case, a leading zero fails, and spaces between the parts are
// allowed. A JSON number such as 5 fails although the text "+2" passes, because the amount has to
// be text.
TEST(ConditionJson, DiceAmountsAreWhatTheReaderTakesAsABonus) {
  const struct {
    Json value;
    bool dice;
  } cases[] = {
      {"1d4", true},
      {"-1d4", true},
      {"+2", true},
      {"2d6+1d4-1", true},
      {"1 d 4", true},
      {"100d1000", true},
      {"1+2+3+4", true},
      {"", false},
      {"d6", false},
      {"1D4", false},
      {"0d6", false},
      {"1d4+", false},
      {"101d6", false},
      {"12345", false},
      {"1+2+3+4+5", false},
      {"1d04", false},
      {5, false},
      {Json(), false},
      {Json::array({"1d4"}), false},
  };
  for (const auto& c : cases) {
    // The dump keeps the JSON type visible in a failure, so an empty text and a null can be told
    // apart.
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(isDiceAmount(c.value), c.dice);
    // The same value goes through the real reader as the amount of an otherwise complete d20Bonus,
    // so the amount alone decides whether it parses. If the two rules drift apart, the editor
    // would accept an amount that the reader refuses, or the other way round.
    const Json bonus{{"type", "d20Bonus"}, {"amount", c.value}};
    EXPECT_EQ(rules::ConditionEffect::tryParse(bonus).has_value(), c.dice) << "the reader agrees";
  }
}

TEST(ConditionJson, NewDataLevelsAndTheLiveEffectsList) {
  EXPECT_EQ(newConditionData(), Json::parse(R"({"description": "", "effects": []})"));
  Json data = newConditionData();
  // The push goes through the returned reference; a returned copy would leave the list in the map
  // empty and fail the size check below.
  conditionEffects(data).push_back({{"type", "speed"}, {"halve", true}});
  EXPECT_EQ(newConditionData()["effects"], Json::array()) << "every call its own";
  EXPECT_EQ(data["effects"].size(), 1U) << "the very list in the map";

  Json bare = Json::object();
  conditionEffects(bare).push_back({{"type", "speed"}, {"set", 0}});
  EXPECT_EQ(bare, Json::parse(R"({"effects": [{"type": "speed", "set": 0}]})")) << "made when absent";

  // A fraction is cut, 2.7 to 2, and a number too large for an int is held at INT_MAX. Text, null
  // and true give no level count, even when the text looks like a number.
  const struct {
    Json levels;
    std::optional<int> read;
  } levels[] = {{6, 6}, {2.7, 2}, {1e300, INT_MAX}, {"6", std::nullopt}, {Json(), std::nullopt}, {true, std::nullopt}};
  for (const auto& c : levels) {
    EXPECT_EQ(levelsOf({{"levels", c.levels}}), c.read) << c.levels.dump();
  }
  EXPECT_EQ(levelsOf(Json::object()), std::nullopt);
}

TEST(ConditionJson, ThirteenChoicesEachMakingANewMap) {
  std::vector<std::string> ids;
  std::vector<std::string> groups;
  for (const ConditionEffectChoice& choice : conditionEffectChoices()) {
    ids.emplace_back(choice.id);
    // A group is noted when it differs from the one before, so a group whose choices were not kept
    // together would appear twice and fail the comparison below.
    if (groups.empty() || groups.back() != choice.group) groups.emplace_back(choice.group);
    const Json made = choice.make(false);
    EXPECT_NE(effectKindLabel(made), "Unknown effect") << choice.id;
  }
  // The ids are compared by exact spelling and order, so adding, moving or renaming a choice means
  // changing this list too.
  EXPECT_EQ(ids, (std::vector<std::string>{"disadvantage", "advantage", "failSaves", "d20Penalty", "d20-bonus",
                                           "damage-bonus", "speedZero", "speedReduce", "speedHalve", "attacksAgainst",
                                           "criticalWithin", "reminder", "includes"}));
  EXPECT_EQ(groups, (std::vector<std::string>{"Its rolls", "Moving", "Against it", "Other rules", "Includes"}));

  const auto choice = [](std::string_view id) {
    for (const ConditionEffectChoice& c : conditionEffectChoices()) {
      if (c.id == id) return c;
    }
    return ConditionEffectChoice{};
  };
  EXPECT_EQ(choice("d20Penalty").make(false), Json::parse(R"({"type": "d20Penalty", "amount": 1})"));
  // The argument asks for the per-level form. It may change the starting amount as well as add the
  // field: a penalty starts at 1 without levels and at 2 with them, while a speed reduction starts
  // at 5 either way.
  EXPECT_EQ(choice("d20Penalty").make(true), Json::parse(R"({"type": "d20Penalty", "amount": 2, "perLevel": true})"));
  EXPECT_EQ(choice("speedReduce").make(true), Json::parse(R"({"type": "speed", "reduce": 5, "perLevel": true})"));
  EXPECT_EQ(choice("damage-bonus").make(false),
            Json::parse(R"({"type": "damageBonus", "amount": "1d4", "damageType": "FIRE", "attacks": "ALL"})"));
  // Both maps are made before the first is changed, so a map shared between calls would show 15 in
  // the second.
  Json first = choice("speedReduce").make(false);
  const Json second = choice("speedReduce").make(false);
  first["reduce"] = 15;
  EXPECT_EQ(second, Json::parse(R"({"type": "speed", "reduce": 5})"));
}

TEST(ConditionJson, TheSavedMapLeavesOutNullsAnEmptyEffectsListAndMarks) {
  EXPECT_EQ(savedCondition(Json::parse(R"({"description": "x", "levels": null, "effects": []})")),
            Json::parse(R"({"description": "x"})"));
  Json data = Json::parse(R"({"icon": "skull", "effects": [{"type": "speed", "halve": true}], "description": "x"})");
  // Copied before the mark is set, so it can stand as the expected result.
  const Json written = data;
  rules::markJson(data["effects"][0]);
  const Json saved = savedCondition(data);
  EXPECT_EQ(saved, written) << "entries in their order, the effect without its mark";
  // Comparing the text makes the order of keys count. They run icon, effects, description, the
  // reverse of alphabetical, so a sorted result would be noticed.
  EXPECT_EQ(saved.dump(), written.dump());
  // Saving must work on a copy: the mark is gone from the saved map but still has to be found in
  // the working one.
  EXPECT_NE(rules::jsonIdentity(data["effects"][0]), 0) << "the working data keeps its marks";
}

TEST(ConditionJson, GapsOfNameDescriptionLevelsAndEffects) {
  using Gaps = std::vector<ConditionGap>;
  EXPECT_EQ(conditionGaps("", newConditionData(), std::nullopt, {}),
            (Gaps{{ConditionStep::basics, "A name"}, {ConditionStep::basics, "A description"}}));
  // A name of blanks counts as missing, which together with the absent description makes the two
  // gaps.
  EXPECT_EQ(conditionGaps(" ", Json::object(), std::nullopt, {}).size(), 2U) << "absent counts as empty";
  EXPECT_TRUE(conditionGaps("Stuck", conditionWith("[]"), std::nullopt, {}).empty());
  EXPECT_TRUE(conditionGaps("Stuck", {{"description", 5}}, std::nullopt, {}).empty()) << "a number by its text";

  // The effect grows with each level but the map has no "levels" yet, which is a gap of the levels
  // step, not of the effects step. Setting "levels" below clears it without touching the effect.
  Json perLevel = conditionWith(R"([{"type": "speed", "reduce": 5, "perLevel": true}])");
  EXPECT_EQ(conditionGaps("Stuck", perLevel, std::nullopt, {}),
            (Gaps{{ConditionStep::levels, "An effect per level, but it doesn't build up"}}));
  perLevel["levels"] = 6;
  EXPECT_TRUE(conditionGaps("Stuck", perLevel, std::nullopt, {}).empty());

  // Each effect gap once, in the editor's order, however many effects share it.
  const Json faults = conditionWith(R"([
      {"type": "d20Bonus", "amount": "1D4"}, {"type": "damageBonus", "damageType": "FIRE"},
      {"type": "includes", "condition": ""}, {"type": "d20Penalty"}, {"type": "d20Penalty"},
      {"type": "failSaves", "abilities": []}, {"type": "failSaves"}, {"type": "reminder", "text": " "},
      {"type": "reminder"}, {"type": "includes"}, {"type": "d20Bonus", "amount": ""}, 7])");
  // Eleven faulty effects come down to five gaps, and the bare 7 adds none. The bonus line stands
  // for three of them: the "1D4", the damage bonus without an amount and the empty amount. It
  // comes fourth although a bad bonus is first in the list, since the order is that of the checks.
  EXPECT_EQ(conditionGapTexts(conditionGaps("Stuck", faults, std::nullopt, {})),
            (std::vector<std::string>{"A reminder's text", "The saving throws it fails", "A penalty's amount",
                                      "A bonus's amount: dice or a number, such as 1d4, -1d4 or +2",
                                      "The condition it includes"}));
  for (const ConditionGap& gap : conditionGaps("Stuck", faults, std::nullopt, {})) {
    EXPECT_EQ(gap.step, ConditionStep::effects);
  }
  const Json sound = conditionWith(R"([
      {"type": "d20Penalty", "amount": 0}, {"type": "d20Bonus", "amount": "1d4"},
      {"type": "damageBonus", "amount": "-1d4", "damageType": "FIRE"}, {"type": "reminder", "text": "Can't speak"},
      {"type": "failSaves", "abilities": ["STR"]}, {"type": "includes", "condition": "blinded"}])");
  EXPECT_TRUE(conditionGaps("Stuck", sound, std::nullopt, {}).empty()) << "an amount of 0 is an amount";
}

TEST(ConditionJson, AnEditedConditionThatIncludesItselfOrIsIncludedBack) {
  // One of these leads back to "blinded" and one leads elsewhere, so the test can tell a circle
  // from a plain include.
  const OtherConditions others = readOthers({
      {"deafened", R"({"effects": [{"type": "includes", "condition": "blinded"}]})"},
      {"stunned", R"({"effects": [{"type": "includes", "condition": "incapacitated"}]})"},
  });
  const Json data = conditionWith(R"([{"type": "includes", "condition": "blinded"},
                                      {"type": "includes", "condition": "deafened"},
                                      {"type": "includes", "condition": "stunned"},
                                      {"type": "includes", "condition": "deafened"}])");
  // With "blinded" as its own key, the first include is the condition itself and each "deafened"
  // leads back to it. "stunned" leads to "incapacitated" and gives no gap.
  EXPECT_EQ(conditionGapTexts(conditionGaps("Blinded", data, std::string("blinded"), others)),
            (std::vector<std::string>{"It includes itself", "deafened includes it back", "deafened includes it back"}))
      << "a key included twice is looked at twice";
  EXPECT_TRUE(conditionGaps("Blinded", data, std::nullopt, others).empty()) << "a new condition's key follows its name";
  // The same includes are fine under the key "stuck", as neither the list nor the other conditions
  // name it.
  EXPECT_TRUE(conditionGaps("Stuck", data, std::string("stuck"), others).empty());
}

}  // namespace
}  // namespace app::content_editors
