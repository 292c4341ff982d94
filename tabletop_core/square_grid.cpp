#include "tabletop_core/square_grid.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "base/errors.h"
#include "base/number_checks.h"
#include "base/number_text.h"
#include "tabletop_core/cell_rounding.h"

namespace tabletop {

namespace {

WorldPoint requireOrigin(WorldPoint origin) {
  if (!std::isfinite(origin.x()) || !std::isfinite(origin.y())) {
    throw base::ArgumentError("origin", "must be finite", origin.toString());
  }
  return origin;
}

std::vector<double> linesAlong(double lowUnits, double highUnits, double cellSize, double origin) {
  std::vector<double> lines;
  const std::int64_t first = toCellIndex(tolerantCeil(lowUnits));
  const std::int64_t last = toCellIndex(tolerantFloor(highUnits));
  for (std::int64_t i = first; i <= last; ++i) {
    lines.push_back(static_cast<double>(i) * cellSize + origin);
    if (i == last) break;  // also ends a range that reaches the top of the index range
  }
  return lines;
}

}  // namespace

SquareGrid::SquareGrid(WorldPoint origin, double cellSize, DiagonalRule diagonalRule)
    : _cellSize(base::requirePositive("cellSize", cellSize)),
      _origin(requireOrigin(origin)),
      _diagonalRule(diagonalRule) {}

GridCell SquareGrid::worldToCell(WorldPoint point) const {
  return {toCellIndex(tolerantFloor(unitsX(point.x()))), toCellIndex(tolerantFloor(unitsY(point.y())))};
}

WorldPoint SquareGrid::cellToWorld(GridCell cell, CellAnchor) const {
  return {_origin.x() + (static_cast<double>(cell.x()) + 0.5) * _cellSize,
          _origin.y() + (static_cast<double>(cell.y()) + 0.5) * _cellSize};
}

WorldRect SquareGrid::cellBounds(GridCell cell) const {
  return WorldRect::fromLTWH(_origin.x() + static_cast<double>(cell.x()) * _cellSize,
                             _origin.y() + static_cast<double>(cell.y()) * _cellSize, _cellSize, _cellSize);
}

WorldPoint SquareGrid::snapToCorner(WorldPoint point) const {
  return {gridRound(unitsX(point.x())) * _cellSize + _origin.x(),
          gridRound(unitsY(point.y())) * _cellSize + _origin.y()};
}

WorldPoint SquareGrid::snapCenter(WorldPoint point, double width, double height) const {
  const double sx = width < 1 ? 1 : width;
  const double sy = height < 1 ? 1 : height;
  return {(gridRound(unitsX(point.x()) - sx / 2) + sx / 2) * _cellSize + _origin.x(),
          (gridRound(unitsY(point.y()) - sy / 2) + sy / 2) * _cellSize + _origin.y()};
}

WorldPoint SquareGrid::rulerPoint(WorldPoint point) const { return cellToWorld(worldToCell(point)); }

CellRange SquareGrid::cellsInRect(const WorldRect& rect) const {
  const double fromX = tolerantFloor(unitsX(rect.left()));
  const double fromY = tolerantFloor(unitsY(rect.top()));
  const double toX = std::max(tolerantCeil(unitsX(rect.right())) - 1, fromX);
  const double toY = std::max(tolerantCeil(unitsY(rect.bottom())) - 1, fromY);
  return CellRange({toCellIndex(fromX), toCellIndex(fromY)}, {toCellIndex(toX), toCellIndex(toY)});
}

double SquareGrid::measure(std::span<const WorldPoint> points) const {
  if (points.size() < 2) return 0;
  // Cell differences are taken in doubles: cells far apart (a point far off the map saturates its cell
  // index) would overflow 64-bit integers. Counts are exact up to 2^53 cells.
  const auto delta = [](std::int64_t a, std::int64_t b) {
    return std::fabs(static_cast<double>(a) - static_cast<double>(b));
  };
  double total = 0;
  double diagonals = 0;  // taken so far on the whole path
  GridCell previous = worldToCell(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) {
    const GridCell cell = worldToCell(points[i]);
    const double dx = delta(cell.x(), previous.x());
    const double dy = delta(cell.y(), previous.y());
    const double steps = std::min(dx, dy);
    double cost = std::max(dx, dy);
    if (_diagonalRule == DiagonalRule::alternating) {
      cost += std::floor((diagonals + steps) / 2) - std::floor(diagonals / 2);
    }
    diagonals += steps;
    total += cost;
    previous = cell;
  }
  return total;
}

GridLines SquareGrid::linesIn(const WorldRect& rect) const {
  return {linesAlong(unitsX(rect.left()), unitsX(rect.right()), _cellSize, _origin.x()),
          linesAlong(unitsY(rect.top()), unitsY(rect.bottom()), _cellSize, _origin.y())};
}

std::string SquareGrid::toString() const {
  return "SquareGrid(cellSize: " + base::formatNumber(_cellSize) + ", origin: " + _origin.toString() +
         ", diagonalRule: " + name(_diagonalRule) + ")";
}

std::ostream& operator<<(std::ostream& out, const SquareGrid& grid) { return out << grid.toString(); }

}  // namespace tabletop
