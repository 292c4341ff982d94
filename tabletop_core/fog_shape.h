#pragma once
// The areas a fog region reveals or hides: a rectangle, a circle, or a brush stroke (the area a disc of
// the given radius sweeps along a polyline). Each kind tests points edges included and knows its bounds.
// `FogShape` holds one kind by value; shapes of different kinds are never equal.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "base/shared.h"
#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

class FogRect {
 public:
  // Throws base::ArgumentError "rect" "is empty" when the width or the height is zero.
  explicit FogRect(const WorldRect& rect);

  const WorldRect& rect() const { return _rect; }
  bool contains(WorldPoint point) const { return _rect.contains(point); }
  const WorldRect& bounds() const { return _rect; }
  // "FogRect(WorldRect.fromLTRB(0.0, 0.0, 10.0, 10.0))"
  std::string toString() const;

  friend bool operator==(const FogRect&, const FogRect&) = default;

 private:
  WorldRect _rect;
};

class FogCircle {
 public:
  // Throws base::ArgumentError "center" "must be finite", then "radius" "must be finite and > 0".
  FogCircle(WorldPoint center, double radius);

  WorldPoint center() const { return _center; }
  double radius() const { return _radius; }
  bool contains(WorldPoint point) const { return point.distanceTo(_center) <= _radius; }
  const WorldRect& bounds() const { return _bounds; }
  // "FogCircle(WorldPoint(5.0, 5.0), 3.0)"
  std::string toString() const;

  friend bool operator==(const FogCircle& a, const FogCircle& b) {
    return a._center == b._center && a._radius == b._radius;
  }

 private:
  WorldPoint _center;
  double _radius;
  WorldRect _bounds;
};

class FogStroke {
 public:
  // Throws base::ArgumentError "points" "is empty", then "points" "must be finite" with the first bad
  // point, then "radius" "must be finite and > 0".
  FogStroke(std::vector<WorldPoint> points, double radius);

  const std::vector<WorldPoint>& points() const { return *_points; }
  double radius() const { return _radius; }
  // Within the radius of the single point, or of some segment between consecutive points.
  bool contains(WorldPoint point) const;
  // The box of the points grown by the radius.
  const WorldRect& bounds() const { return _bounds; }
  // "FogStroke(3 points, 12.0)"
  std::string toString() const;

  friend bool operator==(const FogStroke& a, const FogStroke& b) {
    return a._radius == b._radius && a._points == b._points;
  }

 private:
  base::Shared<std::vector<WorldPoint>> _points;
  double _radius;
  WorldRect _bounds;
};

class FogShape {
 public:
  using Kind = std::variant<FogRect, FogCircle, FogStroke>;

  // Implicit, so that a region can be built from any kind.
  FogShape(FogRect rect) : _kind(std::move(rect)) {}
  FogShape(FogCircle circle) : _kind(std::move(circle)) {}
  FogShape(FogStroke stroke) : _kind(std::move(stroke)) {}

  const Kind& kind() const { return _kind; }
  // The shape as one kind, or null when it is another.
  template <class T>
  const T* as() const {
    return std::get_if<T>(&_kind);
  }

  bool contains(WorldPoint point) const;
  const WorldRect& bounds() const;
  std::string toString() const;

  friend bool operator==(const FogShape&, const FogShape&) = default;

 private:
  Kind _kind;
};

std::ostream& operator<<(std::ostream& out, const FogShape& shape);

}  // namespace tabletop

template <>
struct std::hash<tabletop::FogShape> {
  std::size_t operator()(const tabletop::FogShape& shape) const noexcept;
};
