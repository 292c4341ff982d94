/*
 * Covers fitting a grid to a box, the two kinds of refusal, and origin reduction. Unusable
 * measurements give none, while an impossible cell count throws.
 */
#include "tabletop_core/grid_alignment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;

TEST(GridAlignment, FitsAGridToADraggedBox) {
  const GridConfiguration gridless({.type = GridType::none, .distancePerCell = 1.5, .unit = "m", .snap = false});
  // The corner x of 1010 is 14 whole cells of 70 plus 30, hence the origin (30, 35). Distance,
  // unit and snap must survive the fit.
  const auto fitted = GridAlignment::fit(gridless, WorldRect::fromLTWH(1010, 35, 700, 700), 10, 10);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(*fitted, gridless.copyWith({.type = GridType::square, .cellSize = 70, .origin = WorldPoint(30, 35)}));
  // Slightly unequal cells are averaged.
  const auto averaged = GridAlignment::fit(GridConfiguration(), WorldRect::fromLTWH(0, 0, 600, 440), 10, 8);
  ASSERT_TRUE(averaged);
  // Cells of 60 by 55 average to 57.5.
  EXPECT_EQ(averaged->cellSize(), 57.5);
}

TEST(GridAlignment, GivesNoneForTinyOrUnevenCells) {
  // These cells would be 3 units wide, under the minimum of 4.
  EXPECT_EQ(GridAlignment::fit(GridConfiguration(), WorldRect::fromLTWH(0, 0, 300, 300), 100, 100), std::nullopt);
  EXPECT_EQ(GridAlignment::fit(GridConfiguration(), WorldRect::fromLTWH(0, 0, 700, 1000), 10, 10), std::nullopt);
  EXPECT_EQ(GridAlignment::fit(GridConfiguration(), WorldRect::fromLTWH(0, 0, 0, 0), 1, 1), std::nullopt);
}

TEST(GridAlignment, RefusesABoxOfNoCells) {
  const GridConfiguration grid;
  const auto box = WorldRect::fromLTWH(0, 0, 700, 700);
  EXPECT_THAT([&] { GridAlignment::fit(grid, box, 0, 10); },
              throwsArgumentError("A box covers at least one cell: 0 × 10"));
  EXPECT_THAT([&] { GridAlignment::fit(grid, box, 3, -1); },
              throwsArgumentError("A box covers at least one cell: 3 × -1"));
}

TEST(GridAlignment, NormalisesOriginsIntoOneCell) {
  EXPECT_EQ(GridAlignment::normaliseOrigin({-10, 140}, 70), WorldPoint(60, 0));
  EXPECT_EQ(GridAlignment::normaliseOrigin({1010, 35}, 70), WorldPoint(30, 35));
  // Both values lie just below a whole cell. The tiny negative one rounds to 70 when the cell size
  // is added, which would fall outside the half-open range.
  EXPECT_EQ(GridAlignment::normaliseOrigin({70 - 1e-12, -1e-20}, 70), WorldPoint(0, 0));
}

}  // namespace
}  // namespace tabletop
