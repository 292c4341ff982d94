#pragma once
// The nine kinds of content entry, in the order the content dispatch follows, with their stored words and
// singular and plural labels.
#include <array>
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class ContentKind { characterClass, subclass, species, background, feat, spell, item, condition, monster };

inline constexpr EnumWords<ContentKind, 9> kContentKindWords{{
    {ContentKind::characterClass, "characterClass", "CLASS", "Class"},
    {ContentKind::subclass, "subclass", "SUBCLASS", "Subclass"},
    {ContentKind::species, "species", "SPECIES", "Species"},
    {ContentKind::background, "background", "BACKGROUND", "Background"},
    {ContentKind::feat, "feat", "FEAT", "Feat"},
    {ContentKind::spell, "spell", "SPELL", "Spell"},
    {ContentKind::item, "item", "ITEM", "Item"},
    {ContentKind::condition, "condition", "CONDITION", "Condition"},
    {ContentKind::monster, "monster", "MONSTER", "Monster"},
}};
static_assert(inDeclarationOrder(kContentKindWords));
constexpr const auto& wordsOf(ContentKind) { return kContentKindWords; }

constexpr std::string_view pluralLabel(ContentKind kind) {
  constexpr std::array<std::string_view, 9> plurals{"Classes", "Subclasses", "Species",    "Backgrounds", "Feats",
                                                    "Spells",  "Items",      "Conditions", "Monsters"};
  return plurals[static_cast<std::size_t>(kind)];
}

// Strict: a FormatError "Unknown content kind: <text>" ("class" is not "CLASS").
inline ContentKind contentKindFromJson(std::string_view text) { return requireWord<ContentKind>(text, "content kind"); }

}  // namespace rules
