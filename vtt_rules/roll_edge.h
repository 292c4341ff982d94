#pragma once
// Advantage or disadvantage on d20 tests, stored as "ADVANTAGE" and "DISADVANTAGE".
#include <optional>
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class RollEdge { advantage, disadvantage };

inline constexpr EnumWords<RollEdge, 2> kRollEdgeWords{{
    {RollEdge::advantage, "advantage", "ADVANTAGE", "Advantage"},
    {RollEdge::disadvantage, "disadvantage", "DISADVANTAGE", "Disadvantage"},
}};
static_assert(inDeclarationOrder(kRollEdgeWords));
constexpr const auto& wordsOf(RollEdge) { return kRollEdgeWords; }

inline std::optional<RollEdge> tryParseRollEdge(std::string_view text) { return findWord<RollEdge>(text); }

// The mode a d20 roll is made in, chosen on the dice panel and on sheet rolls (conditions can force it);
// never stored.
enum class RollMode { normal, advantage, disadvantage };

}  // namespace rules
