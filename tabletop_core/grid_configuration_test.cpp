#include "tabletop_core/grid_configuration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tabletop_core/gridless.h"
#include "tabletop_core/square_grid.h"
#include "testing/error_matchers.h"

namespace tabletop {
namespace {

constexpr double gridInf = std::numeric_limits<double>::infinity();
using testing_support::throwsArgumentError;

TEST(GridConfiguration, DefaultsToAFiveFootSquareGrid) {
  const GridConfiguration grid;
  EXPECT_EQ(grid.type(), GridType::square);
  EXPECT_EQ(grid.cellSize(), 70);
  EXPECT_EQ(grid.origin(), WorldPoint::origin);
  EXPECT_EQ(grid.diagonalRule(), DiagonalRule::equal);
  EXPECT_EQ(grid.distancePerCell(), 5);
  EXPECT_EQ(grid.unit(), "ft");
  EXPECT_TRUE(grid.visible());
  EXPECT_TRUE(grid.snap());
  const auto* square = dynamic_cast<const SquareGrid*>(&grid.geometry());
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(*square, SquareGrid(WorldPoint::origin, 70));
  EXPECT_EQ(grid.toString(),
            "GridConfiguration(square, cellSize: 70.0, origin: WorldPoint(0.0, 0.0), diagonalRule: equal, "
            "5.0 ft per cell, visible: true, snap: true)");
}

TEST(GridConfiguration, GridlessStillHasCellsButDoesNotSnap) {
  const GridConfiguration grid(
      {.type = GridType::none, .cellSize = 50, .origin = {10, 20}, .diagonalRule = DiagonalRule::alternating});
  const auto* gridless = dynamic_cast<const Gridless*>(&grid.geometry());
  ASSERT_NE(gridless, nullptr);
  EXPECT_EQ(gridless->grid(), SquareGrid({10, 20}, 50));  // the held grid counts diagonals equally
  const WorldPoint p(77, 88);
  EXPECT_EQ(grid.geometry().worldToCell(p), GridCell(1, 1));
  EXPECT_EQ(grid.geometry().cellBounds({1, 1}), WorldRect::fromLTWH(60, 70, 50, 50));
  EXPECT_EQ(grid.geometry().snapToCorner(p), p);
  EXPECT_EQ(grid.geometry().snapCenter(p, 2, 2), p);
  EXPECT_EQ(grid.geometry().rulerPoint(p), p);
  EXPECT_EQ(grid.placeCenter(p, 1, 1), p);
  EXPECT_EQ(grid.geometry().toString(), "Gridless(cellSize: 50.0, origin: WorldPoint(10.0, 20.0))");
}

TEST(GridConfiguration, ReportsTheFirstBadSettingInConstructionOrder) {
  const GridConfiguration grid;
  EXPECT_THAT([&] { grid.copyWith({.cellSize = 0}); },
              throwsArgumentError("cellSize", "must be finite and > 0", "0.0"));
  EXPECT_THAT([&] { grid.copyWith({.type = GridType::none, .cellSize = -1}); },
              throwsArgumentError("cellSize", "must be finite and > 0"));
  EXPECT_THAT([&] { grid.copyWith({.distancePerCell = -5}); },
              throwsArgumentError("distancePerCell", "must be finite and > 0", "-5.0"));
  EXPECT_THAT([&] { grid.copyWith({.origin = WorldPoint(gridInf, 0)}); },
              throwsArgumentError("origin", "must be finite", "WorldPoint(Infinity, 0.0)"));
  // The cell size is checked before the distance per cell.
  EXPECT_THAT([] { GridConfiguration({.cellSize = gridInf, .distancePerCell = 0}); },
              throwsArgumentError("cellSize", "must be finite and > 0"));
}

TEST(GridConfiguration, ComparesTheEightSettingsNotTheGeometryObject) {
  const GridConfiguration feet;
  EXPECT_EQ(feet, GridConfiguration());
  EXPECT_NE(&feet.geometry(), &GridConfiguration().geometry());
  EXPECT_EQ(std::hash<GridConfiguration>{}(feet), std::hash<GridConfiguration>{}(GridConfiguration()));
  EXPECT_NE(feet, feet.copyWith({.unit = "m"}));
  EXPECT_NE(feet, feet.copyWith({.snap = false}));
  EXPECT_NE(feet, feet.copyWith({.visible = false}));
  EXPECT_NE(feet, feet.copyWith({.type = GridType::none}));
  EXPECT_EQ(feet.copyWith({}), feet);
}

TEST(GridConfiguration, CopyWithRebuildsTheGeometry) {
  const GridConfiguration grid =
      GridConfiguration().copyWith({.cellSize = 100, .diagonalRule = DiagonalRule::alternating});
  EXPECT_EQ(grid.geometry().cellSize(), 100);
  EXPECT_EQ(dynamic_cast<const SquareGrid&>(grid.geometry()).diagonalRule(), DiagonalRule::alternating);
  EXPECT_NE(dynamic_cast<const Gridless*>(&grid.copyWith({.type = GridType::none}).geometry()), nullptr);
}

TEST(GridConfiguration, MeasuresInItsUnit) {
  const std::vector<WorldPoint> path{{35, 35}, {105, 105}, {175, 175}};
  EXPECT_EQ(GridConfiguration().measure(path), 10);
  EXPECT_EQ(GridConfiguration({.diagonalRule = DiagonalRule::alternating}).measure(path), 15);
  EXPECT_EQ(GridConfiguration({.distancePerCell = 1.5, .unit = "m"}).formatDistance(3), "3 m");
}

TEST(GridConfiguration, FormatsNumbersToOneDecimalDroppingWholeOnes) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{7.25, "7.3"}, {7.24, "7.2"}, {14.96, "15"}, {-7.25, "-7.3"},    {10, "10"},
                        {0, "0"},      {-0.04, "0"},  {7.5, "7.5"},  {1234.05, "1234.1"}};
  for (const auto& c : cases) EXPECT_EQ(GridConfiguration::formatNumber(c.value), c.text) << c.value;
  EXPECT_EQ(GridConfiguration().formatDistance(7.5), "7.5 ft");
  EXPECT_EQ(GridConfiguration().formatDistance(10), "10 ft");
}

TEST(GridConfiguration, PlacesCentresSnappedOnlyWhenSnapping) {
  const GridConfiguration grid;
  EXPECT_EQ(grid.placeCenter({100, 100}, 1, 1), WorldPoint(105, 105));
  EXPECT_EQ(grid.copyWith({.snap = false}).placeCenter({100.5, 99.25}, 1, 1), WorldPoint(100.5, 99.25));
}

TEST(GridTypes, PrintTheirNames) {
  EXPECT_EQ(toString(GridType::none), "GridType.none");
  EXPECT_EQ(toString(DiagonalRule::alternating), "DiagonalRule.alternating");
  EXPECT_EQ(toString(CellAnchor::center), "CellAnchor.center");
}

}  // namespace
}  // namespace tabletop
