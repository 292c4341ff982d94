#pragma once
// The cell geometry of a grid configuration: SquareGrid for a scene with a square grid, Gridless for one
// without. Even a gridless scene has cells of the configured size and origin; it only stops snapping and
// measures straight-line distances. Callers reach it through GridConfiguration::geometry().
#include <span>
#include <string>

#include "tabletop_core/cell_range.h"
#include "tabletop_core/grid_cell.h"
#include "tabletop_core/grid_types.h"
#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

class GridGeometry {
 public:
  virtual ~GridGeometry() = default;

  // The side of a cell in world units.
  virtual double cellSize() const = 0;
  // The cell that contains a world point.
  virtual GridCell worldToCell(WorldPoint point) const = 0;
  // The cell's centre, for every anchor.
  virtual WorldPoint cellToWorld(GridCell cell, CellAnchor anchor = CellAnchor::center) const = 0;
  virtual WorldRect cellBounds(GridCell cell) const = 0;
  // The nearest grid corner (gridless: the point itself).
  virtual WorldPoint snapToCorner(WorldPoint point) const = 0;
  // The centre for a box of width × height cells dropped at `point` (gridless: the point itself).
  virtual WorldPoint snapCenter(WorldPoint point, double width, double height) const = 0;
  // The point a snapped ruler uses (square grid: the centre of the point's cell; gridless: the point).
  virtual WorldPoint rulerPoint(WorldPoint point) const = 0;
  // The cells a world rectangle touches.
  virtual CellRange cellsInRect(const WorldRect& rect) const = 0;
  // The length of a path of world points, in cells.
  virtual double measure(std::span<const WorldPoint> points) const = 0;

  virtual std::string toString() const = 0;

 protected:
  GridGeometry() = default;
  GridGeometry(const GridGeometry&) = default;
  GridGeometry& operator=(const GridGeometry&) = default;
};

}  // namespace tabletop
