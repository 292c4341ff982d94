#pragma once
// An item's data map while the item editor has it open. The draft owns a copy of the map and the editor's
// pages write into it directly; changing the kind, a weapon property or a magic switch moves the blocks
// that no longer apply into `kept`, so they come back when their kind, property or switch does, for as long
// as the editor stays open. `kept` never reaches the stored data, which is `saved()`.
//
//   ItemDraft draft(entry.data());
//   draft.setCategory(ItemCategory::potion);   // the weapon object is set aside
//   draft.setCategory(ItemCategory::weapon);   // and back, as it was typed
//   repository.update(draft.saved());
//
// Data edited as JSON may hold any shape: values of the wrong type read as absent (numbers cut toward
// zero), nothing here throws, and keys the editor does not write are carried through unchanged.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/json.h"
#include "vtt_rules/item_category.h"
#include "vtt_rules/weapon.h"

namespace rules {

class ContentEntry;

// The map of a new item: the category, empty description, cost and weight, and a new weapon or armor
// object for those kinds.
base::Json newItemData(ItemCategory category);
// {"martial": false, "ranged": false, "damageType": "BLUDGEONING", "properties": []}.
base::Json newWeapon();
// Light armor, or a shield with the bonus 2 unless `unset`.
base::Json newArmor(bool shield, bool unset = false);
// Whether the map holds any magic: a rarity, a bonus other than 0, attunement, charges or modifiers.
bool isMagicData(const base::Json& data);
// Weapons, ammunition, armor and shields carry a magic bonus.
bool hasMagicBonus(ItemCategory category);

class ItemDraft {
 public:
  // A copy of `data`; a weapon, armor or shield without its object gets a new one (a shield without a
  // bonus, so that it still asks for one).
  explicit ItemDraft(const base::Json& data);

  base::Json& data() { return _data; }
  const base::Json& data() const { return _data; }
  bool magic() const { return _magic; }
  // The blocks set aside, by "weapon", "ARMOR", "SHIELD", "bonus", "rarity", "effects", "attunement",
  // "charges", "weapon.versatile", "weapon.range" and "weapon.ammunition".
  const std::map<std::string, base::Json, std::less<>>& kept() const { return _kept; }

  // Gear for an absent or unknown category.
  ItemCategory category() const;
  // The "weapon" and "armor" objects; null when absent or no object.
  const base::Json* weapon() const;
  base::Json* weapon();
  const base::Json* armor() const;
  bool attunes() const;
  // The properties named in the weapon's list; names that match none are skipped.
  std::set<WeaponProperty> properties() const;
  // The "effects" list, made empty first when there is none, for the modifier editor to edit in place.
  base::Json& effects();

  void setCategory(ItemCategory category);
  void setProperty(WeaponProperty property, bool on);
  void setCharges(bool on);
  void setAttunes(bool on);
  void setMagic(bool on);
  // Takes the weapon and armor objects, the name as the type and, into a blank weight, the weight of a
  // standard item.
  void startFrom(const ContentEntry& entry);

  // The data cleaned for storing: blank type, requirement, recharge and ammunition removed, an empty
  // effects list and a bonus of 0 removed, an armor base of 0 written when absent. The draft is unchanged.
  base::Json saved() const;

 private:
  void keep(base::Json& map, std::string_view key, std::string_view keptKey);
  void restore(base::Json& map, std::string_view key, std::string_view keptKey);

  base::Json _data;
  bool _magic = false;
  std::map<std::string, base::Json, std::less<>> _kept;
};

}  // namespace rules
