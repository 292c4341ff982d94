/*
 * Builds a weapon from its JSON object and answers questions about it. Optional keys leave their
 * fields empty, while a bad property or mastery word stops the read with an exception, so no
 * half-read weapon is returned.
 */
#include "vtt_rules/weapon.h"

#include <algorithm>

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

Weapon Weapon::fromJson(const base::Json& object) {
  base::requireObject(object, "A weapon");
  Weapon weapon;
  weapon._martial = readFlag(object, "martial");
  weapon._ranged = readFlag(object, "ranged");
  weapon._damage = readText(object, "damage");
  weapon._damageType = damageTypeFromJson(base::readString(object, "damageType"));
  weapon._versatile = base::readOptionalString(object, "versatile");
  weapon._range = readOptionalRecord(object, "range", WeaponRange::fromJson);
  weapon._properties = base::Shared(readWordList(object, "properties", weaponPropertyFromJson));
  // Converted only when present: an absent or null mastery means none, but an unknown word throws.
  if (const auto mastery = base::readOptionalString(object, "mastery")) weapon._mastery = masteryFromJson(*mastery);
  weapon._ammunition = base::readOptionalString(object, "ammunition");
  return weapon;
}

bool Weapon::has(WeaponProperty property) const {
  return std::find(_properties->begin(), _properties->end(), property) != _properties->end();
}

// The second part carries its own leading space.
std::string Weapon::kind() const {
  return std::string(_martial ? "Martial" : "Simple") + (_ranged ? " Ranged" : " Melee");
}

}  // namespace rules
