#pragma once
// One part of a roll's dice: a dice expression ("2d6", "1d8+3") and an optional damage type. Spell rolls and
// monster attacks share it.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "vtt_rules/damage_type.h"

namespace rules {

class DamagePart {
 public:
  explicit DamagePart(std::string expression, std::optional<DamageType> damageType = std::nullopt)
      : _expression(std::move(expression)), _damageType(damageType) {}

  // "expression" (a required string), "damageType" (absent or null gives none; otherwise strict, a
  // FormatError "Unknown damage type: <text>").
  static DamagePart fromJson(const base::Json& object);

  const std::string& expression() const { return _expression; }
  const std::optional<DamageType>& damageType() const { return _damageType; }

  friend bool operator==(const DamagePart&, const DamagePart&) = default;

 private:
  std::string _expression;
  std::optional<DamageType> _damageType;
};

// The expression with one space on each side of every "+" and "-" but a leading one, for reading
// ("1d8+3" → "1d8 + 3", "-1" stays "-1"); spaces already there are kept.
std::string spacedDice(std::string_view expression);

}  // namespace rules
