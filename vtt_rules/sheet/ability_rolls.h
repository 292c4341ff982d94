#pragma once
// One set of in-app ability rolls: the six rolled scores, the dice behind each, where and when they were
// rolled.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/timestamp.h"

namespace rules {

class AbilityRolls {
 public:
  struct Fields {
    // The rolled scores, in roll order.
    std::vector<int> values{};
    // The dice of each roll.
    std::vector<std::vector<int>> dice{};
    // None outside a campaign.
    std::optional<std::string> campaignId{};
    base::Timestamp rolledAt{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit AbilityRolls(Fields fields) : _fields(std::move(fields)) {}

  // "values" and "dice" numbers, default empty; "rolledAt" 1970-01-01T00:00:00Z when absent or not a time.
  static AbilityRolls fromJson(const base::Json& object);
  // "values", "dice", "campaignId" when set, "rolledAt".
  base::Json toJson() const;

  const std::vector<int>& values() const { return _fields.values; }
  const std::vector<std::vector<int>>& dice() const { return _fields.dice; }
  const std::optional<std::string>& campaignId() const { return _fields.campaignId; }
  base::Timestamp rolledAt() const { return _fields.rolledAt; }
  const Fields& fields() const { return _fields; }

  // Rolled at that campaign (none matches none).
  bool madeAt(const std::optional<std::string>& campaignId) const { return _fields.campaignId == campaignId; }
  // The given scores are the rolled values in some order.
  bool arrangedAs(std::span<const int> scores) const;

  friend bool operator==(const AbilityRolls&, const AbilityRolls&) = default;

 private:
  Fields _fields;
};

}  // namespace rules

template <>
struct std::hash<rules::AbilityRolls> {
  std::size_t operator()(const rules::AbilityRolls& rolls) const;
};
