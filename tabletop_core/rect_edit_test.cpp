#include "tabletop_core/rect_edit.h"

#include <gtest/gtest.h>

#include "tabletop_core/square_grid.h"

namespace tabletop {
namespace {

const SquareGrid rectGrid(WorldPoint::origin, 70);
const WorldRect bounds = WorldRect::fromLTRB(0, 0, 500, 500);

TEST(RectCorner, NamesPointsAndOpposites) {
  const auto r = WorldRect::fromLTRB(1, 2, 3, 4);
  EXPECT_EQ(pointOf(RectCorner::topLeft, r), WorldPoint(1, 2));
  EXPECT_EQ(pointOf(RectCorner::topRight, r), WorldPoint(3, 2));
  EXPECT_EQ(pointOf(RectCorner::bottomRight, r), WorldPoint(3, 4));
  EXPECT_EQ(pointOf(RectCorner::bottomLeft, r), WorldPoint(1, 4));
  EXPECT_EQ(opposite(RectCorner::topLeft), RectCorner::bottomRight);
  EXPECT_EQ(opposite(RectCorner::bottomLeft), RectCorner::topRight);
  EXPECT_EQ(toString(RectCorner::bottomRight), "RectCorner.bottomRight");
}

TEST(RectEdit, MovesSnapsAndKeepsInsideBounds) {
  const auto r = WorldRect::fromLTWH(0, 0, 100, 50);
  EXPECT_EQ(RectEdit::moved(r, nullptr, bounds, 20.5, 10), WorldRect::fromLTWH(20.5, 10, 100, 50));
  EXPECT_EQ(RectEdit::moved(r, &rectGrid, bounds, 40, 10), WorldRect::fromLTWH(70, 0, 100, 50));
  EXPECT_EQ(RectEdit::moved(r, nullptr, bounds, 1000, -30), WorldRect::fromLTWH(400, 0, 100, 50));
  // Wider than the bounds: not clamped across, still clamped down.
  const auto wide = WorldRect::fromLTWH(0, 0, 600, 50);
  EXPECT_EQ(RectEdit::moved(wide, nullptr, bounds, -80, 900), WorldRect::fromLTWH(-80, 450, 600, 50));
}

TEST(RectEdit, ResizesFromTheOppositeCornerWithoutFlipping) {
  const auto r = WorldRect::fromLTRB(0, 0, 100, 100);
  EXPECT_EQ(RectEdit::resized(r, RectCorner::topLeft, {20, 30}, nullptr, false, 10),
            WorldRect::fromLTRB(20, 30, 100, 100));
  EXPECT_EQ(RectEdit::resized(r, RectCorner::bottomRight, {-50, -50}, nullptr, false, 10),
            WorldRect::fromLTRB(0, 0, 10, 10));
  EXPECT_EQ(RectEdit::resized(r, RectCorner::topRight, {200, 60}, nullptr, false, 10),
            WorldRect::fromLTRB(0, 60, 200, 100));
  // With a grid the corner snaps and the rectangle is at least one cell.
  EXPECT_EQ(RectEdit::resized(r, RectCorner::bottomRight, {150, 20}, &rectGrid, false, 10),
            WorldRect::fromLTRB(0, 0, 140, 70));
}

TEST(RectEdit, KeepsTheAspectInWholeCellsOnAGrid) {
  const auto r = WorldRect::fromLTRB(0, 0, 100, 50);
  EXPECT_EQ(RectEdit::resized(r, RectCorner::bottomRight, {300, 60}, nullptr, true, 10),
            WorldRect::fromLTRB(0, 0, 300, 150));
  EXPECT_EQ(RectEdit::resized(r, RectCorner::bottomRight, {300, 60}, &rectGrid, true, 10),
            WorldRect::fromLTRB(0, 0, 280, 140));
  // Rounding to cells would go below the minimum: both sides grow by the same factor.
  EXPECT_EQ(RectEdit::resized(WorldRect::fromLTRB(0, 0, 100, 50), RectCorner::bottomRight, {0, 0}, &rectGrid, true, 100),
            WorldRect::fromLTRB(0, 0, 300, 100));  // 3 × 1 cells grown by 10 / 7
}

TEST(RectEdit, FindsTheNearestCornerWithinReach) {
  const auto r = WorldRect::fromLTRB(0, 0, 10, 10);
  EXPECT_EQ(RectEdit::cornerAt(r, {9, 1}, 5), RectCorner::topRight);
  EXPECT_EQ(RectEdit::cornerAt(r, {5, 5}, 5), std::nullopt);
  EXPECT_EQ(RectEdit::cornerAt(r, {10, 10}, 0), RectCorner::bottomRight);
  EXPECT_EQ(RectEdit::cornerAt(r, {10, 10.001}, 0), std::nullopt);
  EXPECT_EQ(RectEdit::cornerAt(r, {13, 14}, 5), RectCorner::bottomRight);  // exactly at reach
  EXPECT_EQ(RectEdit::cornerAt(WorldRect::fromLTRB(3, 3, 3, 3), {3, 3}, 1), RectCorner::bottomLeft);
}

}  // namespace
}  // namespace tabletop
