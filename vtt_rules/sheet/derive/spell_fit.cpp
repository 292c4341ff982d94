#include "vtt_rules/sheet/derive/spell_fit.h"

#include "vtt_rules/sheet/sheet_spell.h"

namespace rules::detail {

// The sheet spells' own tests of a spell filter, under the names the walk uses.
bool spellDamages(const SpellData& spell) { return damages(spell); }

std::set<DamageType> spellDamageTypes(const SpellData& spell) { return damageTypes(spell); }

std::optional<long long> rangeInFeet(std::string_view text) {
  const auto feet = rules::rangeInFeet(text);
  return feet ? std::optional<long long>(*feet) : std::nullopt;
}

bool spellFits(const SpellFilter& filter, const SpellData& spell, const std::optional<std::string>& listKey) {
  return fits(filter, spell, listKey);
}

}  // namespace rules::detail
