#pragma once
// Which attacks a weapon bonus applies to; the labels are written for use inside sentences. Matching an
// attack against a filter belongs to the attacks.
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class WeaponFilter { any, melee, ranged, finesseOrRanged, weapons };

inline constexpr EnumWords<WeaponFilter, 5> kWeaponFilterWords{{
    {WeaponFilter::any, "any", "ANY", "any attack"},
    {WeaponFilter::melee, "melee", "MELEE", "melee attacks"},
    {WeaponFilter::ranged, "ranged", "RANGED", "ranged attacks"},
    {WeaponFilter::finesseOrRanged, "finesseOrRanged", "FINESSE_OR_RANGED", "Finesse or Ranged weapons"},
    {WeaponFilter::weapons, "weapons", "WEAPONS", "weapon attacks"},
}};
static_assert(inDeclarationOrder(kWeaponFilterWords));
constexpr const auto& wordsOf(WeaponFilter) { return kWeaponFilterWords; }

// Lenient: anything but a stored word is `any`.
inline WeaponFilter weaponFilterFromJson(std::string_view text) {
  return findWord<WeaponFilter>(text).value_or(WeaponFilter::any);
}

}  // namespace rules
