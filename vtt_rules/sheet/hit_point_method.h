#pragma once
// How a character's hit points grow with level: the die's fixed value, or the rolls stored per class level.
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class HitPointMethod { fixed, rolled };

inline constexpr EnumWords<HitPointMethod, 2> kHitPointMethodWords{{
    {HitPointMethod::fixed, "fixed", "FIXED", ""},
    {HitPointMethod::rolled, "rolled", "ROLLED", ""},
}};
static_assert(inDeclarationOrder(kHitPointMethodWords));
constexpr const auto& wordsOf(HitPointMethod) { return kHitPointMethodWords; }

// Lenient: exactly "ROLLED" is rolled; any other text fixed.
constexpr HitPointMethod hitPointMethodFromJson(std::string_view text) {
  return text == "ROLLED" ? HitPointMethod::rolled : HitPointMethod::fixed;
}

}  // namespace rules
