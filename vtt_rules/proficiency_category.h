#pragma once
// What a proficiency is in: skills, saving throws, armor, weapons, tools or languages.
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class ProficiencyCategory { skill, savingThrow, armor, weapon, tool, language };

inline constexpr EnumWords<ProficiencyCategory, 6> kProficiencyCategoryWords{{
    {ProficiencyCategory::skill, "skill", "SKILL", "Skill"},
    {ProficiencyCategory::savingThrow, "savingThrow", "SAVING_THROW", "Saving throw"},
    {ProficiencyCategory::armor, "armor", "ARMOR", "Armor"},
    {ProficiencyCategory::weapon, "weapon", "WEAPON", "Weapon"},
    {ProficiencyCategory::tool, "tool", "TOOL", "Tool"},
    {ProficiencyCategory::language, "language", "LANGUAGE", "Language"},
}};
static_assert(inDeclarationOrder(kProficiencyCategoryWords));
constexpr const auto& wordsOf(ProficiencyCategory) { return kProficiencyCategoryWords; }

// Strict: a FormatError "Unknown proficiency category: <text>".
inline ProficiencyCategory proficiencyCategoryFromJson(std::string_view text) {
  return requireWord<ProficiencyCategory>(text, "proficiency category");
}

}  // namespace rules
