#pragma once
// The categories of items, with their plural labels and the groups the item editor shows them in.
#include <array>
#include <string_view>

#include "vtt_rules/enum_words.h"

namespace rules {

enum class ItemKindGroup { arms, magic, everyday };

inline constexpr EnumWords<ItemKindGroup, 3> kItemKindGroupWords{{
    {ItemKindGroup::arms, "arms", "", "Arms and armor"},
    {ItemKindGroup::magic, "magic", "", "Magic and wonders"},
    {ItemKindGroup::everyday, "everyday", "", "Everyday"},
}};
static_assert(inDeclarationOrder(kItemKindGroupWords));
constexpr const auto& wordsOf(ItemKindGroup) { return kItemKindGroupWords; }

enum class ItemCategory {
  weapon,
  ammunition,
  armor,
  shield,
  ring,
  wand,
  wondrous,
  potion,
  scroll,
  consumable,
  gear,
  tool
};

inline constexpr EnumWords<ItemCategory, 12> kItemCategoryWords{{
    {ItemCategory::weapon, "weapon", "WEAPON", "Weapon"},
    {ItemCategory::ammunition, "ammunition", "AMMUNITION", "Ammunition"},
    {ItemCategory::armor, "armor", "ARMOR", "Armor"},
    {ItemCategory::shield, "shield", "SHIELD", "Shield"},
    {ItemCategory::ring, "ring", "RING", "Ring"},
    {ItemCategory::wand, "wand", "WAND", "Wand, rod or staff"},
    {ItemCategory::wondrous, "wondrous", "WONDROUS", "Wondrous item"},
    {ItemCategory::potion, "potion", "POTION", "Potion"},
    {ItemCategory::scroll, "scroll", "SCROLL", "Scroll"},
    {ItemCategory::consumable, "consumable", "CONSUMABLE", "Consumable"},
    {ItemCategory::gear, "gear", "GEAR", "Gear"},
    {ItemCategory::tool, "tool", "TOOL", "Tool"},
}};
static_assert(inDeclarationOrder(kItemCategoryWords));
constexpr const auto& wordsOf(ItemCategory) { return kItemCategoryWords; }

constexpr std::string_view pluralLabel(ItemCategory category) {
  constexpr std::array<std::string_view, 12> plurals{"Weapons", "Ammunition",           "Armor",          "Shields",
                                                     "Rings",   "Wands, rods & staffs", "Wondrous items", "Potions",
                                                     "Scrolls", "Consumables",          "Gear",           "Tools"};
  return plurals[static_cast<std::size_t>(category)];
}

constexpr ItemKindGroup group(ItemCategory category) {
  using enum ItemKindGroup;
  constexpr std::array<ItemKindGroup, 12> groups{arms,  arms,  arms,  arms,     magic,    magic,
                                                 magic, magic, magic, everyday, everyday, everyday};
  return groups[static_cast<std::size_t>(category)];
}

// Lenient: anything but a stored word is gear ("wondrous" included).
inline ItemCategory itemCategoryFromJson(std::string_view text) {
  return findWord<ItemCategory>(text).value_or(ItemCategory::gear);
}

}  // namespace rules
