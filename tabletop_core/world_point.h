#pragma once
// Positions and displacements on the scene's own plane: one world unit is one pixel of the map picture,
// x grows to the right and y downwards. Any number is accepted, also infinite or NaN; the records that
// hold these values check finiteness where it matters.
#include <cmath>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "base/hash.h"

namespace tabletop {

class WorldOffset {
 public:
  static const WorldOffset zero;

  constexpr WorldOffset(double dx, double dy) : _dx(dx), _dy(dy) {}

  constexpr double dx() const { return _dx; }
  constexpr double dy() const { return _dy; }

  // "WorldOffset(3.0, 4.5)"
  std::string toString() const;

  friend constexpr WorldOffset operator+(WorldOffset a, WorldOffset b) { return {a._dx + b._dx, a._dy + b._dy}; }
  friend constexpr WorldOffset operator-(WorldOffset a, WorldOffset b) { return {a._dx - b._dx, a._dy - b._dy}; }
  friend constexpr WorldOffset operator*(WorldOffset a, double factor) { return {a._dx * factor, a._dy * factor}; }
  friend constexpr WorldOffset operator-(WorldOffset a) { return {-a._dx, -a._dy}; }
  // The z of the 3D cross product; its sign says on which side of a the offset b lies.
  friend constexpr double cross(WorldOffset a, WorldOffset b) { return a._dx * b._dy - a._dy * b._dx; }
  friend constexpr double dot(WorldOffset a, WorldOffset b) { return a._dx * b._dx + a._dy * b._dy; }
  friend double length(WorldOffset a) { return std::hypot(a._dx, a._dy); }
  // Numeric equality: 0.0 equals -0.0 and NaN equals nothing.
  friend constexpr bool operator==(WorldOffset, WorldOffset) = default;

 private:
  double _dx;
  double _dy;
};

inline constexpr WorldOffset WorldOffset::zero{0, 0};

class WorldPoint {
 public:
  static const WorldPoint origin;

  constexpr WorldPoint(double x, double y) : _x(x), _y(y) {}

  constexpr double x() const { return _x; }
  constexpr double y() const { return _y; }

  double distanceTo(WorldPoint other) const;
  // The distance to the closed segment a–b; a point beyond either end measures to that end.
  double distanceToSegment(WorldPoint a, WorldPoint b) const;
  // The average of the points, none for an empty list.
  static std::optional<WorldPoint> centroid(std::span<const WorldPoint> points);

  // "WorldPoint(3.0, 4.5)"
  std::string toString() const;

  friend constexpr WorldPoint operator+(WorldPoint p, WorldOffset d) { return {p._x + d.dx(), p._y + d.dy()}; }
  // The offset from `b` to `a`.
  friend constexpr WorldOffset operator-(WorldPoint a, WorldPoint b) { return {a._x - b._x, a._y - b._y}; }
  friend constexpr bool operator==(WorldPoint, WorldPoint) = default;

 private:
  double _x;
  double _y;
};

inline constexpr WorldPoint WorldPoint::origin{0, 0};

std::ostream& operator<<(std::ostream& out, const WorldOffset& offset);
std::ostream& operator<<(std::ostream& out, const WorldPoint& point);

}  // namespace tabletop

template <>
struct std::hash<tabletop::WorldOffset> {
  std::size_t operator()(const tabletop::WorldOffset& o) const noexcept { return base::hashValues(o.dx(), o.dy()); }
};

template <>
struct std::hash<tabletop::WorldPoint> {
  std::size_t operator()(const tabletop::WorldPoint& p) const noexcept { return base::hashValues(p.x(), p.y()); }
};
