#pragma once
// Whether a spell passes a spell bonus's filter, and the facts of a spell the filter asks about.
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "vtt_rules/damage_type.h"
#include "vtt_rules/spell_data.h"
#include "vtt_rules/spell_filter.h"

namespace rules::detail {

// The spell rolls damage: a roll other than healing or temporary hit points, with dice.
bool spellDamages(const SpellData& spell);
// The damage types its damage roll names, scaling steps included.
std::set<DamageType> spellDamageTypes(const SpellData& spell);
// "Self …" and "Touch" are 0, "<n> feet" (or foot, ft) n, "<n> mile…" n × 5,280; anything else none.
std::optional<long long> rangeInFeet(std::string_view text);
// `listKey` is the class key the spell counts under; none matches only a filter without classes.
bool spellFits(const SpellFilter& filter, const SpellData& spell, const std::optional<std::string>& listKey);

}  // namespace rules::detail
