/*
 * Pins down how world points and offsets behave as values: their arithmetic, equality, hashing,
 * text form and geometry. The inputs are small numbers whose results can be checked by hand.
 * Arithmetic is compared exactly, while distances, which go through a square root, use the
 * tolerant double comparison.
 */
#include "tabletop_core/world_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <limits>
#include <unordered_set>
#include <vector>

#include "tabletop_core/screen_point.h"

namespace tabletop {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(WorldPoint, ArithmeticKeepsPointsAndOffsetsApart) {
  const WorldPoint p(1, 2);
  EXPECT_EQ(p + WorldOffset(3, -1), WorldPoint(4, 1));
  EXPECT_EQ(WorldPoint(4, 1) - p, WorldOffset(3, -1));
  EXPECT_EQ(WorldOffset(1, 2) + WorldOffset(3, 4), WorldOffset(4, 6));
  EXPECT_EQ(WorldOffset(1, 2) - WorldOffset(3, 4), WorldOffset(-2, -2));
  EXPECT_EQ(WorldOffset(1, -2) * 2.5, WorldOffset(2.5, -5));
  EXPECT_EQ(-WorldOffset(1, -2), WorldOffset(-1, 2));
  // Points and offsets of either space never compare with one another.
  static_assert(!std::equality_comparable_with<WorldPoint, WorldOffset>);
  // Checked at compile time: an equality operator or implicit conversion that made the two types
  // comparable would stop this test from building.
  static_assert(!std::equality_comparable_with<WorldPoint, ScreenPoint>);
}

TEST(WorldPoint, EqualityIsNumericAndHashesAgree) {
  EXPECT_EQ(WorldPoint(0, 0), WorldPoint(-0.0, 0));
  // The two zeros have different bits but compare equal, so a hash over the raw bits would break
  // the rule that equal keys hash alike.
  EXPECT_EQ(std::hash<WorldPoint>{}(WorldPoint(0, 0)), std::hash<WorldPoint>{}(WorldPoint(-0.0, 0)));
  EXPECT_NE(WorldPoint(nan, 0), WorldPoint(nan, 0));
  EXPECT_NE(WorldPoint(1, 2), WorldPoint(2, 1));
  // The second (1, 2) is dropped as a duplicate, while (2, 1) stays because coordinate order
  // counts, which leaves two entries.
  std::unordered_set<WorldPoint> set{WorldPoint(1, 2), WorldPoint(1, 2), WorldPoint(2, 1)};
  EXPECT_EQ(set.size(), 2u);
}

TEST(WorldPoint, PrintsItsTextForm) {
  EXPECT_EQ(WorldPoint(3, 4.5).toString(), "WorldPoint(3.0, 4.5)");
  EXPECT_EQ(WorldOffset(-1, 0.25).toString(), "WorldOffset(-1.0, 0.25)");
  EXPECT_EQ(WorldPoint(nan, std::numeric_limits<double>::infinity()).toString(), "WorldPoint(NaN, Infinity)");
}

TEST(WorldPoint, MeasuresDistancesToPointsAndSegments) {
  EXPECT_DOUBLE_EQ(WorldPoint(0, 0).distanceTo({3, 4}), 5);
  const WorldPoint a(0, 0);
  const WorldPoint b(10, 0);
  EXPECT_DOUBLE_EQ(WorldPoint(5, 3).distanceToSegment(a, b), 3);   // over the middle
  // The projection gives t = -30 / 100 = -0.3, clamped to 0; the distance to a is then the 3-4-5
  // triangle's 5, where the endless line would give 4.
  EXPECT_DOUBLE_EQ(WorldPoint(-3, 4).distanceToSegment(a, b), 5);  // beyond a: to a, not the line
  EXPECT_DOUBLE_EQ(WorldPoint(13, 4).distanceToSegment(a, b), 5);  // beyond b
  EXPECT_DOUBLE_EQ(WorldPoint(3, 4).distanceToSegment(a, a), 5);   // a degenerate segment
}

TEST(WorldPoint, CentroidAveragesOrGivesNone) {
  EXPECT_EQ(WorldPoint::centroid({}), std::nullopt);
  const std::vector<WorldPoint> one{{7, -2}};
  EXPECT_EQ(WorldPoint::centroid(one), WorldPoint(7, -2));
  // The sums are 3 and 6 over three points, hence (1, 2).
  const std::vector<WorldPoint> three{{0, 0}, {3, 0}, {0, 6}};
  EXPECT_EQ(WorldPoint::centroid(three), WorldPoint(1, 2));
}

}  // namespace
}  // namespace tabletop
