#include "tabletop_core/covered_cells.h"

#include <gtest/gtest.h>

#include <vector>

#include "tabletop_core/gridless.h"
#include "tabletop_core/shape_outline.h"
#include "tabletop_core/square_grid.h"

namespace tabletop {
namespace {

const SquareGrid grid(WorldPoint::origin, 70);

std::vector<GridCell> coveredCellsOf(DrawingKind kind, std::vector<WorldPoint> points, const GridGeometry& geometry = grid) {
  return coveredCells(*shapeOutline(kind, points, std::nullopt), geometry);
}

TEST(CoveredCells, CountsCellsCoveredByAtLeastHalf) {
  // A one-cell cube on the grid; shifted half a cell it half covers two; shifted half a cell both ways it
  // covers a quarter of four, so none.
  EXPECT_EQ(coveredCellsOf(DrawingKind::cube, {{0, 35}, {70, 35}}), (std::vector<GridCell>{{0, 0}}));
  EXPECT_EQ(coveredCellsOf(DrawingKind::cube, {{35, 35}, {105, 35}}), (std::vector<GridCell>{{0, 0}, {1, 0}}));
  EXPECT_EQ(coveredCellsOf(DrawingKind::cube, {{35, 70}, {105, 70}}), std::vector<GridCell>{});
  // Row by row from the top; a rectangle 2.4 × 1.6 cells from (0, 0) covers its 2 × 1 whole cells and the
  // 0.6-covered cells of the second row, not the 0.4-covered third column.
  EXPECT_EQ(coveredCellsOf(DrawingKind::rect, {{0, 0}, {168, 112}}), (std::vector<GridCell>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
}

TEST(CoveredCells, FollowsTheGridsCells) {
  const SquareGrid shifted({10, 10}, 50);
  EXPECT_EQ(coveredCellsOf(DrawingKind::rect, {{-40, -40}, {60, 10}}, shifted), (std::vector<GridCell>{{-1, -1}, {0, -1}}));
  const Gridless gridless(WorldPoint::origin, 70);
  EXPECT_EQ(coveredCellsOf(DrawingKind::cube, {{0, 35}, {70, 35}}, gridless), (std::vector<GridCell>{{0, 0}}));
}

TEST(CoveredCells, AShortOutlineCoversNothing) {
  EXPECT_TRUE(coveredCells(std::vector<WorldPoint>{{0, 0}, {140, 0}, {0, 140}}, grid).empty());
  EXPECT_TRUE(coveredCells(std::vector<WorldPoint>{}, grid).empty());
  // A closed triangle, half of a 2 × 2 block: the top-left cell whole, the two cells its long side cuts
  // corner to corner by exactly half, the last one not at all.
  EXPECT_EQ(coveredCells(std::vector<WorldPoint>{{0, 0}, {140, 0}, {0, 140}, {0, 0}}, grid),
            (std::vector<GridCell>{{0, 0}, {1, 0}, {0, 1}}));
}

}  // namespace
}  // namespace tabletop
