/*
 * Holds one item's JSON map in _data while it is edited, and parks blocks that stop applying in
 * _kept instead of dropping them. The switches for kind, weapon property, charges, attunement and
 * magic all work through two moves: keep takes a value out of a map, and restore puts it back and
 * forgets the kept copy. _magic is worked out once in the constructor and afterwards changes only
 * in setMagic, so edits written straight into _data do not flip it. saved cleans a copy, so
 * editing can go on after storing.
 */
#include "vtt_rules/item_draft.h"

#include <array>
#include <utility>

#include "base/ascii_space.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/edited_json.h"

namespace rules {

using base::Json;

namespace {

bool blankItemText(const Json& map, std::string_view key) {
  return base::isAsciiBlank(editedValueText(map, key));
}

// Accepts a null map, so that saved can pass the result of editedObject straight in when the block
// is absent.
void eraseBlank(Json* map, std::string_view key) {
  if (map && map->contains(key) && blankItemText(*map, key)) map->erase(std::string(key));
}

bool isArmorKind(ItemCategory category) { return category == ItemCategory::armor || category == ItemCategory::shield; }

// The magic blocks in the order the magic switch moves them.
constexpr std::array<std::string_view, 5> kMagicKeys{"rarity", "bonus", "attunement", "charges", "effects"};

}  // namespace

Json newWeapon() {
  Json weapon = Json::object();
  weapon["martial"] = false;
  weapon["ranged"] = false;
  weapon["damageType"] = "BLUDGEONING";
  weapon["properties"] = Json::array();
  return weapon;
}

Json newArmor(bool shield, bool unset) {
  Json armor = Json::object();
  armor["category"] = shield ? "SHIELD" : "LIGHT";
  if (shield && !unset) armor["base"] = 2;
  armor["stealthDisadvantage"] = false;
  return armor;
}

Json newItemData(ItemCategory category) {
  Json data = Json::object();
  data["category"] = jsonText(category);
  data["description"] = "";
  data["cost"] = "";
  data["weight"] = "";
  if (category == ItemCategory::weapon) data["weapon"] = newWeapon();
  if (isArmorKind(category)) data["armor"] = newArmor(category == ItemCategory::shield);
  return data;
}

// A rarity, attunement or charges key counts by its presence, even when its value is empty, while
// a bonus is cut to a whole number first: 0.5 reads as 0 and is not magic.
bool isMagicData(const Json& data) {
  if (!data.is_object()) return false;
  const Json* effects = editedList(data, "effects");
  return data.contains("rarity") || editedWholeNumber(data, "bonus").value_or(0) != 0 || data.contains("attunement") ||
         data.contains("charges") || (effects && !effects->empty());
}

bool hasMagicBonus(ItemCategory category) {
  return category == ItemCategory::weapon || category == ItemCategory::ammunition || isArmorKind(category);
}

ItemDraft::ItemDraft(const Json& data) : _data(data.is_object() ? data : Json::object()), _magic(isMagicData(data)) {
  const ItemCategory current = category();
  if (current == ItemCategory::weapon && !weapon()) _data["weapon"] = newWeapon();
  // `unset` leaves out the usual 2, so existing data that lacks a shield bonus is shown as lacking
  // one instead of being given a made-up value.
  if (isArmorKind(current) && !armor()) _data["armor"] = newArmor(current == ItemCategory::shield, true);
}

ItemCategory ItemDraft::category() const { return itemCategoryFromJson(editedText(_data, "category")); }

const Json* ItemDraft::weapon() const { return editedObject(_data, "weapon"); }

Json* ItemDraft::weapon() { return editedObject(_data, "weapon"); }

const Json* ItemDraft::armor() const { return editedObject(_data, "armor"); }

bool ItemDraft::attunes() const { return editedObject(_data, "attunement") != nullptr; }

std::set<WeaponProperty> ItemDraft::properties() const {
  std::set<WeaponProperty> found;
  const Json* object = weapon();
  const Json* names = object ? editedList(*object, "properties") : nullptr;
  if (!names) return found;
  for (const Json& name : *names) {
    // The type check has to come first, because get_ref throws on a value that is not a string.
    if (!name.is_string()) continue;
    if (const auto property = findWord<WeaponProperty>(name.get_ref<const std::string&>())) found.insert(*property);
  }
  return found;
}

// The reference points into _data, so do not hold it across setMagic(false), which moves the list
// away. A value that is not a list is replaced.
Json& ItemDraft::effects() {
  if (!editedList(_data, "effects")) _data["effects"] = Json::array();
  return _data["effects"];
}

// `map` is _data or an object inside it. A missing key leaves an earlier kept value alone; a
// present one replaces it.
void ItemDraft::keep(Json& map, std::string_view key, std::string_view keptKey) {
  const auto it = map.find(key);
  if (it == map.end()) return;
  _kept.insert_or_assign(std::string(keptKey), std::move(*it));
  map.erase(it);
}

// Overwrites whatever the map has under the key, but does nothing when no value was kept.
void ItemDraft::restore(Json& map, std::string_view key, std::string_view keptKey) {
  const auto it = _kept.find(keptKey);
  if (it == _kept.end()) return;
  map[std::string(key)] = std::move(it->second);
  _kept.erase(it);
}

// The old kind's blocks must leave before the new kind's come in, since armor and shield share the
// "armor" key in _data. Going from armor to shield files the object under "ARMOR" first, then
// looks for one under "SHIELD".
void ItemDraft::setCategory(ItemCategory next) {
  const ItemCategory old = category();
  if (next == old) return;
  _data["category"] = jsonText(next);
  if (old == ItemCategory::weapon) keep(_data, "weapon", "weapon");
  // Armor and a shield each keep their own object.
  if (isArmorKind(old)) keep(_data, "armor", jsonText(old));
  if (next == ItemCategory::weapon) {
    restore(_data, "weapon", "weapon");
    if (!weapon()) _data["weapon"] = newWeapon();
  }
  if (isArmorKind(next)) {
    restore(_data, "armor", jsonText(next));
    if (!armor()) _data["armor"] = newArmor(next == ItemCategory::shield);
  }
  // A kind that takes a bonus gets the kept one back only while the item is magic; otherwise it
  // waits in _kept for setMagic(true).
  if (!hasMagicBonus(next)) {
    keep(_data, "bonus", "bonus");
  } else if (_magic) {
    restore(_data, "bonus", "bonus");
  }
}

// Rewrites the whole list from the parsed set, so unknown names, values that are not strings and
// duplicates are dropped on the first change.
void ItemDraft::setProperty(WeaponProperty property, bool on) {
  Json* object = weapon();
  if (!object) return;
  std::set<WeaponProperty> set = properties();
  if (on) {
    set.insert(property);
  } else {
    set.erase(property);
  }
  Json names = Json::array();
  for (const WeaponProperty each : set) names.push_back(jsonText(each));  // the set is in the fixed order
  (*object)["properties"] = std::move(names);

  const auto follow = [&](bool needed, std::string_view key, std::string_view keptKey) {
    if (needed) {
      restore(*object, key, keptKey);
    } else {
      keep(*object, key, keptKey);
    }
  };
  follow(set.contains(WeaponProperty::versatile), "versatile", "weapon.versatile");
  // Two properties share the range, so it is set aside only when both are off.
  follow(set.contains(WeaponProperty::thrown) || set.contains(WeaponProperty::ammunition), "range", "weapon.range");
  follow(set.contains(WeaponProperty::ammunition), "ammunition", "weapon.ammunition");
}

void ItemDraft::setCharges(bool on) {
  if (!on) {
    keep(_data, "charges", "charges");
    return;
  }
  restore(_data, "charges", "charges");
  // Empty, so that the count still has to be given.
  if (!editedObject(_data, "charges")) _data["charges"] = Json::object();
}

void ItemDraft::setAttunes(bool on) {
  if (!on) {
    keep(_data, "attunement", "attunement");
    return;
  }
  restore(_data, "attunement", "attunement");
  if (!attunes()) {
    Json attunement = Json::object();
    attunement["required"] = true;
    _data["attunement"] = std::move(attunement);
  }
}

void ItemDraft::setMagic(bool on) {
  if (on == _magic) return;
  _magic = on;
  for (const std::string_view key : kMagicKeys) {
    if (!on) {
      // If setCategory has already set the bonus aside, keep finds no key here and the kept bonus
      // survives.
      keep(_data, key, key);
    } else if (key != "bonus" || hasMagicBonus(category())) {
      restore(_data, key, key);
    }
  }
}

void ItemDraft::startFrom(const ContentEntry& entry) {
  const Json& from = entry.data();
  for (const std::string_view key : {std::string_view("weapon"), std::string_view("armor")}) {
    const Json* block = editedObject(from, key);
    if (!block) continue;
    _data[std::string(key)] = *block;
    // What was set aside for the draft's own block no longer belongs to it.
    const std::string prefix = std::string(key) + ".";
    // A stale entry would do harm: with Versatile on, the next setProperty would restore an old
    // "2d6" over the standard item's "1d10". The dot in the prefix spares a whole object kept
    // under "weapon".
    for (auto it = _kept.lower_bound(prefix); it != _kept.end() && it->first.starts_with(prefix);) it = _kept.erase(it);
  }
  _data["type"] = entry.name();
  const std::string weight = editedText(from, "weight");
  if (blankItemText(_data, "weight") && !weight.empty()) _data["weight"] = weight;
}

Json ItemDraft::saved() const {
  Json out = _data;
  eraseBlank(&out, "type");
  eraseBlank(editedObject(out, "attunement"), "requirement");
  eraseBlank(editedObject(out, "charges"), "recharge");
  eraseBlank(editedObject(out, "weapon"), "ammunition");
  if (const Json* effects = editedList(out, "effects"); effects && effects->empty()) out.erase("effects");
  // An absent bonus gives an empty optional, which does not equal 0, so erase runs only for a
  // number that cuts to 0.
  if (editedWholeNumber(out, "bonus") == 0) out.erase("bonus");
  // The 0 goes into the copy alone, so itemGaps, which reads the draft, still reports the missing
  // base.
  if (Json* armorObject = editedObject(out, "armor"); armorObject && !armorObject->contains("base")) {
    (*armorObject)["base"] = 0;
  }
  return out;
}

}  // namespace rules
