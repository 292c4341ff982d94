#pragma once
// The kinds of d20 test that a condition or a roll edge names; the labels are written for use inside sentences.
#include <optional>
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class ConditionRolls { attack, check, save, d20 };

inline constexpr EnumWords<ConditionRolls, 4> kConditionRollsWords{{
    {ConditionRolls::attack, "attack", "ATTACK", "attack rolls"},
    {ConditionRolls::check, "check", "CHECK", "ability checks"},
    {ConditionRolls::save, "save", "SAVE", "saving throws"},
    {ConditionRolls::d20, "d20", "D20", "d20 tests"},
}};
static_assert(inDeclarationOrder(kConditionRollsWords));
constexpr const auto& wordsOf(ConditionRolls) { return kConditionRollsWords; }

// Tolerant: none for anything but a stored word; lists of these skip what matches nothing.
inline std::optional<ConditionRolls> tryParseConditionRolls(std::string_view text) {
  return findWord<ConditionRolls>(text);
}

}  // namespace rules
