#pragma once
// How a character's d20 test becomes dice: the mode the keys held at the click give, the mode left once the
// conditions and the sheet's edges have had their say, the expression, and the title with the conditions'
// penalty note. Also the breakdown of a result's terms for a toast. No rolling here: the service rolls.
//
//   const rules::RollMode mode = rollModeNow(settings.mode(), heldModifiers());
//   const std::string dice = d20Roll(bonus - roll.penalty(), roll, conditionedMode(mode, roll, false));
#include <QString>
#include <Qt>
#include <functional>
#include <optional>
#include <string>

#include "vtt_protocol/dice_roll.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/roll_edge.h"
#pragma pop_macro("slots")

namespace app {

// The modifier keys held now. Offscreen Qt reports none, so tests put their own source in place.
Qt::KeyboardModifiers heldModifiers();
// None puts the platform's source back.
void setHeldModifiersSource(std::function<Qt::KeyboardModifiers()> source);

// Shift gives advantage, else Alt disadvantage, else the stored mode.
rules::RollMode rollModeNow(rules::RollMode stored, Qt::KeyboardModifiers held);
// Advantage from the mode or any advantage source, disadvantage from the flag, the mode or any disadvantage
// source; both or neither cancel to normal.
rules::RollMode conditionedMode(rules::RollMode mode, const rules::ConditionRoll& roll, bool disadvantaged);
// The extra trimmed and appended: directly when it starts with a sign, else after "+"; nothing when empty.
std::string withExtra(std::string expression, std::string_view extra);
// "1d20", "2d20kh1" or "2d20kl1", the signed bonus (none for 0) and each condition bonus, canonical. Throws
// protocol::DiceNotationException for a bonus that is not dice notation.
std::string d20Roll(int bonus, const rules::ConditionRoll& roll, rules::RollMode mode);
// The title and " (<note>)" when the conditions change the roll, cut to 100 characters with "…".
std::string titleWithPenalty(const std::string& title, const rules::ConditionRoll& roll);
// " (14 + 3)" for two or more terms, empty for fewer.
QString rollBreakdown(const protocol::RollResult& result);

}  // namespace app
