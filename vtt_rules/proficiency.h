#pragma once
// The proficiency level of a saving throw or a skill, stored as "NONE", "PROFICIENT" or "EXPERTISE".
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class Proficiency { none, proficient, expertise };

inline constexpr EnumWords<Proficiency, 3> kProficiencyWords{{
    {Proficiency::none, "none", "NONE", "None"},
    {Proficiency::proficient, "proficient", "PROFICIENT", "Proficient"},
    {Proficiency::expertise, "expertise", "EXPERTISE", "Expertise"},
}};
static_assert(inDeclarationOrder(kProficiencyWords));
constexpr const auto& wordsOf(Proficiency) { return kProficiencyWords; }

// Strict: a FormatError "Unknown proficiency: <text>".
inline Proficiency proficiencyFromJson(std::string_view text) { return requireWord<Proficiency>(text, "proficiency"); }

}  // namespace rules
