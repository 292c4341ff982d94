#pragma once
// A scene's grid: square or none, the cell size and origin, the distance one cell counts for and how
// diagonals count. The configuration builds its GridGeometry when it is constructed, so the two always
// agree; copies share the geometry.
//
//   GridConfiguration grid({.cellSize = 50, .distancePerCell = 1.5, .unit = "m"});
//   double feet = grid.measure(path);                       // in the grid's unit
//   GridConfiguration gridless = grid.copyWith({.type = GridType::none});
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/hash.h"
#include "tabletop_core/grid_geometry.h"
#include "tabletop_core/grid_types.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

// The constructor's arguments, each with its default.
struct GridSettings {
  GridType type = GridType::square;
  double cellSize = 70;                    // world units (map pixels); finite and > 0
  WorldPoint origin = WorldPoint::origin;  // the top-left corner of cell (0, 0); finite
  DiagonalRule diagonalRule = DiagonalRule::equal;
  double distancePerCell = 5;  // finite and > 0
  std::string unit = "ft";
  bool visible = true;  // the grid lines are drawn (never on a gridless scene)
  bool snap = true;     // token placement and moves snap to the grid
};

// The arguments of copyWith: each set field replaces the configuration's own.
struct GridChanges {
  std::optional<GridType> type = std::nullopt;
  std::optional<double> cellSize = std::nullopt;
  std::optional<WorldPoint> origin = std::nullopt;
  std::optional<DiagonalRule> diagonalRule = std::nullopt;
  std::optional<double> distancePerCell = std::nullopt;
  std::optional<std::string> unit = std::nullopt;
  std::optional<bool> visible = std::nullopt;
  std::optional<bool> snap = std::nullopt;
};

class GridConfiguration {
 public:
  // Throws base::ArgumentError naming "cellSize", then "origin", then "distancePerCell".
  GridConfiguration() : GridConfiguration(GridSettings{}) {}
  explicit GridConfiguration(GridSettings settings);

  GridType type() const { return _type; }
  double cellSize() const { return _cellSize; }
  WorldPoint origin() const { return _origin; }
  DiagonalRule diagonalRule() const { return _diagonalRule; }
  double distancePerCell() const { return _distancePerCell; }
  const std::string& unit() const { return _unit; }
  bool visible() const { return _visible; }
  bool snap() const { return _snap; }
  // A SquareGrid for a square grid, a Gridless for none.
  const GridGeometry& geometry() const { return *_geometry; }

  // A configuration built anew, so validated and with a fresh geometry.
  GridConfiguration copyWith(const GridChanges& changes) const;

  // The length of a path in the configuration's distance unit.
  double measure(std::span<const WorldPoint> points) const;
  // "15 ft", "7.5 ft"
  std::string formatDistance(double distance) const;
  // Rounded to one decimal (halves away from zero), printed without decimals when whole: 7.25 → "7.3",
  // 14.96 → "15".
  static std::string formatNumber(double value);
  // Where to put the centre of something width × height cells large dropped at `point`: snapped when the
  // configuration snaps, else the point itself.
  WorldPoint placeCenter(WorldPoint point, double width, double height) const;

  // "GridConfiguration(square, cellSize: 70.0, origin: WorldPoint(0.0, 0.0), diagonalRule: equal,
  // 5.0 ft per cell, visible: true, snap: true)"
  std::string toString() const;

  // Compares the eight settings, not the geometry object.
  friend bool operator==(const GridConfiguration& a, const GridConfiguration& b);

 private:
  GridType _type;
  double _cellSize;
  WorldPoint _origin;
  DiagonalRule _diagonalRule;
  double _distancePerCell;
  std::string _unit;
  bool _visible;
  bool _snap;
  std::shared_ptr<const GridGeometry> _geometry;
};

std::ostream& operator<<(std::ostream& out, const GridConfiguration& grid);

}  // namespace tabletop

template <>
struct std::hash<tabletop::GridConfiguration> {
  std::size_t operator()(const tabletop::GridConfiguration& g) const noexcept {
    return base::hashValues(g.type(), g.cellSize(), g.origin(), g.diagonalRule(), g.distancePerCell(), g.unit(),
                            g.visible(), g.snap());
  }
};
