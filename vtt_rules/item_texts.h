#pragma once
// The short lines the item editor writes about an item: what it is, its magic, the Armor Class a base
// gives, what a magic bonus adds, and a worked attack of a weapon for the review page. The lines read the
// data map as the editor holds it, so values of the wrong JSON type read as absent; nothing here throws.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/item_armor.h"
#include "vtt_rules/item_category.h"

namespace rules {

class ItemData;

// "Martial melee weapon · 1d8 Slashing", "Medium armor · AC 14 + Dex (max 2)", "Shield · +2 AC", or the
// type (first character as typed, the rest in lower case) or the category's label.
std::string itemKindLine(const base::Json& data);
// "Rare · +1 · attunement · 3 charges"; "No rarity yet" without a known rarity.
std::string magicLine(const base::Json& data);
// "AC 12 + Dexterity modifier", "AC 14 + Dexterity modifier (max 2)", "AC 16", "+2 to AC"; "?" for no base.
std::string armorSentence(ArmorCategory category, std::optional<int> base);
// "+1 to attack and damage rolls" for weapons and ammunition, "+1 to AC" otherwise.
std::string bonusSentence(int bonus, ItemCategory category);

struct SampleDamage {
  // "One-handed" or "Two-handed" for a versatile weapon.
  std::optional<std::string> label;
  // "1d8+4 slashing".
  std::string text;
  friend bool operator==(const SampleDamage&, const SampleDamage&) = default;
};

// A weapon's attack for a character proficient with it at level 1 with 16 in the ability it uses
// (modifier +3, proficiency +2).
struct SampleAttack {
  // Dexterity for a ranged weapon, else Strength.
  Ability ability = Ability::strength;
  std::vector<SampleDamage> damage;
  // "Finesse · Light · Ammunition (Arrow) · Mastery: Vex"; Versatile is shown by the damage lines.
  std::string properties;
  // "150/600 ft.", "Reach 10 ft.", "5 ft., thrown 20/60 ft.".
  std::string range;
  int attackBonus = 0;
  friend bool operator==(const SampleAttack&, const SampleAttack&) = default;
};

// None for an item without a weapon.
std::optional<SampleAttack> sampleAttack(const ItemData& item);

}  // namespace rules
