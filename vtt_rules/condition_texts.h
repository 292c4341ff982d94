#pragma once
// The words in which condition effects are shown: one sentence per effect (the condition editor), the
// reminders of rules the app does not enforce, the notes under d20 rolls and a one-line summary of a
// condition's effect on rolls. Minus signs are "−" (U+2212).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/condition_effect.h"
#include "vtt_rules/condition_effects.h"

namespace rules {

// Display names by condition key, for "Includes <name>"; a key without one is shown as words
// ("heat-stroke" as "Heat stroke").
using ConditionNames = std::map<std::string, std::string, std::less<>>;

// "Advantage on Strength and Dexterity ability checks and saving throws", "Speed becomes 0".
std::string describeConditionEffect(const ConditionEffect& effect, const ConditionNames& conditionNames = {});

// The text of an effect the app only reminds of (attacks against, critical hits, a written rule); none for
// the others.
std::optional<std::string> reminderText(const ConditionEffect& effect);

// "Disadv. attacks; −6 d20": the effects of one condition on rolls, joined with "; ".
std::string conditionRollSummary(const AppliedCondition& applied);

// The notes under d20 rolls of the applied conditions, in order, each once ("Disadvantage on attack rolls:
// Poisoned", "−6 to d20 tests: Exhaustion 3").
std::vector<std::string> conditionRollNotes(const std::vector<AppliedCondition>& applied);

}  // namespace rules
