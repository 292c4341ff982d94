#pragma once
// The armor data of an armor or shield item: its category, base armor class (a shield's bonus), the
// Strength it needs and whether it hinders stealth.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "vtt_rules/enum_words.h"

namespace rules {

enum class ArmorCategory { light, medium, heavy, shield };

inline constexpr EnumWords<ArmorCategory, 4> kArmorCategoryWords{{
    {ArmorCategory::light, "light", "LIGHT", "Light"},
    {ArmorCategory::medium, "medium", "MEDIUM", "Medium"},
    {ArmorCategory::heavy, "heavy", "HEAVY", "Heavy"},
    {ArmorCategory::shield, "shield", "SHIELD", "Shield"},
}};
static_assert(inDeclarationOrder(kArmorCategoryWords));
constexpr const auto& wordsOf(ArmorCategory) { return kArmorCategoryWords; }

// Lenient: anything but a stored word is light armor.
inline ArmorCategory armorCategoryFromJson(std::string_view text) {
  return findWord<ArmorCategory>(text).value_or(ArmorCategory::light);
}

// The Armor Class a base gives: "12 + Dex", "14 + Dex (max 2)", "18", "+2".
std::string armorClassLabel(ArmorCategory category, int base);

class ItemArmor {
 public:
  // "category" (required), "base" (default 0), "strength", "stealthDisadvantage".
  static ItemArmor fromJson(const base::Json& object);

  ArmorCategory category() const { return _category; }
  int base() const { return _base; }
  // The Strength score needed.
  const std::optional<int>& strength() const { return _strength; }
  bool stealthDisadvantage() const { return _stealthDisadvantage; }

  // "12 + Dex", "14 + Dex (max 2)", "18", "+2".
  std::string armorClassLabel() const { return rules::armorClassLabel(_category, _base); }

  friend bool operator==(const ItemArmor&, const ItemArmor&) = default;

 private:
  ItemArmor() = default;
  ArmorCategory _category = ArmorCategory::light;
  int _base = 0;
  std::optional<int> _strength;
  bool _stealthDisadvantage = false;
};

}  // namespace rules
