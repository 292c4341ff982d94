/*
 * Measures distances between points and segments, averages points, and writes points and offsets
 * as text. The stream operators reuse `toString`, so printed and converted values read the same.
 */
#include "tabletop_core/world_point.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "base/number_text.h"

namespace tabletop {

std::string WorldOffset::toString() const {
  return "WorldOffset(" + base::formatNumber(_dx) + ", " + base::formatNumber(_dy) + ")";
}

double WorldPoint::distanceTo(WorldPoint other) const {
  const double dx = _x - other._x;
  const double dy = _y - other._y;
  return std::sqrt(dx * dx + dy * dy);
}

double WorldPoint::distanceToSegment(WorldPoint a, WorldPoint b) const {
  const WorldOffset d = b - a;
  const double lengthSquared = d.dx() * d.dx() + d.dy() * d.dy();
  // Both ends coincide, so there is no direction to project on; dividing by zero below would give
  // NaN.
  if (lengthSquared == 0) return distanceTo(a);
  const WorldOffset toPoint = *this - a;
  // t is the place of the nearest point along a–b, 0 at a and 1 at b. For (13, 4) and the segment
  // (0, 0)–(10, 0) it is 130 / 100 = 1.3, clamped to 1, so the distance is taken to b.
  const double t = std::clamp((toPoint.dx() * d.dx() + toPoint.dy() * d.dy()) / lengthSquared, 0.0, 1.0);
  return distanceTo(a + d * t);
}

std::optional<WorldPoint> WorldPoint::centroid(std::span<const WorldPoint> points) {
  if (points.empty()) return std::nullopt;
  double sumX = 0;
  double sumY = 0;
  for (const WorldPoint& p : points) {
    sumX += p._x;
    sumY += p._y;
  }
  const auto count = static_cast<double>(points.size());
  return WorldPoint(sumX / count, sumY / count);
}

std::string WorldPoint::toString() const {
  return "WorldPoint(" + base::formatNumber(_x) + ", " + base::formatNumber(_y) + ")";
}

std::ostream& operator<<(std::ostream& out, const WorldOffset& offset) { return out << offset.toString(); }
std::ostream& operator<<(std::ostream& out, const WorldPoint& point) { return out << point.toString(); }

}  // namespace tabletop
