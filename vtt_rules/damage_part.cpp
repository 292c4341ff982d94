/*
 * Reads one damage part from JSON, keeping the expression as given without checking that it is a
 * valid dice text.
 */
#include "vtt_rules/damage_part.h"

#include "base/json_read.h"

namespace rules {

DamagePart DamagePart::fromJson(const base::Json& object) {
  base::requireObject(object, "A damage part");
  std::string expression = base::readString(object, "expression");
  std::optional<DamageType> type;
  if (const auto word = base::readOptionalString(object, "damageType")) type = damageTypeFromJson(*word);
  return DamagePart(std::move(expression), type);
}

}  // namespace rules
