#include "tabletop_core/shape_drag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tabletop {
namespace {

TEST(RegularBoxEnd, SquaresOrFlattensTheBoxOnTheDragsSide) {
  EXPECT_EQ(regularBoxEnd(DrawingKind::rect, {0, 0}, {30, -10}), WorldPoint(30, -30));
  EXPECT_EQ(regularBoxEnd(DrawingKind::ellipse, {10, 10}, {5, 30}), WorldPoint(-10, 30));
  EXPECT_EQ(regularBoxEnd(DrawingKind::rect, {0, 0}, {0, -8}), WorldPoint(8, -8));  // zero counts as positive
  const WorldPoint triangle = regularBoxEnd(DrawingKind::triangle, {0, 0}, {-10, 40});
  EXPECT_NEAR(triangle.x(), -46.188021535, 1e-6);
  EXPECT_NEAR(triangle.y(), 40, 1e-9);
  const WorldPoint hexagon = regularBoxEnd(DrawingKind::hexagon, {0, 0}, {100, 10});
  EXPECT_EQ(hexagon.x(), 100);
  EXPECT_NEAR(hexagon.y(), 50 * std::sqrt(3.0), 1e-9);
}

TEST(Constrained45, TurnsToTheNearestEighthKeepingTheLength) {
  const WorldPoint p = constrained45({0, 0}, {10, 9});
  EXPECT_NEAR(p.x(), std::sqrt(181.0) / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(p.y(), p.x(), 1e-9);
  const WorldPoint down = constrained45({5, 5}, {6, 25});
  EXPECT_NEAR(down.x(), 5, 1e-9);
  EXPECT_NEAR(down.y(), 5 + std::sqrt(401.0), 1e-9);
  EXPECT_EQ(constrained45({1, 1}, {1, 1}), WorldPoint(1, 1));
}

TEST(ScaleDrawing, MapsPointsBetweenBoxes) {
  const std::vector<WorldPoint> points{{0, 0}, {10, 5}, {5, 10}};
  EXPECT_EQ(scaleDrawing(points, WorldRect::fromLTRB(0, 0, 10, 10), WorldRect::fromLTRB(100, 0, 120, 5)),
            (std::vector<WorldPoint>{{100, 0}, {120, 2.5}, {110, 5}}));
  // No height: y only moves with the box.
  const std::vector<WorldPoint> flat{{0, 3}, {10, 3}};
  EXPECT_EQ(scaleDrawing(flat, WorldRect::fromLTRB(0, 3, 10, 3), WorldRect::fromLTRB(0, 7, 30, 9)),
            (std::vector<WorldPoint>{{0, 7}, {30, 7}}));
}

}  // namespace
}  // namespace tabletop
