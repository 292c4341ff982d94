#pragma once
// What the drawing tools do to a shape while it is dragged: hold its proportions, turn a line to 45-degree
// steps, and map a drawing's points from its old box to a new one.
#include <span>
#include <vector>

#include "tabletop_core/drawing_kind.h"
#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

// The drag end that makes the box from `start` regular: a square (a circle for an ellipse), or a box
// √3 / 2 as high as wide for a triangle or hexagon. It lies on the drag's side of `start` in each axis.
WorldPoint regularBoxEnd(DrawingKind kind, WorldPoint start, WorldPoint drag);

// `end` turned about `start` to the nearest multiple of 45 degrees, at the same distance.
WorldPoint constrained45(WorldPoint start, WorldPoint end);

// The points mapped from the rectangle `from` to `to`; along an axis where `from` has no extent they only
// move with the rectangle.
std::vector<WorldPoint> scaleDrawing(std::span<const WorldPoint> points, const WorldRect& from, const WorldRect& to);

}  // namespace tabletop
