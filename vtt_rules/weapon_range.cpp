/*
 * Reads a weapon's two distances from JSON, dropping fractions and taking 0 for an absent one, and
 * joins them into a label.
 */
#include "vtt_rules/weapon_range.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

WeaponRange WeaponRange::fromJson(const base::Json& object) {
  base::requireObject(object, "A weapon range");
  const int normal = readTruncatedInt(object, "normal");
  return WeaponRange(normal, readTruncatedInt(object, "long"));
}

std::string WeaponRange::label() const { return std::to_string(_normal) + "/" + std::to_string(_long) + " ft."; }

}  // namespace rules
