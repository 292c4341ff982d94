#pragma once
// Creature sizes, stored as "TINY" ... "GARGANTUAN".
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class Size { tiny, small, medium, large, huge, gargantuan };

inline constexpr EnumWords<Size, 6> kSizeWords{{
    {Size::tiny, "tiny", "TINY", "Tiny"},
    {Size::small, "small", "SMALL", "Small"},
    {Size::medium, "medium", "MEDIUM", "Medium"},
    {Size::large, "large", "LARGE", "Large"},
    {Size::huge, "huge", "HUGE", "Huge"},
    {Size::gargantuan, "gargantuan", "GARGANTUAN", "Gargantuan"},
}};
static_assert(inDeclarationOrder(kSizeWords));
constexpr const auto& wordsOf(Size) { return kSizeWords; }

// Strict: anything but a stored word is a FormatError.
inline Size sizeFromJson(std::string_view text) { return requireWord<Size>(text, "size"); }

}  // namespace rules
