#include "tabletop_core/shape_drag.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tabletop {

namespace {

double scaled(double v, double fromStart, double fromLength, double toStart, double toLength) {
  if (fromLength == 0) return v - fromStart + toStart;
  return (v - fromStart) / fromLength * toLength + toStart;
}

}  // namespace

WorldPoint regularBoxEnd(DrawingKind kind, WorldPoint start, WorldPoint drag) {
  const bool flat = kind == DrawingKind::triangle || kind == DrawingKind::hexagon;
  const double k = flat ? std::numbers::sqrt3 / 2 : 1;
  const WorldOffset d = drag - start;
  const double s = std::max(std::fabs(d.dx()), std::fabs(d.dy()) / k);
  return {start.x() + (d.dx() >= 0 ? s : -s), start.y() + (d.dy() >= 0 ? k * s : -k * s)};
}

WorldPoint constrained45(WorldPoint start, WorldPoint end) {
  constexpr double step = std::numbers::pi / 4;
  const double alpha = std::atan2(end.y() - start.y(), end.x() - start.x());
  const double k = std::round(alpha / step);
  const double r = start.distanceTo(end);
  return {start.x() + r * std::cos(k * step), start.y() + r * std::sin(k * step)};
}

std::vector<WorldPoint> scaleDrawing(std::span<const WorldPoint> points, const WorldRect& from, const WorldRect& to) {
  std::vector<WorldPoint> result;
  result.reserve(points.size());
  for (const WorldPoint& p : points) {
    result.emplace_back(scaled(p.x(), from.left(), from.width(), to.left(), to.width()),
                        scaled(p.y(), from.top(), from.height(), to.top(), to.height()));
  }
  return result;
}

}  // namespace tabletop
