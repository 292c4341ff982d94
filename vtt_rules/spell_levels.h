#pragma once
// The spell levels a spell bonus is limited to: cantrips, or spells of level 1 or higher.
#include <optional>
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class SpellLevels { cantrips, slotted };

inline constexpr EnumWords<SpellLevels, 2> kSpellLevelsWords{{
    {SpellLevels::cantrips, "cantrips", "CANTRIPS", "cantrips"},
    {SpellLevels::slotted, "slotted", "SLOTTED", "spells of level 1 or higher"},
}};
static_assert(inDeclarationOrder(kSpellLevelsWords));
constexpr const auto& wordsOf(SpellLevels) { return kSpellLevelsWords; }

inline std::optional<SpellLevels> tryParseSpellLevels(std::string_view text) { return findWord<SpellLevels>(text); }

}  // namespace rules
