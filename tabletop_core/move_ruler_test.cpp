#include "tabletop_core/move_ruler.h"

#include <gtest/gtest.h>

#include <vector>

namespace tabletop {
namespace {

const WorldRect target = WorldRect::fromLTRB(100, 0, 200, 100);

TEST(MoveRuler, ArrowEndsWhereThePathEntersTheTarget) {
  const std::vector<WorldPoint> path{{0, 50}, {50, 50}, {150, 50}};
  const auto arrow = MoveRuler::arrow(path, target, 2);
  ASSERT_TRUE(arrow);
  EXPECT_EQ(arrow->tip, WorldPoint(100, 50));
  EXPECT_EQ(arrow->path, (std::vector<WorldPoint>{{0, 50}, {50, 50}, {94, 50}}));  // 12 px at zoom 2
  EXPECT_EQ(arrow->firstCorner, WorldPoint(94, 52.5));
  EXPECT_EQ(arrow->secondCorner, WorldPoint(94, 47.5));
}

TEST(MoveRuler, ArrowPullsBackNoFurtherThanTheLastOutsidePoint) {
  const std::vector<WorldPoint> path{{96, 50}, {150, 50}};
  const auto arrow = MoveRuler::arrow(path, target, 1);
  ASSERT_TRUE(arrow);
  EXPECT_EQ(arrow->path, (std::vector<WorldPoint>{{96, 50}, {96, 50}}));
}

TEST(MoveRuler, NoArrowInsideOrOutsideOrOnTheEdge) {
  EXPECT_FALSE(MoveRuler::arrow(std::vector<WorldPoint>{{120, 50}, {150, 50}}, target, 1));
  EXPECT_FALSE(MoveRuler::arrow(std::vector<WorldPoint>{{150, 50}, {250, 50}}, target, 1));
  EXPECT_FALSE(MoveRuler::arrow(std::vector<WorldPoint>{}, target, 1));
  // A short last leg outside still gets an arrow, pulled back only to its start.
  EXPECT_TRUE(MoveRuler::arrow(std::vector<WorldPoint>{{99, 50}, {150, 50}}, target, 1));
}

TEST(MoveRuler, ClipsSegmentsAtTheRectangle) {
  const auto rect = WorldRect::fromLTRB(0, 0, 10, 10);
  EXPECT_EQ(MoveRuler::clipEnd({-10, 5}, {5, 5}, rect), WorldPoint(0, 5));
  EXPECT_EQ(MoveRuler::clipEnd({5, 5}, {50, 50}, rect), WorldPoint(50, 50));
  EXPECT_EQ(MoveRuler::clipEnd({25, 20}, {-5, -10}, rect), WorldPoint(10, 5));  // the later slab entry wins
  EXPECT_EQ(MoveRuler::clipEnd({-10, 5}, {-5, 5}, rect), WorldPoint(-5, 5));    // never past b
}

TEST(MoveRuler, PlacesTheEndLabelBesideTheRectangle) {
  const auto token = WorldRect::fromLTRB(100, 100, 170, 170);
  EXPECT_EQ(MoveRuler::endLabelAt(token, true, 20, 60, 1000, 2), WorldPoint(173, 100));
  EXPECT_EQ(MoveRuler::endLabelAt(token, false, 20, 60, 1000, 2), WorldPoint(173, 90));
  EXPECT_EQ(MoveRuler::endLabelAt(token, true, 20, 60, 203, 2), WorldPoint(173, 100));  // exactly at the limit
  EXPECT_EQ(MoveRuler::endLabelAt(token, true, 20, 60, 202.9, 2), WorldPoint(67, 100));
}

}  // namespace
}  // namespace tabletop
