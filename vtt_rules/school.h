/*
 * Keeps the schools of magic and their stored and displayed words in one table, and reads stored
 * text back through it.
 */
#pragma once
// The schools of magic, stored as "ABJURATION" ... "TRANSMUTATION".
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class School { abjuration, conjuration, divination, enchantment, evocation, illusion, necromancy, transmutation };

// Adding or moving a school means changing this table and the enum together; the row count, 8, is
// part of the type.
inline constexpr EnumWords<School, 8> kSchoolWords{{
    {School::abjuration, "abjuration", "ABJURATION", "Abjuration"},
    {School::conjuration, "conjuration", "CONJURATION", "Conjuration"},
    {School::divination, "divination", "DIVINATION", "Divination"},
    {School::enchantment, "enchantment", "ENCHANTMENT", "Enchantment"},
    {School::evocation, "evocation", "EVOCATION", "Evocation"},
    {School::illusion, "illusion", "ILLUSION", "Illusion"},
    {School::necromancy, "necromancy", "NECROMANCY", "Necromancy"},
    {School::transmutation, "transmutation", "TRANSMUTATION", "Transmutation"},
}};
static_assert(inDeclarationOrder(kSchoolWords));
// The argument only selects the overload by its type; its value is ignored.
constexpr const auto& wordsOf(School) { return kSchoolWords; }

// Strict: anything but a stored word is a FormatError.
inline School schoolFromJson(std::string_view text) { return requireWord<School>(text, "school"); }

}  // namespace rules
