#pragma once
// Boxes and circles that the table's tools drag or click onto a grid. Where the geometry is optional, a
// tool passes none when snapping is off for the gesture and the raw points are used.
#include "tabletop_core/grid_geometry.h"

namespace tabletop {

struct SnappedCircle {
  WorldPoint centre;
  double radius;
  friend bool operator==(const SnappedCircle&, const SnappedCircle&) = default;
};

class GridSnap {
 public:
  GridSnap() = delete;

  // The whole cells covered by the box between two points. Each axis on which the box is thinner than a
  // cell falls back to the first point's cell, so a drag along a line gives a one-cell strip.
  static WorldRect cells(WorldPoint a, WorldPoint b, const GridGeometry& geometry);
  // The nearer of the nearest grid corner and the centre of the cell under the point; the corner wins a tie.
  static WorldPoint cornerOrCentre(WorldPoint point, const GridGeometry& geometry);
  // With a geometry, the cell under the point; without, a square of side `size` centred on it.
  static WorldRect clickedBox(WorldPoint point, const GridGeometry* geometry, double size);
  // The circle a click places; the radius is kept as given.
  static SnappedCircle clickedCircle(WorldPoint point, const GridGeometry* geometry, double radius);
  // A circle dragged from `centre` to `edge`: its radius is a whole number of cells, at least one.
  static SnappedCircle circle(WorldPoint centre, WorldPoint edge, const GridGeometry& geometry);
};

}  // namespace tabletop
