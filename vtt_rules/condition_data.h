#pragma once
// The typed data of a condition entry: its description, its number of levels (exhaustion has them), the
// icon of its token badge and what it does (its effects).
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/condition_effect.h"
#include "vtt_rules/content_data.h"

namespace rules {

class ConditionData final : public ContentData {
 public:
  // Fails only on a non-string "description" or "icon", a "levels" that is not a whole number and an
  // "effects" that is not a list; effects that do not read are dropped.
  static ConditionData fromJson(const base::Json& data);

  ContentKind kind() const override { return ContentKind::condition; }

  // For a condition with levels.
  const std::optional<int>& levels() const { return _levels; }
  const std::string& description() const { return _description; }
  // The name of the icon its token badge shows.
  const std::optional<std::string>& icon() const { return _icon; }
  const std::vector<ConditionEffect>& effects() const { return *_effects; }

  friend bool operator==(const ConditionData& a, const ConditionData& b) {
    return a._levels == b._levels && a._description == b._description && a._icon == b._icon && a._effects == b._effects;
  }

 private:
  ConditionData() = default;
  std::optional<int> _levels;
  std::string _description;
  std::optional<std::string> _icon;
  base::Shared<std::vector<ConditionEffect>> _effects;
};

// The highest level a condition can take on a token: none without levels, else its levels, at most 6 for
// exhaustion.
std::optional<int> conditionLevelLimit(std::string_view key, std::optional<int> levels);

}  // namespace rules
