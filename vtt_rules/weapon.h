/*
 * Holds a weapon's statistics together with the two word lists they draw on. Each list pairs an
 * enum with a table of its words, and a strict reader turns stored text into the enum value.
 * Weapon::fromJson uses those readers, and the finished weapon offers its fields through const
 * accessors.
 */
#pragma once
// A weapon item's statistics, with the weapon properties and masteries.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/weapon_range.h"

namespace rules {

// The order matters: the word table below must list the values in the same one.
enum class WeaponProperty { ammunition, finesse, heavy, light, loading, reach, thrown, twoHanded, versatile };

// Each row gives the value, its name in code, the stored word and the label for people. A new
// property needs a row at its place in the enum and a higher count in the type.
inline constexpr EnumWords<WeaponProperty, 9> kWeaponPropertyWords{{
    {WeaponProperty::ammunition, "ammunition", "AMMUNITION", "Ammunition"},
    {WeaponProperty::finesse, "finesse", "FINESSE", "Finesse"},
    {WeaponProperty::heavy, "heavy", "HEAVY", "Heavy"},
    {WeaponProperty::light, "light", "LIGHT", "Light"},
    {WeaponProperty::loading, "loading", "LOADING", "Loading"},
    {WeaponProperty::reach, "reach", "REACH", "Reach"},
    {WeaponProperty::thrown, "thrown", "THROWN", "Thrown"},
    {WeaponProperty::twoHanded, "twoHanded", "TWO_HANDED", "Two-Handed"},
    {WeaponProperty::versatile, "versatile", "VERSATILE", "Versatile"},
}};
// Stops the build when a row is out of step with the enum.
static_assert(inDeclarationOrder(kWeaponPropertyWords));
// The parameter has no name because only its type matters, to pick the overload.
constexpr const auto& wordsOf(WeaponProperty) { return kWeaponPropertyWords; }

// Strict: anything but a stored word is a FormatError.
inline WeaponProperty weaponPropertyFromJson(std::string_view text) {
  return requireWord<WeaponProperty>(text, "weapon property");
}

// Kept in step with kMasteryWords in the same way as the properties.
enum class Mastery { cleave, graze, nick, push, sap, slow, topple, vex };

inline constexpr EnumWords<Mastery, 8> kMasteryWords{{
    {Mastery::cleave, "cleave", "CLEAVE", "Cleave"},
    {Mastery::graze, "graze", "GRAZE", "Graze"},
    {Mastery::nick, "nick", "NICK", "Nick"},
    {Mastery::push, "push", "PUSH", "Push"},
    {Mastery::sap, "sap", "SAP", "Sap"},
    {Mastery::slow, "slow", "SLOW", "Slow"},
    {Mastery::topple, "topple", "TOPPLE", "Topple"},
    {Mastery::vex, "vex", "VEX", "Vex"},
}};
static_assert(inDeclarationOrder(kMasteryWords));
constexpr const auto& wordsOf(Mastery) { return kMasteryWords; }

// Strict: anything but a stored word is a FormatError.
inline Mastery masteryFromJson(std::string_view text) { return requireWord<Mastery>(text, "mastery"); }

class Weapon {
 public:
  // "martial", "ranged", "damage", "damageType" (required), "versatile", "range", "properties", "mastery",
  // "ammunition".
  static Weapon fromJson(const base::Json& object);

  // Martial, else simple.
  bool martial() const { return _martial; }
  // Ranged, else melee.
  bool ranged() const { return _ranged; }
  // The damage dice ("1d8").
  const std::string& damage() const { return _damage; }
  DamageType damageType() const { return _damageType; }
  // The two-handed damage dice.
  const std::optional<std::string>& versatile() const { return _versatile; }
  const std::optional<WeaponRange>& range() const { return _range; }
  // Refers into the weapon's own field; copy the list to keep it longer than the weapon.
  const std::vector<WeaponProperty>& properties() const { return *_properties; }
  // Empty when the key was absent or null.
  const std::optional<Mastery>& mastery() const { return _mastery; }
  // The kind of ammunition it uses.
  const std::optional<std::string>& ammunition() const { return _ammunition; }

  // Looks at the property list alone: two-handed dice in versatile() do not make
  // has(WeaponProperty::versatile) true.
  bool has(WeaponProperty property) const;
  // "Simple Melee", "Martial Ranged".
  std::string kind() const;

  // Defaulted, so a field added later joins the comparison by itself.
  friend bool operator==(const Weapon&, const Weapon&) = default;

 private:
  // Private because a default weapon is only a starting point for fromJson, which fills it.
  Weapon() = default;
  bool _martial = false;
  bool _ranged = false;
  std::string _damage;
  // A placeholder: "damageType" is required, so fromJson replaces this value or throws.
  DamageType _damageType = DamageType::bludgeoning;
  std::optional<std::string> _versatile;
  std::optional<WeaponRange> _range;
  base::Shared<std::vector<WeaponProperty>> _properties;
  std::optional<Mastery> _mastery;
  std::optional<std::string> _ammunition;
};

}  // namespace rules
