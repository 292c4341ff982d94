#pragma once
// How rare a magic item is, stored as "COMMON" ... "ARTIFACT" ("VERY_RARE").
#include <optional>
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class Rarity { common, uncommon, rare, veryRare, legendary, artifact };

inline constexpr EnumWords<Rarity, 6> kRarityWords{{
    {Rarity::common, "common", "COMMON", "Common"},
    {Rarity::uncommon, "uncommon", "UNCOMMON", "Uncommon"},
    {Rarity::rare, "rare", "RARE", "Rare"},
    {Rarity::veryRare, "veryRare", "VERY_RARE", "Very rare"},
    {Rarity::legendary, "legendary", "LEGENDARY", "Legendary"},
    {Rarity::artifact, "artifact", "ARTIFACT", "Artifact"},
}};
static_assert(inDeclarationOrder(kRarityWords));
constexpr const auto& wordsOf(Rarity) { return kRarityWords; }

// Tolerant: none for anything but a stored word ("VERY RARE" included).
inline std::optional<Rarity> tryParseRarity(std::string_view text) { return findWord<Rarity>(text); }

}  // namespace rules
