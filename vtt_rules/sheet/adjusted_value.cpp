/*
 * Works out one sheet value from its hand adjustment, if there is one.
 */
#include "vtt_rules/sheet/adjusted_value.h"

#include <algorithm>
#include <cstdint>

#include "base/saturated_int.h"

namespace rules {

int adjustedValue(const AdjustmentMap& adjustments, const AdjustmentTarget& target, int worked) {
  const Adjustment* adjustment = adjustments.find(target.key());
  if (!adjustment) return worked;
  // Added in 64 bits, so the sum can't overflow before it is clamped.
  std::int64_t result = adjustment->set() ? *adjustment->set() : std::int64_t{worked} + adjustment->bonus().value_or(0);
  // A set total is raised to the floor too.
  if (const auto floor = target.floor()) result = std::max<std::int64_t>(result, *floor);
  return base::saturatedInt(result);
}

}  // namespace rules
