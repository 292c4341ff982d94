/*
 * Makes changed copies of a token's senses and their text form. The object itself is not altered:
 * copyWith builds a new one from a full settings value, taking each field from the changes where
 * set and from the present senses otherwise.
 */
#include "tabletop_core/vision/token_vision.h"

#include <ostream>

#include "base/number_text.h"

namespace tabletop {

TokenVision TokenVision::copyWith(const TokenVisionChanges& changes) const {
  // The range is a nested optional: value_or unwraps only the outer layer, so a set but empty
  // inner value passes through as unlimited, while an unset outer one keeps the present range.
  return TokenVision({
      .enabled = changes.enabled.value_or(_enabled),
      .range = changes.range.value_or(_range),
      .darkvision = changes.darkvision.value_or(_darkvision),
      .blindsight = changes.blindsight.value_or(_blindsight),
      .truesight = changes.truesight.value_or(_truesight),
      .tremorsense = changes.tremorsense.value_or(_tremorsense),
      .devilsSight = changes.devilsSight.value_or(_devilsSight),
  });
}

std::string TokenVision::toString() const {
  using base::formatNumber;
  return "TokenVision(" + std::string(_enabled ? "on" : "off") + ", " +
         (_range ? formatNumber(*_range) : std::string("unlimited")) + ", darkvision " + formatNumber(_darkvision) +
         ", blindsight " + formatNumber(_blindsight) + ", truesight " + formatNumber(_truesight) + ", tremorsense " +
         formatNumber(_tremorsense) + ", devil's sight " + formatNumber(_devilsSight) + ")";
}

std::ostream& operator<<(std::ostream& out, const TokenVision& vision) { return out << vision.toString(); }

}  // namespace tabletop
