/*
 * Checks which rectangles can be built and with what error, then containment, overlap, equality
 * and hashing. Expected rectangles are mostly written with `fromLTRB`, the factory the others end
 * in, so its own checks come first. Edges count as inside throughout, which is why several cases
 * sit exactly on a border or just past it.
 */
#include "tabletop_core/world_rect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr double inf = std::numeric_limits<double>::infinity();

using testing_support::throwsArgumentError;

TEST(WorldRect, RefusesNonFiniteEdgesBeforeInvertedOnes) {
  // The call is wrapped in a lambda so that it throws when the matcher runs it, not while the
  // argument is being evaluated.
  EXPECT_THAT([] { WorldRect::fromLTRB(0, 0, inf, 1); },
              throwsArgumentError("WorldRect edges must be finite: WorldRect.fromLTRB(0.0, 0.0, Infinity, 1.0)"));
  // These edges break both rules, as left 5 is also greater than right 1; the message shows that
  // finiteness is judged first.
  EXPECT_THAT([] { WorldRect::fromLTRB(5, kNaN, 1, 1); },
              throwsArgumentError("WorldRect edges must be finite: WorldRect.fromLTRB(5.0, NaN, 1.0, 1.0)"));
  EXPECT_THAT([] { WorldRect::fromLTRB(2, 0, 1, 1); },
              throwsArgumentError("WorldRect edges are inverted: WorldRect.fromLTRB(2.0, 0.0, 1.0, 1.0)"));
  // The message shows the computed edges, not the sizes passed in: right is 5 - 1 = 4 and bottom
  // is 5 + 2 = 7.
  EXPECT_THAT([] { WorldRect::fromLTWH(5, 5, -1, 2); },
              throwsArgumentError("WorldRect edges are inverted: WorldRect.fromLTRB(5.0, 5.0, 4.0, 7.0)"));
}

TEST(WorldRect, BuildsFromEdgesSizesCentresAndCorners) {
  const auto zero = WorldRect::fromLTRB(0, 0, 0, 0);
  EXPECT_TRUE(zero.contains({0, 0}));
  // Containment has no tolerance, so a zero-size rectangle holds its single point and nothing even
  // slightly beside it.
  EXPECT_FALSE(zero.contains({0, 1e-12}));

  EXPECT_EQ(WorldRect::fromLTWH(1, 2, 3, 4), WorldRect::fromLTRB(1, 2, 4, 6));
  // Half of each size goes to either side: 10 - 2 = 8 and 10 - 1 = 9, then 8 + 4 = 12 and 9 + 2 =
  // 11.
  EXPECT_EQ(WorldRect::fromCenter({10, 10}, 4, 2), WorldRect::fromLTRB(8, 9, 12, 11));
  EXPECT_EQ(WorldRect::fromPoints({4, 1}, {2, 3}), WorldRect::fromLTRB(2, 1, 4, 3));
  EXPECT_EQ(WorldRect::around(std::vector<WorldPoint>{{4, 1}, {-2, 3}, {0, 7}}), WorldRect::fromLTRB(-2, 1, 4, 7));
  EXPECT_EQ(WorldRect::around(std::vector<WorldPoint>{{4, 1}}), WorldRect::fromLTRB(4, 1, 4, 1));
  EXPECT_EQ(WorldRect::around({}), std::nullopt);

  const auto r = WorldRect::fromLTRB(2, 1, 6, 9);
  EXPECT_EQ(r.width(), 4);
  EXPECT_EQ(r.height(), 8);
  EXPECT_EQ(r.center(), WorldPoint(4, 5));
  EXPECT_EQ(r.bottomRight(), WorldPoint(6, 9));
}

TEST(WorldRect, ContainsItsEdgesAndCornersButNotNaN) {
  const auto r = WorldRect::fromLTRB(0, 0, 10, 5);
  for (WorldPoint p : {WorldPoint(0, 0), WorldPoint(10, 0), WorldPoint(10, 5), WorldPoint(0, 5), WorldPoint(5, 0),
                       WorldPoint(10, 2)}) {
    // Streaming the point names the failing one, since all loop passes share this line.
    EXPECT_TRUE(r.contains(p)) << p;
  }
  EXPECT_FALSE(r.contains({10.000001, 2}));
  EXPECT_FALSE(r.contains({kNaN, 2}));
}

TEST(WorldRect, IntersectsOverlapsAndTouchingEdges) {
  const auto a = WorldRect::fromLTRB(0, 0, 10, 10);
  // The greater of the left and top edges (5, 0) and the lesser of the right and bottom edges (10,
  // 5) bound the overlap.
  EXPECT_EQ(a.intersection(WorldRect::fromLTRB(5, -5, 20, 5)), WorldRect::fromLTRB(5, 0, 10, 5));
  EXPECT_EQ(a.intersection(WorldRect::fromLTRB(10, 0, 20, 10)), WorldRect::fromLTRB(10, 0, 10, 10));
  EXPECT_EQ(a.intersection(WorldRect::fromLTRB(10, 10, 20, 20)), WorldRect::fromLTRB(10, 10, 10, 10));
  // Left becomes 11 and right 10, so the edges cross and there is no overlap.
  EXPECT_EQ(a.intersection(WorldRect::fromLTRB(11, 0, 20, 10)), std::nullopt);
}

TEST(WorldRect, HashesLikeItCompares) {
  EXPECT_EQ(std::hash<WorldRect>{}(WorldRect::fromLTRB(-0.0, 0, 1, 1)),
            std::hash<WorldRect>{}(WorldRect::fromLTRB(0, 0, 1, 1)));
  // Compares the rectangles and not their hashes, because unequal values may share a hash.
  EXPECT_NE(WorldRect::fromLTRB(0, 0, 1, 2), WorldRect::fromLTRB(0, 0, 2, 1));
}

}  // namespace
}  // namespace tabletop
