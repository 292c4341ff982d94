/*
 * Moves a set of ability rolls to and from JSON, compares the rolled values with a build's scores,
 * and hashes the set.
 */
#include "vtt_rules/sheet/ability_rolls.h"

#include <algorithm>

#include "base/hash.h"
#include "base/json_read.h"

namespace rules {

using base::Json;

AbilityRolls AbilityRolls::fromJson(const Json& object) {
  base::requireObject(object, "Ability rolls");
  base::Timestamp rolledAt;
  // An unreadable time falls back to the default instead of rejecting the whole record.
  if (const auto it = object.find("rolledAt"); it != object.end() && it->is_string()) {
    rolledAt = base::Timestamp::tryParse(it->get_ref<const std::string&>()).value_or(base::Timestamp());
  }
  return AbilityRolls({
      .values = base::readList(object, "values", base::asTruncatedInt),
      .dice = base::readList(object, "dice",
                             [](const Json& element, std::string_view what) {
                               std::vector<int> roll;
                               for (const Json& die : base::requireArray(element, what)) {
                                 roll.push_back(base::asTruncatedInt(die, what));
                               }
                               return roll;
                             }),
      .campaignId = base::readOptionalString(object, "campaignId"),
      .rolledAt = rolledAt,
  });
}

Json AbilityRolls::toJson() const {
  Json json = Json::object();
  json["values"] = _fields.values;
  json["dice"] = _fields.dice;
  // The key is left out rather than written as null.
  if (_fields.campaignId) json["campaignId"] = *_fields.campaignId;
  json["rolledAt"] = _fields.rolledAt.toIso8601();
  return json;
}

bool AbilityRolls::arrangedAs(std::span<const int> scores) const {
  // Sorting copies keeps the stored roll order intact. Repeats count: 15, 15, 8 doesn't match 15,
  // 8, 8, nor does a list of another length.
  std::vector<int> given(scores.begin(), scores.end());
  std::vector<int> rolled = _fields.values;
  std::sort(given.begin(), given.end());
  std::sort(rolled.begin(), rolled.end());
  return given == rolled;
}

}  // namespace rules

// Leaves out the dice. Equal rolls still hash equal; sets that differ only in their dice share a
// hash and are told apart by ==.
std::size_t std::hash<rules::AbilityRolls>::operator()(const rules::AbilityRolls& rolls) const {
  return base::hashValues(base::hashRange(0, rolls.values()), rolls.campaignId(), rolls.rolledAt().micros());
}
