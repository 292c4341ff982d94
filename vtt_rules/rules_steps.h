#pragma once
// The steps of the spell, item and feat editors, in rail order. A step's name ("basics", "review") goes
// into view keys and the gaps dialog; its label names it in the rail and in "Next: <label>".
//
//   for (const auto& word : wordsOf(SpellStep{})) rail.add(word.label);   // valueName(step), label(step)
#include "vtt_rules/enum_words.h"

namespace rules {

enum class SpellStep { basics, casting, effect, lists, review };

inline constexpr EnumWords<SpellStep, 5> kSpellStepWords{{
    {SpellStep::basics, "basics", "", "Basics"},
    {SpellStep::casting, "casting", "", "Casting"},
    {SpellStep::effect, "effect", "", "Effect"},
    {SpellStep::lists, "lists", "", "Lists"},
    {SpellStep::review, "review", "", "Review"},
}};
static_assert(inDeclarationOrder(kSpellStepWords));
constexpr const auto& wordsOf(SpellStep) { return kSpellStepWords; }

// The gear step's label here is the general one; the item editor names it by the item's category.
enum class ItemStep { kind, basics, gear, magic, review };

inline constexpr EnumWords<ItemStep, 5> kItemStepWords{{
    {ItemStep::kind, "kind", "", "Kind"},
    {ItemStep::basics, "basics", "", "Basics"},
    {ItemStep::gear, "gear", "", "Weapon or armor"},
    {ItemStep::magic, "magic", "", "Magic"},
    {ItemStep::review, "review", "", "Review"},
}};
static_assert(inDeclarationOrder(kItemStepWords));
constexpr const auto& wordsOf(ItemStep) { return kItemStepWords; }

enum class FeatStep { basics, requirements, benefits, review };

inline constexpr EnumWords<FeatStep, 4> kFeatStepWords{{
    {FeatStep::basics, "basics", "", "Basics"},
    {FeatStep::requirements, "requirements", "", "Requirements"},
    {FeatStep::benefits, "benefits", "", "Benefits"},
    {FeatStep::review, "review", "", "Review"},
}};
static_assert(inDeclarationOrder(kFeatStepWords));
constexpr const auto& wordsOf(FeatStep) { return kFeatStepWords; }

}  // namespace rules
