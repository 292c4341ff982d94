#include "tabletop_core/spell_area.h"

#include <algorithm>
#include <cmath>

#include "tabletop_core/shape_size.h"

namespace tabletop {

namespace {

// The step of a template's size on a scene without a grid, in its distance unit.
constexpr double gridlessStep = 5;

std::optional<std::string> nounOf(DrawingKind kind) {
  switch (kind) {
    case DrawingKind::cone:
      return "cone";
    case DrawingKind::sphere:
      return "sphere";
    case DrawingKind::cube:
      return "cube";
    case DrawingKind::lineArea:
      return "line";
    case DrawingKind::cylinder:
      return "cylinder";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> SpellArea::label(const Drawing& drawing, const GridConfiguration& grid) {
  const std::optional<std::string> noun = nounOf(drawing.kind());
  if (!noun) return std::nullopt;
  const double length = size(drawing, grid);
  if (drawing.kind() == DrawingKind::lineArea) {
    return ShapeSize::formatPair(grid, length, drawing.areaWidth().value_or(0) / unitsPerDistance(grid)) + " " + *noun;
  }
  return grid.formatDistance(length) + " " + *noun;
}

double SpellArea::size(const Drawing& drawing, const GridConfiguration& grid) {
  return drawing.points().front().distanceTo(drawing.points().back()) / unitsPerDistance(grid);
}

WorldPoint SpellArea::sized(WorldPoint start, WorldPoint drag, const GridConfiguration& grid, bool free) {
  const WorldOffset d = drag - start;
  const double length = start.distanceTo(drag);
  if (length == 0) return start;
  const double perUnit = unitsPerDistance(grid);
  double units = 0;
  if (free) {
    units = std::max(std::round(length / perUnit * 10) / 10, 0.1);
  } else {
    const double step = grid.type() == GridType::none ? gridlessStep : grid.distancePerCell();
    units = std::max(1.0, std::round(length / perUnit / step)) * step;
  }
  return start + d * (units * perUnit / length);
}

}  // namespace tabletop
