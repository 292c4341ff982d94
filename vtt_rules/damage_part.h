#pragma once
// One typed piece of damage: a dice expression ("2d6", "1d8+3") and its damage type, if any. Spells and
// monster attacks carry lists of these.
#include <optional>
#include <string>

#include "base/json.h"
#include "vtt_rules/damage_type.h"

namespace rules {

class DamagePart {
 public:
  DamagePart(std::string expression, std::optional<DamageType> damageType)
      : _expression(std::move(expression)), _damageType(damageType) {}
  // "expression" (a required string), "damageType" (none when absent or null, else a stored word read
  // strictly: "Unknown damage type: <text>").
  static DamagePart fromJson(const base::Json& object);

  const std::string& expression() const { return _expression; }
  const std::optional<DamageType>& damageType() const { return _damageType; }

  friend bool operator==(const DamagePart&, const DamagePart&) = default;

 private:
  std::string _expression;
  std::optional<DamageType> _damageType;
};

}  // namespace rules
