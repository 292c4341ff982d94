#pragma once
// Kinds of movement, stored as "WALK" ... "BURROW".
#include <optional>
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class Movement { walk, fly, swim, climb, burrow };

inline constexpr EnumWords<Movement, 5> kMovementWords{{
    {Movement::walk, "walk", "WALK", "Walk"},
    {Movement::fly, "fly", "FLY", "Fly"},
    {Movement::swim, "swim", "SWIM", "Swim"},
    {Movement::climb, "climb", "CLIMB", "Climb"},
    {Movement::burrow, "burrow", "BURROW", "Burrow"},
}};
static_assert(inDeclarationOrder(kMovementWords));
constexpr const auto& wordsOf(Movement) { return kMovementWords; }

// Strict: anything but a stored word is a FormatError.
inline Movement movementFromJson(std::string_view text) { return requireWord<Movement>(text, "movement"); }
// Tolerant: none for anything but a stored word (the keys of a monster's speeds).
inline std::optional<Movement> tryParseMovement(std::string_view text) { return findWord<Movement>(text); }

}  // namespace rules
