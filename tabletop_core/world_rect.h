#pragma once
// An axis-aligned rectangle in world units. Its edges are finite and never inverted; it may have zero
// width or height.
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

#include "base/hash.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

class WorldRect {
 public:
  // Throws base::ArgumentError "WorldRect edges must be finite: ..." for a non-finite edge, then
  // "WorldRect edges are inverted: ..." when left > right or top > bottom.
  static WorldRect fromLTRB(double left, double top, double right, double bottom);
  // A negative width or height is an inverted rectangle.
  static WorldRect fromLTWH(double left, double top, double width, double height);
  static WorldRect fromCenter(WorldPoint center, double width, double height);
  // The rectangle spanned by two opposite corners in any order.
  static WorldRect fromPoints(WorldPoint a, WorldPoint b);

  double left() const { return _left; }
  double top() const { return _top; }
  double right() const { return _right; }
  double bottom() const { return _bottom; }
  double width() const { return _right - _left; }
  double height() const { return _bottom - _top; }
  WorldPoint center() const { return {(_left + _right) / 2, (_top + _bottom) / 2}; }
  WorldPoint bottomRight() const { return {_right, _bottom}; }

  // All edges inclusive; a NaN coordinate is outside.
  bool contains(WorldPoint point) const {
    return point.x() >= _left && point.x() <= _right && point.y() >= _top && point.y() <= _bottom;
  }
  // The overlap, none when the rectangles are apart; rectangles that only touch give a zero-size overlap.
  std::optional<WorldRect> intersection(const WorldRect& other) const;

  // "WorldRect.fromLTRB(0.0, 0.0, 10.0, 10.0)"
  std::string toString() const;

  friend bool operator==(const WorldRect&, const WorldRect&) = default;

 private:
  WorldRect(double left, double top, double right, double bottom)
      : _left(left), _top(top), _right(right), _bottom(bottom) {}
  double _left;
  double _top;
  double _right;
  double _bottom;
};

std::ostream& operator<<(std::ostream& out, const WorldRect& rect);

}  // namespace tabletop

template <>
struct std::hash<tabletop::WorldRect> {
  std::size_t operator()(const tabletop::WorldRect& r) const noexcept {
    return base::hashValues(r.left(), r.top(), r.right(), r.bottom());
  }
};
