#include "tabletop_core/grid_configuration.h"

#include <cmath>
#include <ostream>

#include "base/number_checks.h"
#include "base/number_text.h"
#include "tabletop_core/gridless.h"
#include "tabletop_core/square_grid.h"

namespace tabletop {

namespace {

std::shared_ptr<const GridGeometry> makeGeometry(GridType type, WorldPoint origin, double cellSize, DiagonalRule rule) {
  if (type == GridType::none) return std::make_shared<const Gridless>(origin, cellSize);
  return std::make_shared<const SquareGrid>(origin, cellSize, rule);
}

}  // namespace

GridConfiguration::GridConfiguration(GridSettings settings)
    : _type(settings.type),
      _cellSize(settings.cellSize),
      _origin(settings.origin),
      _diagonalRule(settings.diagonalRule),
      _distancePerCell(settings.distancePerCell),
      _unit(std::move(settings.unit)),
      _visible(settings.visible),
      _snap(settings.snap),
      _geometry(makeGeometry(_type, _origin, _cellSize, _diagonalRule)) {
  base::requirePositive("distancePerCell", _distancePerCell);
}

GridConfiguration GridConfiguration::copyWith(const GridChanges& changes) const {
  return GridConfiguration(GridSettings{
      .type = changes.type.value_or(_type),
      .cellSize = changes.cellSize.value_or(_cellSize),
      .origin = changes.origin.value_or(_origin),
      .diagonalRule = changes.diagonalRule.value_or(_diagonalRule),
      .distancePerCell = changes.distancePerCell.value_or(_distancePerCell),
      .unit = changes.unit.value_or(_unit),
      .visible = changes.visible.value_or(_visible),
      .snap = changes.snap.value_or(_snap),
  });
}

double GridConfiguration::measure(std::span<const WorldPoint> points) const {
  return _geometry->measure(points) * _distancePerCell;
}

std::string GridConfiguration::formatDistance(double distance) const { return formatNumber(distance) + " " + _unit; }

std::string GridConfiguration::formatNumber(double value) {
  // Only measured distances come here; anything else is written as a plain number.
  if (!std::isfinite(value)) return base::formatNumber(value);
  double tenths = std::round(value * 10);
  const bool whole = std::fmod(tenths, 10) == 0;
  return base::formatFixed(tenths / 10, whole ? 0 : 1);
}

WorldPoint GridConfiguration::placeCenter(WorldPoint point, double width, double height) const {
  return _snap ? _geometry->snapCenter(point, width, height) : point;
}

std::string GridConfiguration::toString() const {
  return "GridConfiguration(" + name(_type) + ", cellSize: " + base::formatNumber(_cellSize) +
         ", origin: " + _origin.toString() + ", diagonalRule: " + name(_diagonalRule) + ", " +
         base::formatNumber(_distancePerCell) + " " + _unit + " per cell, visible: " + (_visible ? "true" : "false") +
         ", snap: " + (_snap ? "true" : "false") + ")";
}

bool operator==(const GridConfiguration& a, const GridConfiguration& b) {
  return a._type == b._type && a._cellSize == b._cellSize && a._origin == b._origin &&
         a._diagonalRule == b._diagonalRule && a._distancePerCell == b._distancePerCell && a._unit == b._unit &&
         a._visible == b._visible && a._snap == b._snap;
}

std::ostream& operator<<(std::ostream& out, const GridConfiguration& grid) { return out << grid.toString(); }

}  // namespace tabletop
