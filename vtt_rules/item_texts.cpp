/*
 * Turns an item into short display texts. itemKindLine and magicLine read the editor's raw JSON
 * map through the edited helpers, so a missing or wrongly typed value drops out of the line or
 * falls back to a default. sampleAttack works from a parsed ItemData instead, while armorSentence
 * and bonusSentence take plain values. Lines with several pieces are gathered as a list of parts
 * and joined at the end, which keeps separators out of the code that picks the parts.
 */
#include "vtt_rules/item_texts.h"

#include "base/ascii_space.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/rarity.h"
#include "vtt_rules/sheet/sheet_text.h"
#include "vtt_rules/weapon.h"

namespace rules {

using base::Json;

namespace {

// The type is tested before get, so a string such as "yes" reads as false instead of throwing.
bool itemFlag(const Json& map, std::string_view key) {
  const auto it = map.find(key);
  return it != map.end() && it->is_boolean() && it->get<bool>();
}

// Only the bytes A to Z change, so multi-byte UTF-8 characters pass through intact.
std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string joinedParts(const std::vector<std::string>& parts) {
  std::string line;
  for (const std::string& part : parts) line += (line.empty() ? "" : " · ") + part;
  return line;
}

std::vector<std::string> weaponLine(const Json& weapon) {
  std::vector<std::string> parts{std::string(itemFlag(weapon, "martial") ? "Martial" : "Simple") +
                                 (itemFlag(weapon, "ranged") ? " ranged" : " melee") + " weapon"};
  // Damage stored as a number, such as 4, reads as empty text, and the line then ends after the
  // weapon kind.
  const std::string damage = editedText(weapon, "damage");
  if (!damage.empty()) {
    const auto type = findWord<DamageType>(editedText(weapon, "damageType"));
    const std::string typeLabel = type ? std::string(label(*type)) : std::string();
    // An unknown type has an empty label, so trimming removes the joining space: "1d6" with type
    // "SHINY" gives "1d6". Damage of blanks only, without a known type, trims to nothing and is
    // left out.
    const std::string part(base::trimAsciiSpace(damage + " " + typeLabel));
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::vector<std::string> armorLine(const Json& armor) {
  const ArmorCategory category = armorCategoryFromJson(editedText(armor, "category"));
  const auto base = editedWholeNumber(armor, "base");
  // For a shield the base is a bonus added to Armor Class, so 2 reads "+2 AC" and not "AC 2".
  if (category == ArmorCategory::shield) {
    if (!base) return {"Shield"};
    return {"Shield", "+" + std::to_string(*base) + " AC"};
  }
  std::vector<std::string> parts{std::string(label(category)) + " armor"};
  if (base) parts.push_back("AC " + armorClassLabel(category, *base));
  return parts;
}

std::string attackDamage(const std::string& dice, DamageType type, int modifier) {
  return withModifier(dice, modifier) + " " + lowerAscii(std::string(label(type)));
}

}  // namespace

std::string itemKindLine(const Json& data) {
  // Stands in for an absent weapon or armor map, so the helpers still produce their default
  // wording, such as "Simple melee weapon".
  const Json empty = Json::object();
  const ItemCategory category = itemCategoryFromJson(editedText(data, "category"));
  if (category == ItemCategory::weapon) {
    const Json* weapon = editedObject(data, "weapon");
    return joinedParts(weaponLine(weapon ? *weapon : empty));
  }
  if (category == ItemCategory::armor || category == ItemCategory::shield) {
    const Json* armor = editedObject(data, "armor");
    return joinedParts(armorLine(armor ? *armor : empty));
  }
  const std::string type(base::trimAsciiSpace(editedText(data, "type")));
  if (type.empty()) return std::string(label(category));
  // The type is known to be non-empty here, so substr(1) is valid even for a single character,
  // where it gives an empty rest. " Wondrous Item " becomes "Wondrous item".
  return type.substr(0, 1) + lowerAscii(type.substr(1));
}

std::string magicLine(const Json& data) {
  std::vector<std::string> parts;
  const auto rarity = tryParseRarity(editedText(data, "rarity"));
  parts.emplace_back(rarity ? label(*rarity) : "No rarity yet");
  // An absent bonus counts as 0, and anything not above 0 adds no part.
  if (const int bonus = editedWholeNumber(data, "bonus").value_or(0); bonus > 0) parts.push_back("+" + std::to_string(bonus));
  if (editedObject(data, "attunement")) parts.emplace_back("attunement");
  const Json* charges = editedObject(data, "charges");
  // The condition tests whether a maximum is present, not whether it is nonzero. Without a charges
  // object the lookup is skipped, so the null pointer is not dereferenced.
  if (const auto max = charges ? editedWholeNumber(*charges, "max") : std::nullopt) {
    parts.push_back(*max == 1 ? std::string("1 charge") : std::to_string(*max) + " charges");
  }
  return joinedParts(parts);
}

std::string armorSentence(ArmorCategory category, std::optional<int> base) {
  const std::string value = base ? std::to_string(*base) : std::string("?");
  switch (category) {
    case ArmorCategory::light:
      return "AC " + value + " + Dexterity modifier";
    case ArmorCategory::medium:
      return "AC " + value + " + Dexterity modifier (max 2)";
    case ArmorCategory::heavy:
      return "AC " + value;
    case ArmorCategory::shield:
      return "+" + value + " to AC";
  }
  // Reached only by a value outside the four categories above, since each case returns.
  return "AC " + value;
}

std::string bonusSentence(int bonus, ItemCategory category) {
  const bool attacks = category == ItemCategory::weapon || category == ItemCategory::ammunition;
  return "+" + std::to_string(bonus) + (attacks ? " to attack and damage rolls" : " to AC");
}

std::optional<SampleAttack> sampleAttack(const ItemData& item) {
  if (!item.weapon()) return std::nullopt;
  const Weapon& weapon = *item.weapon();
  SampleAttack attack;
  attack.ability = weapon.ranged() ? Ability::dexterity : Ability::strength;
  // The 3 is the sample character's ability modifier: a +1 weapon adds 4 to each damage line.
  const int modifier = item.bonus() + 3;
  // Stays empty for a weapon without a versatile die, so its single damage line carries no label.
  std::optional<std::string> oneHanded;
  if (weapon.versatile()) oneHanded = "One-handed";
  attack.damage.push_back({oneHanded, attackDamage(weapon.damage(), weapon.damageType(), modifier)});
  if (weapon.versatile()) {
    attack.damage.push_back({"Two-handed", attackDamage(*weapon.versatile(), weapon.damageType(), modifier)});
  }

  std::vector<std::string> properties;
  for (const WeaponProperty property : weapon.properties()) {
    if (property == WeaponProperty::versatile) continue;
    std::string text(label(property));
    if (property == WeaponProperty::ammunition && weapon.ammunition()) text += " (" + *weapon.ammunition() + ")";
    properties.push_back(std::move(text));
  }
  if (weapon.mastery()) properties.push_back("Mastery: " + std::string(label(*weapon.mastery())));
  attack.properties = joinedParts(properties);

  const std::string reach = std::to_string(weapon.has(WeaponProperty::reach) ? 10 : 5) + " ft.";
  // The missing range is handled first because both later branches dereference it. A ranged weapon
  // without a range therefore also gets the reach wording.
  if (!weapon.range()) {
    attack.range = "Reach " + reach;
  } else if (weapon.ranged()) {
    attack.range = weapon.range()->label();
  } else {
    attack.range = reach + ", thrown " + weapon.range()->label();
  }
  // The 5 is ability modifier 3 plus proficiency 2, so a +1 weapon attacks at +6.
  attack.attackBonus = item.bonus() + 5;
  return attack;
}

}  // namespace rules
