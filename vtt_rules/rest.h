#pragma once
// The two rests, stored as "SHORT_REST" and "LONG_REST".
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class Rest { shortRest, longRest };

inline constexpr EnumWords<Rest, 2> kRestWords{{
    {Rest::shortRest, "shortRest", "SHORT_REST", "Short rest"},
    {Rest::longRest, "longRest", "LONG_REST", "Long rest"},
}};
static_assert(inDeclarationOrder(kRestWords));
constexpr const auto& wordsOf(Rest) { return kRestWords; }

// Lenient: exactly "SHORT_REST" is a short rest; any other text, or none, a long rest.
constexpr Rest restFromJson(std::string_view text) { return text == "SHORT_REST" ? Rest::shortRest : Rest::longRest; }

}  // namespace rules
