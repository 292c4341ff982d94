#include "vtt_app/tabletop/vision/light_outline.h"

#include <QRectF>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace app {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

struct Point {
  double x = 0;
  double y = 0;
};

// A corner of the cut outline; `arcBefore` when the edge that reaches it runs along the circle.
struct Corner {
  Point point;
  bool arcBefore = false;
};

Point along(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Where the line through a and b meets the circle, as parameters t1 ≤ t2 along a → b; none when it misses.
std::optional<std::pair<double, double>> circleCrossings(Point a, Point b, Point centre, double radius) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double fx = a.x - centre.x, fy = a.y - centre.y;
  const double qa = dx * dx + dy * dy;
  const double qb = 2 * (fx * dx + fy * dy);
  const double qc = fx * fx + fy * fy - radius * radius;
  const double discriminant = qb * qb - 4 * qa * qc;
  if (!(qa > 0) || discriminant < 0) return std::nullopt;
  const double root = std::sqrt(discriminant);
  return std::pair((-qb - root) / (2 * qa), (-qb + root) / (2 * qa));
}

// The closed outline `corners`, star-shaped round `centre`, within the circle. An outline that never comes
// inside the circle holds all of it and gives no corners.
std::vector<Corner> withinCircle(const std::vector<Point>& corners, Point centre, double radius) {
  const std::size_t n = corners.size();
  std::vector<bool> inside(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = corners[i].x - centre.x, dy = corners[i].y - centre.y;
    inside[i] = dx * dx + dy * dy <= radius * radius;
  }
  std::vector<Corner> result;
  result.reserve(n + 8);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    if (inside[i]) result.push_back({corners[i], false});
    if (inside[i] && inside[j]) continue;  // the circle is convex: the edge stays inside
    const auto roots = circleCrossings(corners[i], corners[j], centre, radius);
    if (!roots) continue;
    const double t1 = std::clamp(roots->first, 0.0, 1.0), t2 = std::clamp(roots->second, 0.0, 1.0);
    if (inside[i]) {
      result.push_back({along(corners[i], corners[j], t2), false});
    } else if (inside[j]) {
      result.push_back({along(corners[i], corners[j], t1), true});
    } else if (roots->first > 0 && roots->second < 1 && roots->first < roots->second) {
      result.push_back({along(corners[i], corners[j], t1), true});
      result.push_back({along(corners[i], corners[j], t2), false});
    }
  }
  return result;
}

// Where the edge a → b crosses the ray from `centre` in direction (ux, uy).
Point rayHit(Point a, Point b, Point centre, double ux, double uy) {
  const double denominator = cross(ux, uy, b.x - a.x, b.y - a.y);
  if (denominator == 0) return b;  // the edge lies along the ray
  const double t = -cross(ux, uy, a.x - centre.x, a.y - centre.y) / denominator;
  return along(a, b, std::clamp(t, 0.0, 1.0));
}

// The closed outline of `corners` (star-shaped round `centre`, by increasing angle) within the cone from
// `from` sweeping `sweep` radians: the centre, the corners inside the cone and the crossings of its two rays.
std::vector<Point> withinCone(const std::vector<Point>& corners, Point centre, double from, double sweep) {
  const std::size_t n = corners.size();
  std::vector<double> phi(n);
  for (std::size_t i = 0; i < n; ++i) {
    double a = std::fmod(std::atan2(corners[i].y - centre.y, corners[i].x - centre.x) - from, twoPi);
    if (a < 0) a += twoPi;
    phi[i] = a;
  }
  // The edge that crosses the cone's first ray is where the angles wrap: the largest fall.
  std::size_t wrap = n - 1;
  double fall = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const double drop = phi[i] - phi[(i + 1) % n];
    if (drop > fall) {
      fall = drop;
      wrap = i;
    }
  }
  const double to = from + sweep;
  std::vector<Point> result{centre, rayHit(corners[wrap], corners[(wrap + 1) % n], centre, std::cos(from),
                                           std::sin(from))};
  std::size_t previous = wrap;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (wrap + 1 + k) % n;
    if (phi[i] > sweep) break;
    result.push_back(corners[i]);
    previous = i;
  }
  result.push_back(rayHit(corners[previous], corners[(previous + 1) % n], centre, std::cos(to), std::sin(to)));
  return result;
}

}  // namespace

QPainterPath lightOutline(const tabletop::VisibilityPolygon& polygon, double from, double sweep) {
  QPainterPath path;
  const std::vector<double>& xy = polygon.points();
  const double radius = polygon.radius();
  if (xy.size() < 6 || !(sweep > 0) || !(radius > 0)) return path;
  const Point centre{polygon.origin().x(), polygon.origin().y()};
  std::vector<Point> corners;
  corners.reserve(xy.size() / 2);
  for (std::size_t i = 0; i + 1 < xy.size(); i += 2) corners.push_back({xy[i], xy[i + 1]});
  const bool cone = sweep < 360;
  if (cone) corners = withinCone(corners, centre, from * std::numbers::pi / 180, sweep * std::numbers::pi / 180);
  const std::vector<Corner> cut = withinCircle(corners, centre, radius);
  if (cut.empty()) {
    // Only a full circle can lie wholly inside the sight: a cone always keeps its centre.
    path.addEllipse(QPointF(centre.x, centre.y), radius, radius);
    return path;
  }
  std::size_t start = 0;
  while (start < cut.size() && cut[start].arcBefore) ++start;
  const QRectF box(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
  path.moveTo(cut[start].point.x, cut[start].point.y);
  Point last = cut[start].point;
  for (std::size_t k = 1; k <= cut.size(); ++k) {
    const Corner& corner = cut[(start + k) % cut.size()];
    if (k == cut.size() && !corner.arcBefore) break;  // back at the start: the close joins it
    if (corner.arcBefore) {
      // Round the circle by increasing angle, as the corners go; Qt counts angles the other way.
      const double a = std::atan2(last.y - centre.y, last.x - centre.x);
      double turn = std::atan2(corner.point.y - centre.y, corner.point.x - centre.x) - a;
      if (turn < -1e-12) turn += twoPi;
      turn = std::max(turn, 0.0);
      path.arcTo(box, -a * 180 / std::numbers::pi, -turn * 180 / std::numbers::pi);
    } else {
      path.lineTo(corner.point.x, corner.point.y);
    }
    last = corner.point;
  }
  path.closeSubpath();
  return path;
}

}  // namespace app
