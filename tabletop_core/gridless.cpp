#include "tabletop_core/gridless.h"

#include <ostream>

#include "base/number_text.h"

namespace tabletop {

Gridless::Gridless(WorldPoint origin, double cellSize) : _grid(origin, cellSize) {}

double Gridless::measure(std::span<const WorldPoint> points) const {
  double length = 0;
  for (std::size_t i = 1; i < points.size(); ++i) length += points[i].distanceTo(points[i - 1]);
  return length / _grid.cellSize();
}

std::string Gridless::toString() const {
  return "Gridless(cellSize: " + base::formatNumber(_grid.cellSize()) + ", origin: " + _grid.origin().toString() + ")";
}

std::ostream& operator<<(std::ostream& out, const Gridless& grid) { return out << grid.toString(); }

}  // namespace tabletop
