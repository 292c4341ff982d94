#pragma once
// The condition editor's operations on a condition's plain data map: a new condition's data, the ready-made
// effects "Add effect" offers, the kind label and sentence of one effect map, which kinds are only reminders,
// the cleaned copy that is saved, compared and shown as JSON, and what the condition still lacks, each gap
// with the step that fixes it. Plain functions; none keeps state.
//
//   base::Json data = newConditionData();
//   conditionEffects(data).push_back(choice.make(levelsOf(data).has_value()));
//   for (const ConditionGap& gap : conditionGaps(name, data, key, others)) ...
//
// Data edited as JSON or written by the service may hold any shape: a value of the wrong type reads as absent
// (a "levels" that is not a number too), an effect that does not read is an "Unknown effect", and nothing
// here throws on it.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "vtt_rules/condition_data.h"
#include "vtt_rules/condition_texts.h"
#include "vtt_rules/enum_words.h"

namespace app::content_editors {

// The condition editor's steps, in rail order; a step's name goes into view keys, its label into the rail.
enum class ConditionStep { basics, levels, effects, review };

inline constexpr rules::EnumWords<ConditionStep, 4> kConditionStepWords{{
    {ConditionStep::basics, "basics", "", "Basics"},
    {ConditionStep::levels, "levels", "", "Levels"},
    {ConditionStep::effects, "effects", "", "Effects"},
    {ConditionStep::review, "review", "", "Review"},
}};
static_assert(rules::inDeclarationOrder(kConditionStepWords));
constexpr const auto& wordsOf(ConditionStep) { return kConditionStepWords; }

// Something a condition still lacks, and the step that fixes it.
struct ConditionGap {
  ConditionStep step = ConditionStep::basics;
  std::string text;
  friend bool operator==(const ConditionGap&, const ConditionGap&) = default;
};

// One ready-made effect of "Add effect"; `id` keys its dialog row ("effect-<id>").
struct ConditionEffectChoice {
  std::string_view id;
  std::string_view group;
  std::string_view title;
  std::string_view blurb;
  // A new effect map, every call its own; `levels`: the condition builds up.
  base::Json (*make)(bool levels);
};

// The thirteen choices, grouped as the dialog lists them.
const std::vector<ConditionEffectChoice>& conditionEffectChoices();

// {"description": "", "effects": []}.
base::Json newConditionData();

// The highest level of a condition that builds up (a fractional number truncated); none when "levels" is
// absent or not a number.
std::optional<int> levelsOf(const base::Json& data);

// The live "effects" list of the data map, stored first as an empty list when "effects" is absent or holds
// no list (a shape only raw JSON can give, which the editor refuses), so callers may append to it.
base::Json& conditionEffects(base::Json& data);

// True exactly when the condition reader takes `value` as the amount of a d20 bonus: dice or a number such as
// "1d4", "-1d4", "+2" or "2d6+1d4-1" (spaces aside). Never for a value that is not text.
bool isDiceAmount(const base::Json& value);

// A kind the table only reminds of and the app does not apply: "reminder", "attacksAgainst" and
// "criticalWithin".
bool isReminder(const base::Json& effect);

// "Roll mode", "Speed", "Critical hits (a reminder)", …; "Unknown effect" for any other type.
std::string effectKindLabel(const base::Json& effect);

// The effect in words, other conditions named by `names`: "Speed halved", "A reminder (no text yet)",
// "Includes another condition (none picked yet)", or "Unknown effect" for a map the reader does not take.
std::string effectSentence(const base::Json& effect, const rules::ConditionNames& names = {});

// What is saved, compared for unsaved changes and shown as JSON: the data's entries in order without those
// that are null, without "effects" when it is an empty list, and without the editor's identity marks.
base::Json savedCondition(const base::Json& data);

// The scope's other conditions by key, as read.
using OtherConditions = std::map<std::string, rules::ConditionData, std::less<>>;

// What the condition lacks, in the editor's order: its name, its description, levels for a per-level effect,
// then the effects' own gaps, each at most once, and for an edited condition (`key` given) including itself
// and, per included key, "<key> includes it back". Only the first (the name) stops saving.
std::vector<ConditionGap> conditionGaps(std::string_view name, const base::Json& data,
                                        const std::optional<std::string>& key, const OtherConditions& others);

}  // namespace app::content_editors
