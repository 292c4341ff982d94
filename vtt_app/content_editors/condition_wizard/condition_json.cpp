/*
 * Turns a condition's loosely shaped map into what the editor shows, saves and still asks for.
 * Lookups mostly go through one helper that folds absent, null and non-object into a null pointer,
 * after which the callers test the type before reading. Whether an effect or a dice amount reads
 * is left to the rules' own `ConditionEffect::tryParse`, so the editor and the rules agree.
 * `conditionEffects` alone changes the map it is given; the others read it or build a new one.
 */
#include "vtt_app/content_editors/condition_wizard/condition_json.h"

#include <algorithm>

#include "base/ascii_space.h"
#include "base/json_read.h"
#include "vtt_rules/condition_effect.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {

using base::Json;

namespace {

// The member under `key` of an object; null when absent, null or the value is no object.
const Json* conditionMember(const Json& object, std::string_view key) {
  // The pointer returned leads into `object`, so it is good only until that value is changed or
  // destroyed.
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A text as it is, any other value as its JSON; absent is the empty text.
std::string conditionTextForm(const Json* value) {
  if (!value) return {};
  return value->is_string() ? value->get<std::string>() : value->dump();
}

// A missing type or one that is not text comes back empty, which matches no known kind, so callers
// need no check of their own.
std::string conditionEffectType(const Json& effect) {
  const Json* type = conditionMember(effect, "type");
  return type && type->is_string() ? type->get<std::string>() : std::string();
}

// Absent, null and spaces alone are blank. A value of another type is not, since its JSON has
// characters in it: 5 gives "5" and an empty list gives "[]".
bool conditionBlank(const Json* value) { return base::isAsciiBlank(conditionTextForm(value)); }

}  // namespace

const std::vector<ConditionEffectChoice>& conditionEffectChoices() {
  // Built on the first call and shared afterwards. The lambdas capture nothing, which lets them
  // convert to the plain function pointer `make`. Just the d20 penalty and the lowered speed look
  // at `levels`.
  static const std::vector<ConditionEffectChoice> choices{
      {"disadvantage", "Its rolls", "Disadvantage", "On attack rolls, ability checks, saving throws, or all d20 tests",
       [](bool) {
         return Json{{"type", "rollMode"}, {"mode", "DISADVANTAGE"}, {"rolls", {"ATTACK"}}};
       }},
      {"advantage", "Its rolls", "Advantage", "On attack rolls, ability checks, saving throws, or all d20 tests",
       [](bool) {
         return Json{{"type", "rollMode"}, {"mode", "ADVANTAGE"}, {"rolls", {"ATTACK"}}};
       }},
      {"failSaves", "Its rolls", "Fails saving throws", "Some saving throws fail without a roll, as Paralyzed",
       [](bool) {
         return Json{{"type", "failSaves"}, {"abilities", {"STR", "DEX"}}};
       }},
      {"d20Penalty", "Its rolls", "A penalty to d20 tests", "A number off its rolls, fixed or per level, as Exhaustion",
       [](bool levels) {
         // A condition that builds up starts with 2 for each level, any other with a flat 1. The
         // flag is left out without levels, because `conditionGaps` reports a per-level effect on
         // a condition that has none.
         return levels ? Json{{"type", "d20Penalty"}, {"amount", 2}, {"perLevel", true}}
                       : Json{{"type", "d20Penalty"}, {"amount", 1}};
       }},
      {"d20-bonus", "Its rolls", "Bonus to d20 rolls",
       "Dice or a number added to its attacks, checks or saves, as Bless (1d4); minus for a penalty, as Bane (-1d4)",
       [](bool) {
         return Json{{"type", "d20Bonus"}, {"amount", "1d4"}, {"rolls", {"ATTACK", "SAVE"}}};
       }},
      {"damage-bonus", "Its rolls", "Damage on hits", "Typed damage added to its hits, every attack or weapon attacks",
       [](bool) {
         return Json{{"type", "damageBonus"}, {"amount", "1d4"}, {"damageType", "FIRE"}, {"attacks", "ALL"}};
       }},
      {"speedZero", "Moving", "Speed becomes 0", "It can't move, as Grappled",
       [](bool) {
         // The three speed choices share the type "speed" and differ by their member: "set",
         // "reduce" or "halve". The type alone therefore doesn't tell which choice made an effect.
         return Json{{"type", "speed"}, {"set", 0}};
       }},
      {"speedReduce", "Moving", "Speed lowered", "By some feet, fixed or per level",
       [](bool levels) {
         return levels ? Json{{"type", "speed"}, {"reduce", 5}, {"perLevel", true}}
                       : Json{{"type", "speed"}, {"reduce", 5}};
       }},
      {"speedHalve", "Moving", "Speed halved", "Half its usual speed",
       [](bool) {
         return Json{{"type", "speed"}, {"halve", true}};
       }},
      {"attacksAgainst", "Against it", "Attacks against it",
       "Have Advantage or Disadvantage, maybe only from close by. A reminder: the app doesn't know who's attacking "
       "whom",
       [](bool) {
         return Json{{"type", "attacksAgainst"}, {"mode", "ADVANTAGE"}};
       }},
      {"criticalWithin", "Against it", "Hits from close by are critical",
       "Hits from within some feet are critical hits. A reminder",
       [](bool) {
         return Json{{"type", "criticalWithin"}, {"feet", 5}};
       }},
      {"reminder", "Other rules", "A reminder", "A rule as written, such as Can't take actions or reactions",
       [](bool) {
         // The empty text marks the reminder as unfinished: `effectSentence` says it has no text
         // yet and `conditionGaps` lists it until something is written.
         return Json{{"type", "reminder"}, {"text", ""}};
       }},
      {"includes", "Includes", "Another condition",
       "Comes with another of the campaign's conditions, as Paralyzed includes Incapacitated",
       [](bool) {
         // The empty key stands for none picked, and both `effectSentence` and `conditionGaps`
         // test for exactly that.
         return Json{{"type", "includes"}, {"condition", ""}};
       }},
  };
  return choices;
}

Json newConditionData() { return Json{{"description", ""}, {"effects", Json::array()}}; }

std::optional<int> levelsOf(const Json& data) {
  const Json* levels = conditionMember(data, "levels");
  // The presence of a number decides, not its size, so a "levels" of 1 already counts as building
  // up.
  if (!levels || !levels->is_number()) return std::nullopt;
  return base::asTruncatedInt(*levels, "\"levels\"");
}

Json& conditionEffects(Json& data) {
  // Indexing adds a null when the key is absent, so the one test below covers absent, null and a
  // value of the wrong type. Whatever stood there instead of a list is replaced.
  Json& effects = data["effects"];
  if (!effects.is_array()) effects = Json::array();
  return effects;
}

bool isDiceAmount(const Json& value) {
  if (!value.is_string()) return false;
  // Wraps the value in the smallest d20 bonus and asks the rules' reader, so no second dice
  // grammar has to be kept here. `conditionGaps` uses the same test for damage bonuses.
  const Json bonus{{"type", "d20Bonus"}, {"amount", value}};
  return rules::ConditionEffect::tryParse(bonus).has_value();
}

// Goes by the type alone, so an effect with other members missing or malformed is still a
// reminder.
bool isReminder(const Json& effect) {
  const std::string type = conditionEffectType(effect);
  return type == "reminder" || type == "attacksAgainst" || type == "criticalWithin";
}

// Looks at nothing but the type: a malformed "speed" effect is still labelled "Speed", though
// `effectSentence` may call it unknown.
std::string effectKindLabel(const Json& effect) {
  static const std::map<std::string, std::string, std::less<>> labels{
      {"rollMode", "Roll mode"},
      {"failSaves", "Fails saving throws"},
      {"d20Penalty", "Penalty to d20 tests"},
      {"speed", "Speed"},
      {"attacksAgainst", "Attacks against it (a reminder)"},
      {"criticalWithin", "Critical hits (a reminder)"},
      {"reminder", "Reminder"},
      {"includes", "Includes"},
      {"d20Bonus", "Bonus to d20 rolls"},
      {"damageBonus", "Damage on hits"},
  };
  const auto found = labels.find(conditionEffectType(effect));
  return found == labels.end() ? "Unknown effect" : found->second;
}

std::string effectSentence(const Json& effect, const rules::ConditionNames& names) {
  const std::string type = conditionEffectType(effect);
  // Unfinished reminders and includes are answered before the reader is asked, so a freshly added
  // one gets its own wording whatever the reader makes of it. A value that is present but not text
  // goes on to the reader.
  if (type == "reminder") {
    const Json* text = conditionMember(effect, "text");
    if (!text || (text->is_string() && base::isAsciiBlank(text->get_ref<const std::string&>()))) {
      return "A reminder (no text yet)";
    }
  }
  if (type == "includes") {
    const Json* condition = conditionMember(effect, "condition");
    if (!condition || (condition->is_string() && condition->get_ref<const std::string&>().empty())) {
      return "Includes another condition (none picked yet)";
    }
  }
  const std::optional<rules::ConditionEffect> read = rules::ConditionEffect::tryParse(effect);
  return read ? rules::describeConditionEffect(*read, names) : "Unknown effect";
}

Json savedCondition(const Json& data) {
  Json saved = Json::object();
  // Anything but an object saves as an empty object.
  if (!data.is_object()) return saved;
  for (const auto& [key, value] : data.items()) {
    if (value.is_null()) continue;
    // `conditionEffects` may have stored an empty list just by being called; dropping it keeps
    // that from looking like an edit. A new condition's data thus becomes {"description": ""}.
    if (key == "effects" && value.is_array() && value.empty()) continue;
    saved[key] = rules::withoutJsonMarks(value);
  }
  return saved;
}

// Works in two passes: the loop gathers one flag per kind of gap, then the gaps are listed in a
// fixed order. Three reminders without text therefore give one gap.
std::vector<ConditionGap> conditionGaps(std::string_view name, const Json& data, const std::optional<std::string>& key,
                                        const OtherConditions& others) {
  // Static, so that `effects` can refer to a list in both cases without copying the stored one.
  static const Json noEffects = Json::array();
  const Json* listed = conditionMember(data, "effects");
  const Json& effects = listed && listed->is_array() ? *listed : noEffects;
  std::vector<std::string> included;
  bool perLevel = false, reminderText = false, failedSaves = false, penaltyAmount = false, bonusAmount = false;
  for (const Json& effect : effects) {
    const std::string type = conditionEffectType(effect);
    const Json* flag = conditionMember(effect, "perLevel");
    perLevel = perLevel || (flag && flag->is_boolean() && flag->get<bool>());
    // An include with no condition adds an empty text here, which the search for an empty string
    // further down reports.
    if (type == "includes") included.push_back(conditionTextForm(conditionMember(effect, "condition")));
    if (type == "reminder") reminderText = reminderText || conditionBlank(conditionMember(effect, "text"));
    if (type == "failSaves") {
      const Json* abilities = conditionMember(effect, "abilities");
      // Absent, null or an empty list is a gap; a value of another type is not counted as one.
      failedSaves = failedSaves || !abilities || (abilities->is_array() && abilities->empty());
    }
    // A penalty's amount just has to be there, whereas a bonus's amount below must also read as
    // dice: the text "1d4" passes, the number 2 does not because it is not text.
    if (type == "d20Penalty") penaltyAmount = penaltyAmount || !conditionMember(effect, "amount");
    if (type == "d20Bonus" || type == "damageBonus") {
      const Json* amount = conditionMember(effect, "amount");
      bonusAmount = bonusAmount || !amount || !isDiceAmount(*amount);
    }
  }
  std::vector<ConditionGap> gaps;
  const auto gap = [&gaps](bool missing, ConditionStep step, std::string text) {
    if (missing) gaps.push_back({step, std::move(text)});
  };
  gap(base::isAsciiBlank(name), ConditionStep::basics, "A name");
  gap(conditionBlank(conditionMember(data, "description")), ConditionStep::basics, "A description");
  // Comes up when levels are taken away from a condition whose effect still has "perLevel" set to
  // true.
  gap(!levelsOf(data) && perLevel, ConditionStep::levels, "An effect per level, but it doesn't build up");
  gap(reminderText, ConditionStep::effects, "A reminder's text");
  gap(failedSaves, ConditionStep::effects, "The saving throws it fails");
  gap(penaltyAmount, ConditionStep::effects, "A penalty's amount");
  gap(bonusAmount, ConditionStep::effects, "A bonus's amount: dice or a number, such as 1d4, -1d4 or +2");
  gap(std::find(included.begin(), included.end(), std::string()) != included.end(), ConditionStep::effects,
      "The condition it includes");
  // The checks from here on compare with a settled key, which a new condition doesn't have.
  if (!key) return gaps;
  gap(std::find(included.begin(), included.end(), *key) != included.end(), ConditionStep::effects,
      "It includes itself");
  for (const std::string& other : included) {
    const auto found = others.find(other);
    // An included key that is not among the others has no effects to look through. An empty one is
    // already reported above.
    if (found == others.end()) continue;
    const auto& theirs = found->second.effects();
    // Looks at the included condition's own effects, one step deep. With key "soaked" including
    // "chilled", and "chilled" including "soaked", the gap reads "chilled includes it back".
    const bool back = std::any_of(theirs.begin(), theirs.end(), [&key](const rules::ConditionEffect& effect) {
      const auto* includes = effect.as<rules::ConditionIncludes>();
      return includes && includes->condition() == *key;
    });
    gap(back, ConditionStep::effects, other + " includes it back");
  }
  return gaps;
}

}  // namespace app::content_editors
