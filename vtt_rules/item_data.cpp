#include "vtt_rules/item_data.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

Attunement Attunement::fromJson(const Json& object) {
  base::requireObject(object, "Attunement");
  Attunement attunement;
  attunement._required = readFlag(object, "required");
  attunement._requirement = base::readOptionalString(object, "requirement");
  return attunement;
}

std::string Attunement::label() const {
  return _requirement ? "Requires attunement " + *_requirement : std::string("Requires attunement");
}

Charges Charges::fromJson(const Json& object) {
  base::requireObject(object, "Charges");
  Charges charges;
  charges._max = readTruncatedInt(object, "max", 1);
  charges._recharge = base::readOptionalString(object, "recharge");
  return charges;
}

ItemData ItemData::fromJson(const Json& data) {
  base::requireObject(data, "Item data");
  ItemData item;
  item._category = itemCategoryFromJson(base::readString(data, "category"));
  item._type = base::readOptionalString(data, "type");
  item._description = readText(data, "description");
  item._cost = readText(data, "cost");
  item._weight = readText(data, "weight");
  item._weapon = readOptionalRecord(data, "weapon", Weapon::fromJson);
  item._armor = readOptionalRecord(data, "armor", ItemArmor::fromJson);
  item._bonus = readTruncatedInt(data, "bonus");
  if (const auto rarity = base::readOptionalString(data, "rarity")) item._rarity = tryParseRarity(*rarity);
  item._attunement = readOptionalRecord(data, "attunement", Attunement::fromJson);
  item._charges = readOptionalRecord(data, "charges", Charges::fromJson);
  item._effects = base::Shared(base::readList(data, "effects", [](const Json& element, std::string_view what) {
    return Effect::fromJson(base::requireObject(element, what));
  }));
  if (const auto light = data.find("light"); light != data.end()) item._light = ContentLight::tryParse(*light);
  return item;
}

std::string ItemData::summary() const {
  std::string line;
  if (_type) {
    line = *_type;
  } else if (_category == ItemCategory::weapon && _weapon) {
    line = _weapon->kind() + " weapon";
  } else if ((_category == ItemCategory::armor || _category == ItemCategory::shield) && _armor) {
    line = _armor->category() == ArmorCategory::shield ? "Shield" : std::string(label(_armor->category())) + " armor";
  } else {
    // Also a weapon, armor or shield item without its statistics, which the editors always write.
    line = label(_category);
  }

  std::string extras;
  if (_bonus > 0) extras = "+" + std::to_string(_bonus);
  if (_rarity) {
    std::string rarity(label(*_rarity));
    for (char& c : rarity) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    extras += (extras.empty() ? "" : " ") + rarity;
  }
  if (!extras.empty()) line += ", " + extras;
  if (_attunement && _attunement->required()) line += " (requires attunement)";
  return line;
}

std::optional<std::string> itemArmorProblem(ItemCategory category, std::optional<ArmorCategory> armorCategory) {
  const bool armorItem = category == ItemCategory::armor || category == ItemCategory::shield;
  if (armorCategory.has_value() != armorItem) return "Armor and shields, and only they, have armor data.";
  if (armorCategory && (*armorCategory == ArmorCategory::shield) != (category == ItemCategory::shield)) {
    return "A shield is a Shield item, and a Shield item's armor is a shield.";
  }
  return std::nullopt;
}

}  // namespace rules
