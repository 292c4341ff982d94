#include "tabletop_core/ruler.h"

#include <cmath>
#include <ostream>
#include <span>

#include "base/errors.h"
#include "base/number_text.h"

namespace tabletop {

namespace {

std::string listText(const std::vector<WorldPoint>& points) {
  std::string text = "[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) text += ", ";
    text += points[i].toString();
  }
  return text + "]";
}

std::vector<WorldPoint> withEnd(const std::vector<WorldPoint>& waypoints, WorldPoint end) {
  std::vector<WorldPoint> all;
  all.reserve(waypoints.size() + 1);
  all.insert(all.end(), waypoints.begin(), waypoints.end());
  all.push_back(end);
  return all;
}

}  // namespace

Ruler::Ruler(WorldPoint start, bool snapped) : Ruler(base::Shared(std::vector{start}), start, snapped) {}

Ruler Ruler::through(std::vector<WorldPoint> waypoints, WorldPoint end, bool snapped) {
  if (waypoints.empty()) throw base::ArgumentError("waypoints", "has no start", listText(waypoints));
  return Ruler(base::Shared(std::move(waypoints)), end, snapped);
}

Ruler Ruler::moveTo(WorldPoint end) const { return Ruler(_waypoints, end, _snapped); }

Ruler Ruler::addWaypoint(const GridConfiguration& grid) const {
  const std::vector<WorldPoint> drawn = points(grid);
  const WorldPoint last = drawn[drawn.size() - 2];
  const WorldPoint end = drawn.back();
  if (last.x() == end.x() && last.y() == end.y()) return *this;
  return Ruler(base::Shared(withEnd(*_waypoints, _end)), _end, _snapped);
}

Ruler Ruler::removeWaypoint() const {
  if (_waypoints->size() == 1) return *this;
  return Ruler(base::Shared(std::vector(_waypoints->begin(), _waypoints->end() - 1)), _end, _snapped);
}

Ruler Ruler::withSnapped(bool snapped) const {
  if (snapped == _snapped) return *this;
  return Ruler(_waypoints, _end, snapped);
}

std::vector<WorldPoint> Ruler::points(const GridConfiguration& grid) const {
  std::vector<WorldPoint> all = withEnd(*_waypoints, _end);
  if (measuresCells(grid)) {
    for (WorldPoint& p : all) p = grid.geometry().rulerPoint(p);
  }
  return all;
}

std::vector<double> Ruler::totals(const GridConfiguration& grid) const {
  const std::vector<WorldPoint> all = withEnd(*_waypoints, _end);
  std::vector<double> totals;
  totals.reserve(all.size() - 1);
  if (measuresCells(grid)) {
    // Each total measures the whole path so far, so alternating diagonals keep counting across turns.
    const std::span<const WorldPoint> path(all);
    for (std::size_t k = 2; k <= all.size(); ++k) totals.push_back(grid.measure(path.first(k)));
  } else {
    double total = 0;
    for (std::size_t i = 1; i < all.size(); ++i) {
      total += all[i].distanceTo(all[i - 1]) / grid.cellSize() * grid.distancePerCell();
      totals.push_back(total);
    }
  }
  return totals;
}

std::vector<std::string> Ruler::labels(const GridConfiguration& grid) const {
  const std::vector<double> distances = totals(grid);
  std::vector<std::string> labels;
  labels.reserve(distances.size());
  if (!measuresCells(grid)) {
    for (double d : distances) labels.push_back(base::formatFixed(d, 1) + " " + grid.unit());
    return labels;
  }
  for (std::size_t i = 0; i + 1 < distances.size(); ++i) {
    labels.push_back(GridConfiguration::formatNumber(distances[i]) + " " + grid.unit());
  }
  const double last = distances.back();
  const double squares = std::round(last / grid.distancePerCell());
  const std::string count = squares == 1 ? "1 square" : base::formatFixed(squares, 0) + " squares";
  labels.push_back(grid.formatDistance(last) + " (" + count + ")");
  return labels;
}

std::string Ruler::toString() const {
  return "Ruler(" + listText(*_waypoints) + " → " + _end.toString() + (_snapped ? ", snapped" : "") + ")";
}

std::ostream& operator<<(std::ostream& out, const Ruler& ruler) { return out << ruler.toString(); }

}  // namespace tabletop
