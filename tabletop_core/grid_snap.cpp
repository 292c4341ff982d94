#include "tabletop_core/grid_snap.h"

#include <algorithm>
#include <cmath>

namespace tabletop {

WorldRect GridSnap::cells(WorldPoint a, WorldPoint b, const GridGeometry& geometry) {
  const WorldPoint c1 = geometry.snapToCorner({std::min(a.x(), b.x()), std::min(a.y(), b.y())});
  const WorldPoint c2 = geometry.snapToCorner({std::max(a.x(), b.x()), std::max(a.y(), b.y())});
  const WorldRect first = geometry.cellBounds(geometry.worldToCell(a));
  const double size = geometry.cellSize();
  const bool spansX = c2.x() > c1.x();
  const bool spansY = c2.y() > c1.y();
  return WorldRect::fromLTRB(spansX ? c1.x() : first.left(), spansY ? c1.y() : first.top(),
                             spansX ? c2.x() : first.left() + size, spansY ? c2.y() : first.top() + size);
}

WorldPoint GridSnap::cornerOrCentre(WorldPoint point, const GridGeometry& geometry) {
  const WorldPoint corner = geometry.snapToCorner(point);
  const WorldPoint centre = geometry.cellToWorld(geometry.worldToCell(point));
  return corner.distanceTo(point) <= centre.distanceTo(point) ? corner : centre;
}

WorldRect GridSnap::clickedBox(WorldPoint point, const GridGeometry* geometry, double size) {
  if (geometry) return geometry->cellBounds(geometry->worldToCell(point));
  return WorldRect::fromCenter(point, size, size);
}

SnappedCircle GridSnap::clickedCircle(WorldPoint point, const GridGeometry* geometry, double radius) {
  return {geometry ? cornerOrCentre(point, *geometry) : point, radius};
}

SnappedCircle GridSnap::circle(WorldPoint centre, WorldPoint edge, const GridGeometry& geometry) {
  const WorldPoint c = cornerOrCentre(centre, geometry);
  const double cells = std::max(std::round(c.distanceTo(edge) / geometry.cellSize()), 1.0);
  return {c, cells * geometry.cellSize()};
}

}  // namespace tabletop
