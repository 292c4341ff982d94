#include "tabletop_core/rect_edit.h"

#include <algorithm>
#include <cmath>

namespace tabletop {

namespace {

constexpr RectCorner allCorners[] = {RectCorner::topLeft, RectCorner::topRight, RectCorner::bottomRight,
                                     RectCorner::bottomLeft};

// Kept inside [low, high − length] when the length fits, else left alone.
double keepInside(double start, double length, double low, double high) {
  if (length > high - low) return start;
  return std::clamp(start, low, high - length);
}

}  // namespace

WorldPoint pointOf(RectCorner corner, const WorldRect& rect) {
  switch (corner) {
    case RectCorner::topLeft:
      return {rect.left(), rect.top()};
    case RectCorner::topRight:
      return {rect.right(), rect.top()};
    case RectCorner::bottomRight:
      return {rect.right(), rect.bottom()};
    case RectCorner::bottomLeft:
      return {rect.left(), rect.bottom()};
  }
  return {rect.left(), rect.top()};
}

RectCorner opposite(RectCorner corner) {
  switch (corner) {
    case RectCorner::topLeft:
      return RectCorner::bottomRight;
    case RectCorner::topRight:
      return RectCorner::bottomLeft;
    case RectCorner::bottomRight:
      return RectCorner::topLeft;
    case RectCorner::bottomLeft:
      return RectCorner::topRight;
  }
  return RectCorner::bottomRight;
}

std::string toString(RectCorner corner) {
  switch (corner) {
    case RectCorner::topLeft:
      return "RectCorner.topLeft";
    case RectCorner::topRight:
      return "RectCorner.topRight";
    case RectCorner::bottomRight:
      return "RectCorner.bottomRight";
    case RectCorner::bottomLeft:
      return "RectCorner.bottomLeft";
  }
  return "RectCorner";
}

WorldRect RectEdit::moved(const WorldRect& rect, const GridGeometry* geometry, const WorldRect& bounds, double dx,
                          double dy) {
  WorldPoint p(rect.left() + dx, rect.top() + dy);
  if (geometry) p = geometry->snapToCorner(p);
  const double w = rect.width();
  const double h = rect.height();
  return WorldRect::fromLTWH(keepInside(p.x(), w, bounds.left(), bounds.right()),
                             keepInside(p.y(), h, bounds.top(), bounds.bottom()), w, h);
}

WorldRect RectEdit::resized(const WorldRect& rect, RectCorner corner, WorldPoint point, const GridGeometry* geometry,
                            bool keepAspect, double minSize) {
  const WorldPoint fixed = pointOf(opposite(corner), rect);
  if (geometry) {
    point = geometry->snapToCorner(point);
    minSize = std::max(minSize, geometry->cellSize());
  }
  const double sx = corner == RectCorner::topRight || corner == RectCorner::bottomRight ? 1 : -1;
  const double sy = corner == RectCorner::bottomLeft || corner == RectCorner::bottomRight ? 1 : -1;
  double w = std::max((point.x() - fixed.x()) * sx, minSize);
  double h = std::max((point.y() - fixed.y()) * sy, minSize);
  if (keepAspect && rect.width() > 0 && rect.height() > 0) {
    const double s = std::max(w / rect.width(), h / rect.height());
    w = rect.width() * s;
    h = rect.height() * s;
    if (geometry) {
      const double cell = geometry->cellSize();
      w = std::max(std::round(w / cell), 1.0) * cell;
      h = std::max(std::round(h / cell), 1.0) * cell;
    }
    if (w < minSize || h < minSize) {
      const double g = std::max(minSize / w, minSize / h);
      w *= g;
      h *= g;
    }
  }
  return WorldRect::fromPoints(fixed, {fixed.x() + sx * w, fixed.y() + sy * h});
}

std::optional<RectCorner> RectEdit::cornerAt(const WorldRect& rect, WorldPoint point, double maxDistance) {
  std::optional<RectCorner> best;
  double bestDistance = maxDistance;
  for (RectCorner corner : allCorners) {
    const double distance = pointOf(corner, rect).distanceTo(point);
    if (distance <= bestDistance) {
      best = corner;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace tabletop
