#pragma once
// A measuring path on the table: a start, the turns added on the way, and the end under the pointer.
// Snapped rulers measure cell to cell on a square grid. The waypoints live in shared storage, so copies
// are cheap, and an edit that changes nothing returns a ruler for which isSameAs holds.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/shared.h"
#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

class Ruler {
 public:
  // A ruler that starts and ends at `start`.
  explicit Ruler(WorldPoint start, bool snapped = false);
  // A ruler over the given waypoints (the first is the start); throws base::ArgumentError naming
  // "waypoints" ("has no start") for an empty list.
  static Ruler through(std::vector<WorldPoint> waypoints, WorldPoint end, bool snapped);

  const std::vector<WorldPoint>& waypoints() const { return *_waypoints; }
  WorldPoint end() const { return _end; }
  bool snapped() const { return _snapped; }

  Ruler moveTo(WorldPoint end) const;
  // The current end becomes a turn; this ruler when the end lies on the last waypoint as measured.
  Ruler addWaypoint(const GridConfiguration& grid) const;
  // Drops the last turn; this ruler when only the start is left.
  Ruler removeWaypoint() const;
  Ruler withSnapped(bool snapped) const;

  // The waypoints and the end, each moved to its cell's centre when snapped on a square grid.
  std::vector<WorldPoint> points(const GridConfiguration& grid) const;
  // The running distance, in the grid's unit, at every turn and at the end; never empty.
  std::vector<double> totals(const GridConfiguration& grid) const;
  // One label per total: "12.5 ft"; snapped on a square grid "10 ft", ending in "15 ft (3 squares)".
  std::vector<std::string> labels(const GridConfiguration& grid) const;

  // Whether both rulers share their waypoint storage and agree in end and flag ("the same ruler").
  bool isSameAs(const Ruler& other) const {
    return _waypoints.isSameAs(other._waypoints) && _end == other._end && _snapped == other._snapped;
  }

  // "Ruler([WorldPoint(0.0, 0.0)] → WorldPoint(35.0, 0.0), snapped)"
  std::string toString() const;

  friend bool operator==(const Ruler&, const Ruler&) = default;

 private:
  Ruler(base::Shared<std::vector<WorldPoint>> waypoints, WorldPoint end, bool snapped)
      : _waypoints(std::move(waypoints)), _end(end), _snapped(snapped) {}
  bool measuresCells(const GridConfiguration& grid) const { return _snapped && grid.type() == GridType::square; }

  base::Shared<std::vector<WorldPoint>> _waypoints;
  WorldPoint _end;
  bool _snapped;
};

std::ostream& operator<<(std::ostream& out, const Ruler& ruler);

}  // namespace tabletop

template <>
struct std::hash<tabletop::Ruler> {
  std::size_t operator()(const tabletop::Ruler& r) const noexcept {
    return base::hashRange(base::hashValues(r.end(), r.snapped()), r.waypoints());
  }
};
