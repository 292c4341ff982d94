#include "tabletop_core/cell_range.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ranges>
#include <unordered_set>
#include <vector>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;

std::vector<GridCell> cellsOf(const CellRange& range) { return {range.begin(), range.end()}; }

TEST(CellRange, IteratesRowByRowFromTheTop) {
  EXPECT_EQ(cellsOf(CellRange({0, 0}, {0, 0})), std::vector<GridCell>{GridCell(0, 0)});
  EXPECT_EQ(CellRange({0, 0}, {0, 0}).length(), 1);
  const CellRange range({2, 1}, {3, 2});
  EXPECT_EQ(cellsOf(range), (std::vector<GridCell>{{2, 1}, {3, 1}, {2, 2}, {3, 2}}));
  EXPECT_EQ(range.length(), 4);
  EXPECT_EQ(cellsOf(CellRange({-2, -1}, {-1, -1})), (std::vector<GridCell>{{-2, -1}, {-1, -1}}));
}

TEST(CellRange, WorksWithRangeAlgorithms) {
  static_assert(std::ranges::forward_range<CellRange>);
  const CellRange range({0, 0}, {9, 9});
  EXPECT_EQ(std::ranges::count_if(range, [](GridCell c) { return c.x() == c.y(); }), 10);
  EXPECT_EQ(std::ranges::size(range), 100u);
  EXPECT_EQ(std::ranges::distance(range.begin(), range.end()), 100);
}

TEST(CellRange, ContainsCellsInsideItsEdges) {
  const CellRange range({2, 1}, {3, 2});
  EXPECT_TRUE(range.contains({2, 1}));
  EXPECT_TRUE(range.contains({3, 2}));
  EXPECT_FALSE(range.contains({4, 2}));
  EXPECT_FALSE(range.contains({2, 0}));
}

TEST(CellRange, RefusesAnInvertedRange) {
  EXPECT_THAT(
      [] {
        CellRange({3, 0}, {1, 2});
      },
      throwsArgumentError("CellRange is inverted: GridCell(3, 0) to GridCell(1, 2)"));
  EXPECT_THAT(
      [] {
        CellRange({0, 3}, {1, 2});
      },
      throwsArgumentError("CellRange is inverted: GridCell(0, 3) to GridCell(1, 2)"));
}

TEST(CellRange, PrintsAndHashesByValue) {
  EXPECT_EQ(CellRange({0, 0}, {1, -0}).toString(), "CellRange(GridCell(0, 0), GridCell(1, 0))");
  std::unordered_set<GridCell> cells{{1, 2}, {1, 2}, {2, 1}};
  EXPECT_EQ(cells.size(), 2u);
  EXPECT_EQ(std::hash<CellRange>{}(CellRange({0, 0}, {1, 1})), std::hash<CellRange>{}(CellRange({0, 0}, {1, 1})));
}

}  // namespace
}  // namespace tabletop
