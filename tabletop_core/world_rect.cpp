/*
 * Builds, intersects and prints rectangles. The other factories work out four edges and end in
 * `fromLTRB`, whose checks keep edges finite and in order. `intersection` calls the private
 * constructor instead, because it takes its edges from rectangles that already hold to this.
 */
#include "tabletop_core/world_rect.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "base/errors.h"
#include "base/number_text.h"

namespace tabletop {

WorldRect WorldRect::fromLTRB(double left, double top, double right, double bottom) {
  // Built before the checks so that the error messages can print the refused edges through
  // `toString`.
  const WorldRect rect(left, top, right, bottom);
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) {
    throw base::ArgumentError("WorldRect edges must be finite: " + rect.toString());
  }
  // Must follow the finiteness check: comparisons with NaN are false, so a NaN edge would pass
  // here.
  if (left > right || top > bottom) throw base::ArgumentError("WorldRect edges are inverted: " + rect.toString());
  return rect;
}

WorldRect WorldRect::fromLTWH(double left, double top, double width, double height) {
  // A sum that overflows becomes infinite and is refused as non-finite.
  return fromLTRB(left, top, left + width, top + height);
}

WorldRect WorldRect::fromCenter(WorldPoint center, double width, double height) {
  return fromLTWH(center.x() - width / 2, center.y() - height / 2, width, height);
}

WorldRect WorldRect::fromPoints(WorldPoint a, WorldPoint b) {
  return fromLTRB(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y()));
}

std::optional<WorldRect> WorldRect::intersection(const WorldRect& other) const {
  const double left = std::max(_left, other._left);
  const double top = std::max(_top, other._top);
  const double right = std::min(_right, other._right);
  const double bottom = std::min(_bottom, other._bottom);
  // Strict comparisons keep touching rectangles: [0, 10] and [10, 20] give left = right = 10, a
  // zero-width overlap.
  if (left > right || top > bottom) return std::nullopt;
  return WorldRect(left, top, right, bottom);
}

std::string WorldRect::toString() const {
  return "WorldRect.fromLTRB(" + base::formatNumber(_left) + ", " + base::formatNumber(_top) + ", " +
         base::formatNumber(_right) + ", " + base::formatNumber(_bottom) + ")";
}

std::ostream& operator<<(std::ostream& out, const WorldRect& rect) { return out << rect.toString(); }

}  // namespace tabletop
