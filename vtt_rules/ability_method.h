#pragma once
// How a character's base ability scores are set: the standard array, point buy, or rolled or entered by
// hand. Also a character build's own choice of method.
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class AbilityMethod { standardArray, pointBuy, manual };

inline constexpr EnumWords<AbilityMethod, 3> kAbilityMethodWords{{
    {AbilityMethod::standardArray, "standardArray", "STANDARD_ARRAY", "Standard array"},
    {AbilityMethod::pointBuy, "pointBuy", "POINT_BUY", "Point buy"},
    {AbilityMethod::manual, "manual", "MANUAL", "Rolled or entered"},
}};
static_assert(inDeclarationOrder(kAbilityMethodWords));
constexpr const auto& wordsOf(AbilityMethod) { return kAbilityMethodWords; }

// Lenient: anything but a stored word (or none) is `manual`.
inline AbilityMethod abilityMethodFromJson(std::string_view text) {
  return findWord<AbilityMethod>(text).value_or(AbilityMethod::manual);
}

}  // namespace rules
