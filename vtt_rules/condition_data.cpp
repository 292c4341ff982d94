/*
 * Builds a condition's typed data from JSON, where a field of the wrong type throws but an
 * unreadable effect is only left out, and works out the highest level a token may take.
 */
#include "vtt_rules/condition_data.h"

#include <algorithm>

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

ConditionData ConditionData::fromJson(const Json& data) {
  base::requireObject(data, "Condition data");
  ConditionData condition;
  condition._description = readText(data, "description");
  condition._levels = readOptionalWholeNumber(data, "levels");
  condition._icon = base::readOptionalString(data, "icon");
  std::vector<ConditionEffect> effects;
  if (const Json* list = base::readOptionalArray(data, "effects")) {
    for (const Json& element : *list) {
      if (auto effect = ConditionEffect::tryParse(element)) effects.push_back(std::move(*effect));
    }
  }
  condition._effects = base::Shared(std::move(effects));
  return condition;
}

std::optional<int> conditionLevelLimit(std::string_view key, std::optional<int> levels) {
  if (!levels) return std::nullopt;
  // Exhaustion with 9 levels gives 6, with 4 gives 4; levels() itself still returns the stored
  // number.
  return key == "exhaustion" ? std::min(*levels, 6) : *levels;
}

}  // namespace rules
