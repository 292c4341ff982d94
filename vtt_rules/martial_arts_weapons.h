#pragma once
// What martial arts works with: Unarmed Strikes, or also Monk weapons (Simple Melee weapons, and Martial
// Melee weapons with the Light property).
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class MartialArtsWeapons { unarmed, monk };

inline constexpr EnumWords<MartialArtsWeapons, 2> kMartialArtsWeaponsWords{{
    {MartialArtsWeapons::unarmed, "unarmed", "UNARMED", "Unarmed Strikes"},
    {MartialArtsWeapons::monk, "monk", "MONK", "Unarmed Strikes and Monk weapons"},
}};
static_assert(inDeclarationOrder(kMartialArtsWeaponsWords));
constexpr const auto& wordsOf(MartialArtsWeapons) { return kMartialArtsWeaponsWords; }

// Lenient: anything but a stored word is `unarmed`.
inline MartialArtsWeapons martialArtsWeaponsFromJson(std::string_view text) {
  return findWord<MartialArtsWeapons>(text).value_or(MartialArtsWeapons::unarmed);
}

}  // namespace rules
