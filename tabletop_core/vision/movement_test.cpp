/*
 * Checks leg blocking, dragging, landing and path thinning against small hand-placed walls.
 * `firstHit` underlies the rest: `step` shortens a leg by its result, while `landing` and
 * `simplify` ask only whether a leg is blocked. The geometry is simple enough that the expected t
 * is a ratio of distances.
 */
#include "tabletop_core/vision/movement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabletop {
namespace {

// Movement takes the index by non-const reference, so a test needs a named object that outlives
// its calls.
struct Fixture {
  explicit Fixture(std::vector<Wall> walls) : index(walls, 280) {}
  WallIndex index;
};

Wall wall(WorldPoint a, WorldPoint b, WallTraits traits = {}) { return Wall("w", a, b, traits); }

std::optional<double> hit(std::vector<Wall> walls, WorldPoint start, WorldPoint target) {
  Fixture f(std::move(walls));
  return Movement::firstHit(start, target, f.index);
}

TEST(Movement, FirstHitMeetsWallsWithinATolerance) {
  const Wall across = wall({10, -5}, {10, 5});
  // The wall is 10 along a leg of 20, so t = 10 / 20.
  EXPECT_NEAR(*hit({across}, {0, 0}, {20, 0}), 0.5, 1e-12);
  EXPECT_NEAR(*hit({across}, {0, 0}, {10, 0}), 1, 1e-9);     // ending on a wall
  // Here t is 0, which `contact` rejects because it needs t above 1e-9; otherwise a token resting
  // on a wall could never leave it.
  EXPECT_EQ(hit({across}, {10, 0}, {20, 5}), std::nullopt);  // leaving a wall at an angle
  // The wall is at t = 10 / 9.99, about 1.001, beyond the tiny allowance past the target.
  EXPECT_EQ(hit({across}, {0, 0}, {9.99, 0}), std::nullopt);
  EXPECT_NEAR(*hit({wall({10, 0}, {10, 10})}, {0, 0}, {20, 0}), 0.5, 1e-12);  // through the wall's end
  // The leg passes 0.001 below the wall's end, which is about 0.0001 of the wall's length and far
  // more than the 1e-9 tolerance.
  EXPECT_EQ(hit({wall({10, 0.001}, {10, 10})}, {0, 0}, {20, 0}), std::nullopt);
  EXPECT_EQ(hit({across}, {10, 0}, {10, 0}), std::nullopt);  // no move, even inside a wall
}

TEST(Movement, WallsOnTheLegsLineBlockFromTheOverlap) {
  // Parallel lines have no single crossing, so both wall ends are projected on the leg: 5 / 20 =
  // 0.25 and 15 / 20 = 0.75. The smaller is the contact, whichever end comes first.
  EXPECT_NEAR(*hit({wall({5, 0}, {15, 0})}, {0, 0}, {20, 0}), 0.25, 1e-12);
  EXPECT_NEAR(*hit({wall({15, 0}, {5, 0})}, {0, 0}, {20, 0}), 0.25, 1e-12);
  // The overlap already covers the start, at t = 0; the result is raised to 1e-9 so that it stays
  // positive.
  EXPECT_EQ(*hit({wall({5, 0}, {15, 0})}, {10, 0}, {20, 0}), 1e-9);  // no sliding along a wall
  EXPECT_EQ(hit({wall({5, 1}, {15, 1})}, {0, 0}, {20, 0}), std::nullopt);
  // The wall's span, 1.25 to 1.75, starts after the leg ends at 1.
  EXPECT_EQ(hit({wall({25, 0}, {35, 0})}, {0, 0}, {20, 0}), std::nullopt);
}

TEST(Movement, OnlyWallsThatStopMovementBlock) {
  const WorldPoint a(10, -5);
  const WorldPoint b(10, 5);
  EXPECT_EQ(hit({wall(a, b, {.door = DoorType::door, .doorState = DoorState::open})}, {0, 0}, {20, 0}), std::nullopt);
  EXPECT_EQ(hit({wall(a, b, {.sight = WallSight::limited, .move = WallMove::none})}, {0, 0}, {20, 0}), std::nullopt);
  // Closed, locked and secret doors block, and so does a wall without sight: sight has no say in
  // movement.
  for (const WallTraits& traits :
       {WallTraits{.door = DoorType::door}, WallTraits{.door = DoorType::door, .doorState = DoorState::locked},
        WallTraits{.door = DoorType::secret}, WallTraits{.sight = WallSight::none}}) {
    EXPECT_TRUE(hit({wall(a, b, traits)}, {0, 0}, {20, 0}).has_value());
  }
}

TEST(Movement, FirstHitIsTheNearestOfAllBlockingWalls) {
  // Both walls share the walked buckets; the far one comes first in the list.
  Fixture f(std::vector<Wall>{Wall("far", {15, -5}, {15, 5}), Wall("near", {5, -5}, {5, 5})});
  // The walls are met at 15 / 20 = 0.75 and 5 / 20 = 0.25; stopping at the first one found could
  // return the far one.
  EXPECT_NEAR(*Movement::firstHit({0, 0}, {20, 0}, f.index), 0.25, 1e-12);
  EXPECT_TRUE(Movement::legBlocked({0, 0}, {20, 0}, f.index));
  EXPECT_FALSE(Movement::legBlocked({0, 0}, {0, 20}, f.index));
}

TEST(Movement, StepStopsOneUnitShortOfTheWall) {
  Fixture near(std::vector<Wall>{wall({0.5, -5}, {0.5, 5})});
  // The wall is 0.5 away, so stopping one unit short would mean moving back by 0.5; the token
  // stays put.
  EXPECT_EQ(Movement::step({0, 0}, {20, 0}, near.index), WorldPoint(0, 0));
  Fixture ahead(std::vector<Wall>{wall({10, -5}, {10, 5})});
  const WorldPoint reached = Movement::step({0, 0}, {20, 0}, ahead.index);
  // Contact at 0.5 × 20 = 10, less one unit, leaves 9.
  EXPECT_NEAR(reached.x(), 9, 1e-9);
  EXPECT_EQ(reached.y(), 0);
  EXPECT_EQ(Movement::step({0, 0}, {0, 20}, ahead.index), WorldPoint(0, 20));
}

TEST(Movement, LandingFallsBackToTheFirstFreePoint) {
  Fixture f(std::vector<Wall>{wall({10, -5}, {10, 5})});
  // The leg to (20, 2) crosses the wall at y = 1. Both other points are free, so their order
  // decides.
  const std::vector<WorldPoint> fallbacks{{20, 2}, {0, 20}, {-20, 0}};
  EXPECT_EQ(Movement::landing({0, 0}, {-5, 0}, fallbacks, f.index), WorldPoint(-5, 0));
  EXPECT_EQ(Movement::landing({0, 0}, {20, 0}, fallbacks, f.index), WorldPoint(0, 20));
  EXPECT_EQ(Movement::landing({0, 0}, {20, 0}, std::vector<WorldPoint>{{20, 2}}, f.index), WorldPoint(0, 0));
}

TEST(Movement, SimplifyThinsOpenPaths) {
  Fixture open(std::vector<Wall>{wall({5000, 5000}, {5100, 5000})});
  const std::vector<WorldPoint> two{{0, 0}, {5, 5}};
  // Fewer than three points have no inner point to drop, so the path comes back as it is.
  EXPECT_EQ(Movement::simplify(two, open.index, 10, 35), two);
  std::vector<WorldPoint> line;
  for (int i = 0; i <= 100; ++i) line.emplace_back(i * 3.0, i * 1.5);
  // All 101 points lie on one line, so each inner point is at no distance from its shortcut and
  // one round leaves the ends.
  EXPECT_EQ(Movement::simplify(line, open.index, 10, 35), (std::vector<WorldPoint>{{0, 0}, {300, 150}}));
  const std::vector<WorldPoint> repeated{{0, 0}, {0, 0}, {0, 0}, {10, 0}};
  EXPECT_EQ(Movement::simplify(repeated, open.index, 2, 1), (std::vector<WorldPoint>{{0, 0}, {10, 0}}));
}

// The path climbs at x = 40, passes above the wall's end at y = 10 and descends at x = 60. The
// straight line between its ends would cross the wall, so thinning has to keep points around the
// corner.
TEST(Movement, SimplifyKeepsTheCornerAroundAWall) {
  Fixture f(std::vector<Wall>{wall({50, -100}, {50, 10})});
  std::vector<WorldPoint> path;
  for (int y = 0; y <= 20; y += 2) path.emplace_back(40, y);
  for (int x = 42; x <= 60; x += 2) path.emplace_back(x, 20);
  for (int y = 18; y >= 0; y -= 2) path.emplace_back(60, y);
  const std::vector<WorldPoint> thinned = Movement::simplify(path, f.index, 6, 1);
  // An assertion that stops the test, since `front` and `back` below need a path worth reading.
  ASSERT_LE(thinned.size(), 6u);
  EXPECT_EQ(thinned.front(), WorldPoint(40, 0));
  EXPECT_EQ(thinned.back(), WorldPoint(60, 0));
  for (std::size_t i = 1; i < thinned.size(); ++i) {
    EXPECT_FALSE(Movement::legBlocked(thinned[i - 1], thinned[i], f.index)) << i;
  }
}

TEST(Movement, SimplifyCutsATautPathButKeepsItsEnd) {
  // Every shortcut crosses the wall, so the taut path is the path itself.
  Fixture f(std::vector<Wall>{wall({50, -100}, {50, 10})});
  // The shortcut past either inner point meets the wall's end at (50, 10), which counts as a hit.
  // The points therefore survive all 40 rounds, however large the tolerance grows.
  const std::vector<WorldPoint> path{{0, 0}, {0, 20}, {100, 20}, {100, 0}};
  // With a limit of 3, the first two points and the last are kept.
  EXPECT_EQ(Movement::simplify(path, f.index, 3, 1), (std::vector<WorldPoint>{{0, 0}, {0, 20}, {100, 0}}));
  // A limit of 0 is raised to 2, so both ends remain.
  EXPECT_EQ(Movement::simplify(path, f.index, 0, 1), (std::vector<WorldPoint>{{0, 0}, {100, 0}}));
  EXPECT_EQ(Movement::simplify(path, f.index, 4, 1), path);
}

}  // namespace
}  // namespace tabletop
