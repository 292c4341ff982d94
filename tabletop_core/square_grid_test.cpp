#include "tabletop_core/square_grid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/gridless.h"
#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;

const SquareGrid squareGrid(WorldPoint::origin, 70);

TEST(SquareGrid, ChecksCellSizeThenOrigin) {
  EXPECT_THAT([] { SquareGrid({NAN, 0}, 0); }, throwsArgumentError("cellSize", "must be finite and > 0", "0.0"));
  EXPECT_THAT(
      [] {
        SquareGrid({0, INFINITY}, 70);
      },
      throwsArgumentError("origin", "must be finite", "WorldPoint(0.0, Infinity)"));
  EXPECT_THAT([] { Gridless({0, 0}, NAN); }, throwsArgumentError("cellSize", "must be finite and > 0", "NaN"));
}

TEST(SquareGrid, FindsCellsWithAToleranceForWholeNumbers) {
  EXPECT_EQ(squareGrid.worldToCell({70, 0}), GridCell(1, 0));
  EXPECT_EQ(squareGrid.worldToCell({69.99999999999, 0}), GridCell(1, 0));
  EXPECT_EQ(squareGrid.worldToCell({69.9, 0}), GridCell(0, 0));
  EXPECT_EQ(squareGrid.worldToCell({-1, -1}), GridCell(-1, -1));
  const SquareGrid shifted({30, -5}, 50);
  EXPECT_EQ(shifted.worldToCell({29, 45}), GridCell(-1, 1));
  EXPECT_EQ(shifted.cellToWorld({-1, 1}), WorldPoint(5, 70));
  EXPECT_EQ(shifted.cellBounds({-1, 1}), WorldRect::fromLTWH(-20, 45, 50, 50));
  EXPECT_EQ(squareGrid.rulerPoint({100, 10}), WorldPoint(105, 35));
}

TEST(SquareGrid, CellsInRectStopAtGridLines) {
  EXPECT_EQ(squareGrid.cellsInRect(WorldRect::fromLTRB(0, 0, 140, 70)), CellRange({0, 0}, {1, 0}));
  EXPECT_EQ(squareGrid.cellsInRect(WorldRect::fromLTRB(10, 10, 20, 20)), CellRange({0, 0}, {0, 0}));
  EXPECT_EQ(squareGrid.cellsInRect(WorldRect::fromLTRB(70, 70, 70, 70)), CellRange({1, 1}, {1, 1}));
  EXPECT_EQ(squareGrid.cellsInRect(WorldRect::fromLTRB(-10, 0, 140.0000000001, 71)), CellRange({-1, 0}, {1, 1}));
}

TEST(SquareGrid, SnapsCornersAndBoxCentres) {
  EXPECT_EQ(squareGrid.snapToCorner({35, 35}), WorldPoint(70, 70));  // halves round up
  EXPECT_EQ(squareGrid.snapToCorner({34.9, 34.9}), WorldPoint(0, 0));
  EXPECT_EQ(squareGrid.snapToCorner({-35, -36}), WorldPoint(0, -70));
  EXPECT_EQ(squareGrid.snapCenter({100, 100}, 1, 1), WorldPoint(105, 105));
  EXPECT_EQ(squareGrid.snapCenter({100, 100}, 2, 2), WorldPoint(70, 70));
  EXPECT_EQ(squareGrid.snapCenter({100, 100}, 0.5, 0.5), WorldPoint(105, 105));
  EXPECT_EQ(squareGrid.snapCenter({100, 100}, 3, 2), WorldPoint(105, 70));
}

TEST(SquareGrid, MeasuresCellPathsUnderBothDiagonalRules) {
  const SquareGrid alternating(WorldPoint::origin, 70, DiagonalRule::alternating);
  struct Case {
    std::vector<WorldPoint> path;
    double equal;
    double alternating;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{{35, 35}}, 0, 0},
      {{{35, 35}, {245, 245}}, 3, 4},              // 5, 10, 5 ft
      {{{35, 35}, {105, 105}, {175, 175}}, 2, 3},  // the count carries across legs
      {{{35, 35}, {175, 175}}, 2, 3},
      {{{35, 35}, {315, 105}}, 4, 4},  // 4 columns, 1 row
      {{{35, 35}, {105, 105}, {105, 175}, {175, 245}}, 3, 4},
      {{{35, 35}, {105, 105}, {35, 35}, {105, 105}, {35, 35}}, 4, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(squareGrid.measure(c.path), c.equal) << ::testing::PrintToString(c.path);
    EXPECT_EQ(alternating.measure(c.path), c.alternating) << ::testing::PrintToString(c.path);
  }
}

TEST(SquareGrid, MeasuresPointsFarOffTheMapWithoutWrappingAround) {
  // Cells of points this far out saturate to the ends of the index range; their difference still counts.
  const std::vector<WorldPoint> path{{-1e300, 0}, {1e300, 0}};
  EXPECT_GT(squareGrid.measure(path), 1.8e19);
  EXPECT_GT(SquareGrid(WorldPoint::origin, 70, DiagonalRule::alternating).measure(path), 1.8e19);
}

TEST(SquareGrid, TheDefaultGridMeasuresTheIssuedPath) {
  const std::vector<WorldPoint> path{{35, 35}, {105, 105}, {175, 175}};
  EXPECT_EQ(GridConfiguration({.diagonalRule = DiagonalRule::alternating}).measure(path), 15);
  EXPECT_EQ(GridConfiguration({.diagonalRule = DiagonalRule::equal}).measure(path), 10);
}

TEST(Gridless, MeasuresStraightLinesInCells) {
  const GridConfiguration gridless({.type = GridType::none});
  EXPECT_EQ(gridless.measure(std::vector<WorldPoint>{{0, 0}, {210, 0}}), 15);
  EXPECT_NEAR(gridless.measure(std::vector<WorldPoint>{{0, 0}, {70, 70}}), 5 * std::sqrt(2.0), 1e-12);
  EXPECT_EQ(gridless.measure(std::vector<WorldPoint>{{0, 0}, {0, 70}, {70, 70}}), 10);
  EXPECT_EQ(gridless.measure(std::vector<WorldPoint>{{3, 3}}), 0);
}

TEST(SquareGrid, ListsTheLinesInsideARect) {
  EXPECT_EQ(squareGrid.linesIn(WorldRect::fromLTRB(0, 0, 140, 100)), (GridLines{{0, 70, 140}, {0, 70}}));
  EXPECT_EQ(squareGrid.linesIn(WorldRect::fromLTRB(10, 10, 60, 60)), (GridLines{{}, {}}));
  EXPECT_EQ(SquareGrid({5, 0}, 10).linesIn(WorldRect::fromLTRB(-10, 0, 20, 0)), (GridLines{{-5, 5, 15}, {0}}));
}

TEST(SquareGrid, ComparesPrintsAndHashesItsThreeFields) {
  EXPECT_EQ(squareGrid, SquareGrid({-0.0, 0}, 70));
  EXPECT_NE(squareGrid, SquareGrid(WorldPoint::origin, 70, DiagonalRule::alternating));
  EXPECT_EQ(std::hash<SquareGrid>{}(squareGrid), std::hash<SquareGrid>{}(SquareGrid({-0.0, 0}, 70)));
  EXPECT_EQ(squareGrid.toString(), "SquareGrid(cellSize: 70.0, origin: WorldPoint(0.0, 0.0), diagonalRule: equal)");
  EXPECT_EQ(Gridless({1, 2}, 3), Gridless({1, 2}, 3));
  EXPECT_NE(Gridless({1, 2}, 3), Gridless({1, 2}, 4));
}

}  // namespace
}  // namespace tabletop
