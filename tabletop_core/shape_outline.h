#pragma once
// The geometry of each drawing kind: the closed outline of its area, the polylines it is painted and
// measured with, the arrow head, and the even-odd point-in-polygon test. A closed polygon repeats its
// first point at the end; the ellipse-like outlines (ellipse, sphere, cylinder) are 65 points on the curve
// whose last equals the first up to rounding.
//
//   auto outline = shapeOutline(DrawingKind::cone, points, std::nullopt);  // apex, far corners, apex
//   bool inside = outline && insidePolygon(*outline, pointer);
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "tabletop_core/drawing_kind.h"
#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

using Polyline = std::vector<WorldPoint>;

// The frame of a segment a → b: its length, the unit vector along it ((1, 0) when a and b coincide) and
// the normal (−along.y, along.x).
struct SegmentAxes {
  double length;
  WorldOffset along;
  WorldOffset normal;
};
SegmentAxes segmentAxes(WorldPoint a, WorldPoint b);

// The outline of a kind's area from its points (at least one), or none for freehand, line, arrow, cross
// and text. `areaWidth` is the width of a line area (none counts as 0) and is ignored by other kinds.
std::optional<Polyline> shapeOutline(DrawingKind kind, std::span<const WorldPoint> points,
                                     std::optional<double> areaWidth);

// The polylines a drawing is painted with: the points themselves for freehand and line, the two diagonals
// of a cross, an arrow's shaft followed by its head, the frame of `box` for a note (which needs the box),
// and the outline for every other kind. Throws base::ArgumentError when a note has no box.
std::vector<Polyline> shapeStrokes(DrawingKind kind, std::span<const WorldPoint> points,
                                   std::optional<double> areaWidth, const std::optional<WorldRect>& box,
                                   double headSize);

struct ArrowHead {
  std::array<WorldPoint, 4> triangle;  // tip, one base corner, the other, tip
  WorldPoint baseCenter;               // where the shaft ends
};

// A head `size` wide and `size` long, but never longer than the arrow; none when tail and tip coincide or
// the size is not above 0.
std::optional<ArrowHead> arrowHead(WorldPoint tail, WorldPoint tip, double size);

// Even-odd crossing test; a closed polygon's repeated point adds nothing.
bool insidePolygon(std::span<const WorldPoint> polygon, WorldPoint point);

}  // namespace tabletop
