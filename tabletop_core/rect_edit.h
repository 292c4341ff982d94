#pragma once
// Moving and resizing world rectangles (spawn areas, drawings), snapped to the grid when a geometry is
// given; tools pass none when snapping is off for the gesture.
#include <optional>
#include <string>

#include "tabletop_core/grid_geometry.h"

namespace tabletop {

// The corners of a rectangle, clockwise from the top-left.
enum class RectCorner { topLeft, topRight, bottomRight, bottomLeft };

// The corner's point on `rect`.
WorldPoint pointOf(RectCorner corner, const WorldRect& rect);
// topLeft ↔ bottomRight, topRight ↔ bottomLeft.
RectCorner opposite(RectCorner corner);
// "RectCorner.topLeft"
std::string toString(RectCorner corner);

class RectEdit {
 public:
  RectEdit() = delete;

  // Moved by (dx, dy), the top-left corner snapped to a grid corner, and kept inside `bounds` on each axis
  // where the rectangle fits in them.
  static WorldRect moved(const WorldRect& rect, const GridGeometry* geometry, const WorldRect& bounds, double dx,
                         double dy);
  // One corner dragged to `point` while the opposite one stays. The rectangle never flips: it stops at
  // `minSize` (with a geometry, at least one cell). With `keepAspect` it keeps its proportions, in whole
  // cells on a grid.
  static WorldRect resized(const WorldRect& rect, RectCorner corner, WorldPoint point, const GridGeometry* geometry,
                           bool keepAspect, double minSize);
  // The corner nearest to `point` within `maxDistance` (inclusive); of corners at an equal distance the
  // later one clockwise from the top-left wins.
  static std::optional<RectCorner> cornerAt(const WorldRect& rect, WorldPoint point, double maxDistance);
};

}  // namespace tabletop
