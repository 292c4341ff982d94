#include "tabletop_core/shape_outline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/errors.h"

namespace tabletop {

namespace {

constexpr int ellipseSegments = 64;
constexpr double starInnerFactor = 0.381966;

Polyline ellipsePoints(WorldPoint center, double rx, double ry) {
  Polyline points;
  points.reserve(ellipseSegments + 1);
  for (int i = 0; i <= ellipseSegments; ++i) {
    const double theta = i * 2 * std::numbers::pi / ellipseSegments;
    points.emplace_back(center.x() + rx * std::cos(theta), center.y() + ry * std::sin(theta));
  }
  return points;
}

Polyline closed(Polyline points) {
  points.push_back(points.front());
  return points;
}

// The strip of half-width |h| along first → last.
Polyline strip(WorldPoint first, WorldPoint last, WorldOffset h) {
  return closed({first + h, last + h, last + -h, first + -h});
}

}  // namespace

SegmentAxes segmentAxes(WorldPoint a, WorldPoint b) {
  const WorldOffset d = b - a;
  const double length = a.distanceTo(b);
  const WorldOffset u = length == 0 ? WorldOffset(1, 0) : WorldOffset(d.dx() / length, d.dy() / length);
  return {length, u, WorldOffset(-u.dy(), u.dx())};
}

std::optional<Polyline> shapeOutline(DrawingKind kind, std::span<const WorldPoint> points,
                                     std::optional<double> areaWidth) {
  switch (kind) {
    case DrawingKind::freehand:
    case DrawingKind::line:
    case DrawingKind::arrow:
    case DrawingKind::cross:
    case DrawingKind::text:
      return std::nullopt;
    default:
      break;
  }
  if (points.empty()) throw base::ArgumentError("points", "must not be empty");
  const WorldPoint first = points.front();
  const WorldPoint last = points.back();
  const WorldRect box = WorldRect::fromPoints(first, last);
  const double l = box.left();
  const double t = box.top();
  const double r = box.right();
  const double b = box.bottom();
  const WorldPoint c = box.center();
  switch (kind) {
    case DrawingKind::rect:
      return closed({{l, t}, {r, t}, {r, b}, {l, b}});
    case DrawingKind::ellipse:
      return ellipsePoints(c, box.width() / 2, box.height() / 2);
    case DrawingKind::polygon:
      return closed(Polyline(points.begin(), points.end()));
    case DrawingKind::triangle:
      return closed({{c.x(), t}, {r, b}, {l, b}});
    case DrawingKind::star: {
      Polyline star;
      star.reserve(11);
      for (int i = 0; i < 10; ++i) {
        const double f = i % 2 == 0 ? 1 : starInnerFactor;
        const double theta = i * std::numbers::pi / 5 - std::numbers::pi / 2;
        star.emplace_back(c.x() + f * (box.width() / 2) * std::cos(theta),
                          c.y() + f * (box.height() / 2) * std::sin(theta));
      }
      return closed(std::move(star));
    }
    case DrawingKind::hexagon: {
      const double q = box.width() / 4;
      return closed({{l, c.y()}, {l + q, t}, {r - q, t}, {r, c.y()}, {r - q, b}, {l + q, b}});
    }
    case DrawingKind::cone: {
      const SegmentAxes axes = segmentAxes(first, last);
      const WorldOffset h = axes.normal * (axes.length / 2);
      return closed({first, last + h, last + -h});
    }
    case DrawingKind::sphere:
    case DrawingKind::cylinder: {
      const double radius = first.distanceTo(last);
      return ellipsePoints(first, radius, radius);
    }
    case DrawingKind::cube: {
      const SegmentAxes axes = segmentAxes(first, last);
      return strip(first, last, axes.normal * (axes.length / 2));
    }
    case DrawingKind::lineArea:
      return strip(first, last, segmentAxes(first, last).normal * (areaWidth.value_or(0) / 2));
    default:
      return std::nullopt;
  }
}

std::vector<Polyline> shapeStrokes(DrawingKind kind, std::span<const WorldPoint> points,
                                   std::optional<double> areaWidth, const std::optional<WorldRect>& box,
                                   double headSize) {
  switch (kind) {
    case DrawingKind::freehand:
    case DrawingKind::line:
      return {Polyline(points.begin(), points.end())};
    case DrawingKind::text: {
      if (!box) throw base::ArgumentError("box", "a note's strokes need its box");
      const double l = box->left();
      const double t = box->top();
      const double r = box->right();
      const double b = box->bottom();
      return {{{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}};
    }
    default:
      break;
  }
  if (points.empty()) throw base::ArgumentError("points", "must not be empty");
  const WorldPoint first = points.front();
  const WorldPoint last = points.back();
  if (kind == DrawingKind::cross) {
    const WorldRect x = WorldRect::fromPoints(first, last);
    return {{{x.left(), x.top()}, {x.right(), x.bottom()}}, {{x.right(), x.top()}, {x.left(), x.bottom()}}};
  }
  if (kind == DrawingKind::arrow) {
    const std::optional<ArrowHead> head = arrowHead(first, last, headSize);
    if (!head) return {{first, last}};
    return {{first, head->baseCenter}, Polyline(head->triangle.begin(), head->triangle.end())};
  }
  return {*shapeOutline(kind, points, areaWidth)};
}

std::optional<ArrowHead> arrowHead(WorldPoint tail, WorldPoint tip, double size) {
  const SegmentAxes axes = segmentAxes(tail, tip);
  if (axes.length == 0 || !(size > 0)) return std::nullopt;
  const WorldPoint base = tip + axes.along * -std::min(size, axes.length);
  const WorldOffset w = axes.normal * (size / 2);
  return ArrowHead{{tip, base + w, base + -w, tip}, base};
}

bool insidePolygon(std::span<const WorldPoint> polygon, WorldPoint point) {
  bool inside = false;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const WorldPoint a = polygon[i];
    const WorldPoint b = polygon[j];
    if ((a.y() > point.y()) != (b.y() > point.y()) &&
        point.x() < a.x() + (b.x() - a.x()) * (point.y() - a.y()) / (b.y() - a.y())) {
      inside = !inside;
    }
  }
  return inside;
}

}  // namespace tabletop
