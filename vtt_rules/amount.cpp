#include "vtt_rules/amount.h"

#include <algorithm>

#include "base/json_read.h"
#include "base/saturated_int.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

std::string FixedAmount::describe() const { return std::to_string(_value); }

std::optional<int> ByLevelAmount::valueIn(const AmountContext& context) const {
  const int level = context.level();
  if (level < 1 || static_cast<std::size_t>(level) > _values->size()) return std::nullopt;
  return (*_values)[static_cast<std::size_t>(level) - 1];
}

std::optional<int> AbilityModifierAmount::valueIn(const AmountContext& context) const {
  const int modifier = context.abilityModifier(_ability);
  return _minimum ? std::max(modifier, *_minimum) : modifier;
}

std::string AbilityModifierAmount::describe() const {
  std::string text = "your " + std::string(label(_ability)) + " modifier";
  if (_minimum) text += " (at least " + std::to_string(*_minimum) + ")";
  return text;
}

std::optional<int> PerLevelAmount::valueIn(const AmountContext& context) const {
  const long long value = static_cast<long long>(_multiplier) * context.level();
  return base::saturatedInt(value);
}

std::string PerLevelAmount::describe() const {
  return _multiplier == 1 ? "your level" : std::to_string(_multiplier) + " × level";
}

UnknownAmount::UnknownAmount(const Json& json)
    : _json((base::requireDepthAtMost(json, kMaxContentDepth, "An amount"), json)) {}

std::string UnknownAmount::describe() const { return storedTypeText(*_json); }

Amount Amount::fromJson(const Json& object) {
  base::requireObject(object, "An amount");
  const auto type = object.find("type");
  if (type == object.end() || !type->is_string()) return UnknownAmount(object);
  const auto& name = type->get_ref<const std::string&>();
  if (name == "fixed") return FixedAmount(readTruncatedInt(object, "value"));
  if (name == "column") return ColumnAmount(base::readString(object, "column"));
  if (name == "byLevel") {
    return ByLevelAmount(base::readList(object, "values", base::asTruncatedInt));
  }
  if (name == "proficiencyBonus") return ProficiencyBonusAmount();
  if (name == "abilityModifier") {
    const Ability ability = abilityFromJson(base::readString(object, "ability"));
    return AbilityModifierAmount(ability, base::readOptionalTruncatedInt(object, "minimum"));
  }
  if (name == "perLevel") return PerLevelAmount(readTruncatedInt(object, "multiplier", 1));
  return UnknownAmount(object);
}

std::optional<int> Amount::valueIn(const AmountContext& context) const {
  return std::visit([&context](const auto& amount) { return amount.valueIn(context); }, _value);
}

std::string Amount::describe() const {
  return std::visit([](const auto& amount) { return amount.describe(); }, _value);
}

}  // namespace rules
