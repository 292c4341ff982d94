#include "vtt_rules/item_armor.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

ItemArmor ItemArmor::fromJson(const base::Json& object) {
  base::requireObject(object, "Armor");
  ItemArmor armor;
  armor._category = armorCategoryFromJson(base::readString(object, "category"));
  armor._base = readTruncatedInt(object, "base");
  armor._strength = base::readOptionalTruncatedInt(object, "strength");
  armor._stealthDisadvantage = readFlag(object, "stealthDisadvantage");
  return armor;
}

std::string armorClassLabel(ArmorCategory category, int armorBase) {
  const std::string base = std::to_string(armorBase);
  switch (category) {
    case ArmorCategory::light:
      return base + " + Dex";
    case ArmorCategory::medium:
      return base + " + Dex (max 2)";
    case ArmorCategory::heavy:
      return base;
    case ArmorCategory::shield:
      return "+" + base;
  }
  return base;
}

}  // namespace rules
