#pragma once
// A square grid: cells of `cellSize` world units, cell (0, 0) with its top-left corner at `origin`, and
// the rule by which diagonal steps count.
#include <cstddef>
#include <iosfwd>
#include <vector>

#include "base/hash.h"
#include "tabletop_core/grid_geometry.h"

namespace tabletop {

// The grid lines inside a rectangle: x positions of the vertical lines and y positions of the horizontal
// ones, each ascending.
struct GridLines {
  std::vector<double> xs;
  std::vector<double> ys;
  friend bool operator==(const GridLines&, const GridLines&) = default;
};

class SquareGrid final : public GridGeometry {
 public:
  // Throws base::ArgumentError naming "cellSize" unless it is finite and > 0, then "origin" unless both
  // coordinates are finite.
  SquareGrid(WorldPoint origin, double cellSize, DiagonalRule diagonalRule = DiagonalRule::equal);

  double cellSize() const override { return _cellSize; }
  WorldPoint origin() const { return _origin; }
  DiagonalRule diagonalRule() const { return _diagonalRule; }

  GridCell worldToCell(WorldPoint point) const override;
  WorldPoint cellToWorld(GridCell cell, CellAnchor anchor = CellAnchor::center) const override;
  WorldRect cellBounds(GridCell cell) const override;
  WorldPoint snapToCorner(WorldPoint point) const override;
  // An odd-sized box centres on a cell centre, an even-sized one on a grid crossing; a box smaller than a
  // cell snaps like one cell.
  WorldPoint snapCenter(WorldPoint point, double width, double height) const override;
  WorldPoint rulerPoint(WorldPoint point) const override;
  // A rectangle whose right or bottom edge lies on a grid line does not touch the cell beyond it; one
  // thinner than a cell still yields the cell its left or top edge is in.
  CellRange cellsInRect(const WorldRect& rect) const override;
  // Cell to cell: a leg costs max(|Δcolumns|, |Δrows|); under the alternating rule every second diagonal
  // of the whole path, counted across legs, costs one cell more.
  double measure(std::span<const WorldPoint> points) const override;

  GridLines linesIn(const WorldRect& rect) const;

  // "SquareGrid(cellSize: 70.0, origin: WorldPoint(0.0, 0.0), diagonalRule: equal)"
  std::string toString() const override;

  friend bool operator==(const SquareGrid& a, const SquareGrid& b) {
    return a._cellSize == b._cellSize && a._origin == b._origin && a._diagonalRule == b._diagonalRule;
  }

 private:
  double unitsX(double x) const { return (x - _origin.x()) / _cellSize; }
  double unitsY(double y) const { return (y - _origin.y()) / _cellSize; }

  double _cellSize;
  WorldPoint _origin;
  DiagonalRule _diagonalRule;
};

std::ostream& operator<<(std::ostream& out, const SquareGrid& grid);

}  // namespace tabletop

template <>
struct std::hash<tabletop::SquareGrid> {
  std::size_t operator()(const tabletop::SquareGrid& g) const noexcept {
    return base::hashValues(g.cellSize(), g.origin(), g.diagonalRule());
  }
};
