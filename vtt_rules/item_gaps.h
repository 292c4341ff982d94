#pragma once
// What an item being written still lacks, step by step, and which of those gaps hold back saving; with the
// test of a weapon's damage text, the item editor's names for its steps and the standard items a weapon or
// armor can start from.
//
// The check never refuses data and never throws: values of the wrong JSON type read as absent, and numbers
// are cut toward zero.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vtt_rules/item_category.h"
#include "vtt_rules/rules_steps.h"

namespace rules {

class ContentEntry;
class ContentLibrary;
class ItemDraft;

struct ItemGap {
  ItemStep step = ItemStep::basics;
  // What is missing, for lists.
  std::string label;
  // Why saving is held back; none when the gap only warns.
  std::optional<std::string> blocking;
  friend bool operator==(const ItemGap&, const ItemGap&) = default;
};

// A weapon's damage: one or two digits without a leading zero, optionally followed by "d" and a die of 4,
// 6, 8, 10, 12 or 20 ("1", "12", "1d8", "10d20"); nothing else, no white space.
class DamagePattern {
 public:
  bool matches(std::string_view text) const;

 private:
  friend const DamagePattern& damagePattern();
  DamagePattern();
  std::vector<std::string_view> _dice;
};

// Made once, on first use.
const DamagePattern& damagePattern();

// The gaps of an item named `name`, in the editor's order.
std::vector<ItemGap> itemGaps(std::string_view name, const ItemDraft& draft);

// A step's label for an item: the gear step is "Weapon", "Armor" or "Shield" by the category; every other
// step, and the gear step of another category, keeps its own label.
std::string_view labelFor(ItemStep step, ItemCategory category);

// The standard mundane items of the category (no rarity and no type), in the library's name order.
std::vector<const ContentEntry*> srdBases(const ContentLibrary& library, ItemCategory category);

}  // namespace rules
