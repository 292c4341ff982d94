#pragma once
// The geometry of a scene without a grid: cells of the configured size and origin still exist (bounds,
// ranges, the cell under a point), but nothing snaps and paths measure as straight lines.
#include <cstddef>
#include <iosfwd>
#include <string_view>

#include "base/hash.h"
#include "tabletop_core/square_grid.h"

namespace tabletop {

class Gridless final : public GridGeometry {
 public:
  // Throws like SquareGrid for a bad cell size or origin.
  Gridless(WorldPoint origin, double cellSize);

  // The square grid of this cell size and origin (equal diagonals) that the cell operations use.
  const SquareGrid& grid() const { return _grid; }

  double cellSize() const override { return _grid.cellSize(); }
  GridCell worldToCell(WorldPoint point) const override { return _grid.worldToCell(point); }
  WorldPoint cellToWorld(GridCell cell, CellAnchor anchor = CellAnchor::center) const override {
    return _grid.cellToWorld(cell, anchor);
  }
  WorldRect cellBounds(GridCell cell) const override { return _grid.cellBounds(cell); }
  WorldPoint snapToCorner(WorldPoint point) const override { return point; }
  WorldPoint snapCenter(WorldPoint point, double, double) const override { return point; }
  WorldPoint rulerPoint(WorldPoint point) const override { return point; }
  CellRange cellsInRect(const WorldRect& rect) const override { return _grid.cellsInRect(rect); }
  // The straight-line length of the path divided by the cell size.
  double measure(std::span<const WorldPoint> points) const override;

  // "Gridless(cellSize: 70.0, origin: WorldPoint(0.0, 0.0))"
  std::string toString() const override;

  friend bool operator==(const Gridless& a, const Gridless& b) { return a._grid == b._grid; }

 private:
  SquareGrid _grid;
};

std::ostream& operator<<(std::ostream& out, const Gridless& grid);

}  // namespace tabletop

template <>
struct std::hash<tabletop::Gridless> {
  std::size_t operator()(const tabletop::Gridless& g) const noexcept {
    return base::hashValues(std::string_view("Gridless"), g.grid());
  }
};
