#pragma once
// The one rule every hand-adjusted sheet value follows: a set total replaces the worked value, else the
// bonus is added; then the target's floor applies.
//
//   adjustedValue(build.adjustments(), AdjustmentTarget::ofVital(Vital::armorClass), 3);  // bonus −3: 1
#include "vtt_rules/adjustment.h"
#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/sheet/ordered_map.h"

namespace rules {

// Hand adjustments by target key, in the order they were stored.
using AdjustmentMap = OrderedMap<Adjustment>;

// The worked value when no adjustment is stored under the target's key. A sum past the range of `int` ends
// at its bound.
int adjustedValue(const AdjustmentMap& adjustments, const AdjustmentTarget& target, int worked);

}  // namespace rules
