#pragma once
// Special senses, stored as "DARKVISION" ... "TRUESIGHT".
#include <optional>
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class SenseKind { darkvision, blindsight, tremorsense, truesight };

inline constexpr EnumWords<SenseKind, 4> kSenseKindWords{{
    {SenseKind::darkvision, "darkvision", "DARKVISION", "Darkvision"},
    {SenseKind::blindsight, "blindsight", "BLINDSIGHT", "Blindsight"},
    {SenseKind::tremorsense, "tremorsense", "TREMORSENSE", "Tremorsense"},
    {SenseKind::truesight, "truesight", "TRUESIGHT", "Truesight"},
}};
static_assert(inDeclarationOrder(kSenseKindWords));
constexpr const auto& wordsOf(SenseKind) { return kSenseKindWords; }

// Strict: anything but a stored word is a FormatError.
inline SenseKind senseKindFromJson(std::string_view text) { return requireWord<SenseKind>(text, "sense"); }
// Tolerant: none for anything but a stored word (the keys of a monster's senses).
inline std::optional<SenseKind> tryParseSenseKind(std::string_view text) { return findWord<SenseKind>(text); }

}  // namespace rules
