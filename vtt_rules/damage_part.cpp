#include "vtt_rules/damage_part.h"

#include "base/json_read.h"

namespace rules {

DamagePart DamagePart::fromJson(const base::Json& object) {
  base::requireObject(object, "A damage part");
  auto expression = base::readString(object, "expression");
  std::optional<DamageType> damageType;
  if (base::has(object, "damageType")) damageType = damageTypeFromJson(base::readString(object, "damageType"));
  return DamagePart(std::move(expression), damageType);
}

std::string spacedDice(std::string_view expression) {
  std::string out;
  out.reserve(expression.size() + 8);
  for (std::size_t i = 0; i < expression.size(); ++i) {
    const char c = expression[i];
    if ((c == '+' || c == '-') && i > 0) {
      out += ' ';
      out += c;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace rules
