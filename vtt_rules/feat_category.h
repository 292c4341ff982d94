#pragma once
// The categories of feats, stored as "ORIGIN", "GENERAL", "FIGHTING_STYLE" and "EPIC_BOON".
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class FeatCategory { origin, general, fightingStyle, epicBoon };

inline constexpr EnumWords<FeatCategory, 4> kFeatCategoryWords{{
    {FeatCategory::origin, "origin", "ORIGIN", "Origin"},
    {FeatCategory::general, "general", "GENERAL", "General"},
    {FeatCategory::fightingStyle, "fightingStyle", "FIGHTING_STYLE", "Fighting style"},
    {FeatCategory::epicBoon, "epicBoon", "EPIC_BOON", "Epic boon"},
}};
static_assert(inDeclarationOrder(kFeatCategoryWords));
constexpr const auto& wordsOf(FeatCategory) { return kFeatCategoryWords; }

// Strict: a FormatError "Unknown feat category: <text>".
inline FeatCategory featCategoryFromJson(std::string_view text) {
  return requireWord<FeatCategory>(text, "feat category");
}

}  // namespace rules
