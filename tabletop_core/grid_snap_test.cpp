#include "tabletop_core/grid_snap.h"

#include <gtest/gtest.h>

#include "tabletop_core/gridless.h"
#include "tabletop_core/square_grid.h"

namespace tabletop {
namespace {

const SquareGrid snapGrid(WorldPoint::origin, 70);
const Gridless gridless(WorldPoint::origin, 70);

TEST(GridSnap, CellsSpanWholeCellsAndFallBackPerAxis) {
  EXPECT_EQ(GridSnap::cells({10, 10}, {12, 200}, snapGrid), WorldRect::fromLTRB(0, 0, 70, 210));
  EXPECT_EQ(GridSnap::cells({200, 10}, {20, 150}, snapGrid), WorldRect::fromLTRB(0, 0, 210, 140));
  EXPECT_EQ(GridSnap::cells({100, 100}, {101, 101}, snapGrid), WorldRect::fromLTRB(70, 70, 140, 140));
}

TEST(GridSnap, CornerOrCentrePrefersTheCornerOnATie) {
  EXPECT_EQ(GridSnap::cornerOrCentre({17.5, 17.5}, snapGrid), WorldPoint(0, 0));
  EXPECT_EQ(GridSnap::cornerOrCentre({30, 40}, snapGrid), WorldPoint(35, 35));
  EXPECT_EQ(GridSnap::cornerOrCentre({65, 4}, snapGrid), WorldPoint(70, 0));
  EXPECT_EQ(GridSnap::cornerOrCentre({30, 40}, gridless), WorldPoint(30, 40));
}

TEST(GridSnap, ClicksPickACellOrASizedBox) {
  EXPECT_EQ(GridSnap::clickedBox({100, 10}, &snapGrid, 20), WorldRect::fromLTRB(70, 0, 140, 70));
  EXPECT_EQ(GridSnap::clickedBox({100, 10}, nullptr, 20), WorldRect::fromLTRB(90, 0, 110, 20));
  EXPECT_EQ(GridSnap::clickedCircle({30, 40}, &snapGrid, 35), (SnappedCircle{{35, 35}, 35}));
  EXPECT_EQ(GridSnap::clickedCircle({30, 40}, nullptr, 35), (SnappedCircle{{30, 40}, 35}));
}

TEST(GridSnap, DraggedCirclesHaveWholeCellRadii) {
  EXPECT_EQ(GridSnap::circle({35, 35}, {60, 35}, snapGrid), (SnappedCircle{{35, 35}, 70}));    // never 0
  EXPECT_EQ(GridSnap::circle({35, 35}, {35, 140}, snapGrid), (SnappedCircle{{35, 35}, 140}));  // 1.5 cells → 2
  EXPECT_EQ(GridSnap::circle({72, 1}, {72, 200}, snapGrid), (SnappedCircle{{70, 0}, 210}));
}

}  // namespace
}  // namespace tabletop
