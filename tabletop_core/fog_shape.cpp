/*
 * Validates fog areas as they are built and answers point, bounds, text and hash queries about
 * them. Constructors check their arguments before deriving bounds, so later queries can rely on
 * finite points and a positive radius for circles and strokes. The wrapper holding one of the
 * three kinds forwards each query to the kind it holds, without a virtual base class.
 */
#include "tabletop_core/fog_shape.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "base/errors.h"
#include "base/hash.h"
#include "base/number_checks.h"
#include "base/number_text.h"

namespace tabletop {

namespace {

bool isFinite(WorldPoint p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// Returns the point so that the check can run inside a member initialiser, before any later member
// uses the value.
WorldPoint requireFinitePoint(const std::string& name, WorldPoint point) {
  if (!isFinite(point)) throw base::ArgumentError(name, "must be finite", point.toString());
  return point;
}

std::vector<WorldPoint> requireStrokePoints(std::vector<WorldPoint> points) {
  if (points.empty()) throw base::ArgumentError("points", "is empty", "[]");
  for (const WorldPoint& p : points) requireFinitePoint("points", p);
  return points;
}

// Needs at least one point, because the optional box is dereferenced unchecked; the stroke
// constructor has refused an empty list by then.
WorldRect strokeBounds(const std::vector<WorldPoint>& points, double radius) {
  const WorldRect box = *WorldRect::around(points);
  return WorldRect::fromLTRB(box.left() - radius, box.top() - radius, box.right() + radius, box.bottom() + radius);
}

}  // namespace

FogRect::FogRect(const WorldRect& rect) : _rect(rect) {
  if (rect.width() == 0 || rect.height() == 0) throw base::ArgumentError("rect", "is empty", rect.toString());
}

std::string FogRect::toString() const { return "FogRect(" + _rect.toString() + ")"; }

// Members initialise in declaration order, so a bad centre is reported before a bad radius and the
// box is computed last. Its sides are the diameter: radius 3 around (5, 5) gives 2 to 8.
FogCircle::FogCircle(WorldPoint center, double radius)
    : _center(requireFinitePoint("center", center)),
      _radius(base::requirePositive("radius", radius)),
      _bounds(WorldRect::fromCenter(center, 2 * radius, 2 * radius)) {}

std::string FogCircle::toString() const {
  return "FogCircle(" + _center.toString() + ", " + base::formatNumber(_radius) + ")";
}

// The bounds must read the stored points, since the parameter has been moved from by then.
// Declaring the bounds before the points in the class would break this.
FogStroke::FogStroke(std::vector<WorldPoint> points, double radius)
    : _points(requireStrokePoints(std::move(points))),
      _radius(base::requirePositive("radius", radius)),
      _bounds(strokeBounds(*_points, radius)) {}

bool FogStroke::contains(WorldPoint point) const {
  // A cheap rejection before walking the segments. It loses no hits, because the box is the
  // points' box grown by the full radius.
  if (!_bounds.contains(point)) return false;
  const std::vector<WorldPoint>& points = *_points;
  // One point forms no segment, so the loop below would never run and a dot would contain nothing.
  if (points.size() == 1) return point.distanceTo(points.front()) <= _radius;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (point.distanceToSegment(points[i - 1], points[i]) <= _radius) return true;
  }
  return false;
}

std::string FogStroke::toString() const {
  return "FogStroke(" + std::to_string(_points->size()) + " points, " + base::formatNumber(_radius) + ")";
}

bool FogShape::contains(WorldPoint point) const {
  return std::visit([&](const auto& shape) { return shape.contains(point); }, _kind);
}

const WorldRect& FogShape::bounds() const {
  // The explicit return type keeps this a reference to the held shape's box; a deduced type would
  // copy it and leave the caller with a dangling reference.
  return std::visit([](const auto& shape) -> const WorldRect& { return shape.bounds(); }, _kind);
}

std::string FogShape::toString() const {
  return std::visit([](const auto& shape) { return shape.toString(); }, _kind);
}

std::ostream& operator<<(std::ostream& out, const FogShape& shape) { return out << shape.toString(); }

}  // namespace tabletop

std::size_t std::hash<tabletop::FogShape>::operator()(const tabletop::FogShape& shape) const noexcept {
  using namespace tabletop;
  // Mixing in the kind separates a one-point stroke from a circle of the same area, which compare
  // unequal. Bounds are left out because they follow from the other fields.
  const std::size_t kind = shape.kind().index();
  if (const auto* rect = shape.as<FogRect>()) return base::hashValues(kind, rect->rect());
  if (const auto* circle = shape.as<FogCircle>()) return base::hashValues(kind, circle->center(), circle->radius());
  const auto* stroke = shape.as<FogStroke>();
  return base::hashRange(base::hashValues(kind, stroke->radius()), stroke->points());
}
