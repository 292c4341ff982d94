/*
 * Works out new hit point values from old ones and reads the statuses shown in place of numbers.
 * Each change returns a new HitPoints and leaves the original as it was. Sums are done in 64 bits
 * and only then narrowed to int.
 */
#include "vtt_rules/sheet/hit_points.h"

#include <algorithm>
#include <cstdint>

#include "base/json_read.h"
#include "base/saturated_int.h"

namespace rules {

HitPoints HitPoints::stored(std::optional<int> current, int max, int temp) {
  // The constructor takes the maximum first, unlike this function's own parameters.
  return HitPoints(max, std::min(current.value_or(max), max), temp);
}

HitPoints HitPoints::damage(int amount) const {
  const int absorbed = std::min(_temp, amount);
  // With 12 current and 5 temporary, 30 damage has 5 absorbed; 12 - 25 = -13 then becomes 0 below.
  const std::int64_t left = std::int64_t{_current} - (std::int64_t{amount} - absorbed);
  return HitPoints(_max, base::saturatedInt(std::max<std::int64_t>(0, left)), _temp - absorbed);
}

HitPoints HitPoints::heal(int amount) const {
  return HitPoints(_max, base::saturatedInt(std::min<std::int64_t>(_max, std::int64_t{_current} + amount)), _temp);
}

HitPoints HitPoints::withTemp(int amount) const { return HitPoints(_max, _current, std::max(0, amount)); }

std::string HitPoints::toString() const {
  return "HitPoints(" + std::to_string(_current) + "/" + std::to_string(_max) + ", temp " + std::to_string(_temp) + ")";
}

HpWithheld HpWithheld::fromJson(const base::Json& json) {
  base::requireObject(json, "Withheld hit points");
  HpWithheld withheld;
  withheld._status = base::readOptionalString(json, "status").value_or("UNHURT");
  if (const base::Json* companions = base::readOptionalObject(json, "companions")) {
    for (const auto& [id, status] : companions->items()) {
      withheld._companions.insert_or_assign(id, base::asString(status, "companions." + id));
    }
  }
  return withheld;
}

std::string HpWithheld::companion(std::string_view id) const {
  // The map's default ordering compares std::string keys only, so the view is copied for the
  // lookup.
  const auto it = _companions.find(std::string(id));
  return it == _companions.end() ? "UNHURT" : it->second;
}

}  // namespace rules
