#include "tabletop_core/vision/visibility_polygon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "tabletop_core/vision/benchmark_dungeon.h"
#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing_support::throwsArgumentError;

Wall wall(WorldPoint a, WorldPoint b, WallTraits traits = {}) { return Wall("w", a, b, traits); }

// A closed square room of half-size r round the origin, walls listed clockwise from the top.
std::vector<Wall> room(double r, WallTraits traits = {}) {
  return {wall({-r, -r}, {r, -r}, traits), wall({r, -r}, {r, r}, traits), wall({r, r}, {-r, r}, traits),
          wall({-r, r}, {-r, -r}, traits)};
}

VisibilityPolygon sweep(const std::vector<Wall>& walls, WorldPoint eye, double radius) {
  WallIndex index(walls, 280);
  return VisibilityPolygon::compute(eye, index, radius);
}

TEST(VisibilityPolygon, WithoutWallsIsTheSquareOfTheRadius) {
  WallIndex empty({}, 280);
  const VisibilityPolygon small = VisibilityPolygon::compute({0, 0}, empty, 100);
  EXPECT_THAT(small.points(), ElementsAre(-100, -100, 100, -100, 100, 100, -100, 100));
  EXPECT_EQ(small.origin(), WorldPoint(0, 0));
  EXPECT_EQ(small.radius(), 100);
  // The square grows from 2 buckets fourfold and stops at the radius.
  const VisibilityPolygon large = VisibilityPolygon::compute({10, 20}, empty, 10000);
  EXPECT_THAT(large.points(), ElementsAre(-9990, -9980, 10010, -9980, 10010, 10020, -9990, 10020));
}

TEST(VisibilityPolygon, RefusesABadRadius) {
  WallIndex empty({}, 280);
  for (double radius : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_THAT(
        [&] {
          VisibilityPolygon::compute({0, 0}, empty, radius);
        },
        throwsArgumentError("radius", "must be finite and > 0"))
        << radius;
  }
}

TEST(VisibilityPolygon, AClosedRoomIsItsFourCorners) {
  const VisibilityPolygon inside = sweep(room(100), {0, 0}, 5000);
  EXPECT_THAT(inside.points(), ElementsAre(-100, -100, 100, -100, 100, 100, -100, 100));
  // Off centre, with the walls split into pieces that meet end to end: each piece is its own edge.
  std::vector<Wall> pieces;
  for (const Wall& side : room(100)) {
    const WorldPoint middle = side.midpoint();
    pieces.push_back(wall(side.a(), middle));
    pieces.push_back(wall(middle, side.b()));
  }
  EXPECT_THAT(sweep(pieces, {30, -40}, 5000).points(),
              ElementsAre(-100, -100, 0, -100, 100, -100, 100, 0, 100, 100, 0, 100, -100, 100, -100, 0));
}

TEST(VisibilityPolygon, SeesThroughOpenDoorsOnly) {
  // A room whose right side has a door from (100, -20) to (100, 20).
  for (DoorState state : {DoorState::open, DoorState::closed, DoorState::locked}) {
    std::vector<Wall> walls = room(100);
    walls[1] = wall({100, -100}, {100, -20});
    walls.push_back(wall({100, -20}, {100, 20}, {.door = DoorType::door, .doorState = state}));
    walls.push_back(wall({100, 20}, {100, 100}));
    WallIndex index(walls, 280);
    const VisibilityPolygon sight = VisibilityPolygon::compute({0, 0}, index, 1000);
    const bool open = state == DoorState::open;
    EXPECT_EQ(sight.contains({300, 0}), open);
    EXPECT_FALSE(sight.contains({300, 150}));  // behind the wall beside the door
    EXPECT_EQ(canSee({0, 0}, {300, 0}, index), open);
    EXPECT_TRUE(sight.contains({90, 0}));
  }
}

TEST(VisibilityPolygon, SightPassesOneLimitedWallButNotTwo) {
  const Wall brush = wall({50, -100}, {50, 100}, {.sight = WallSight::limited, .move = WallMove::none});
  const Wall thicket = wall({80, -100}, {80, 100}, {.sight = WallSight::limited, .move = WallMove::none});
  const Wall stone = wall({200, -100}, {200, 100});
  {
    WallIndex index(std::vector<Wall>{brush, stone}, 280);
    const VisibilityPolygon sight = VisibilityPolygon::compute({0, 0}, index, 1000);
    EXPECT_TRUE(sight.contains({150, 0}));
    EXPECT_FALSE(sight.contains({250, 0}));
    EXPECT_TRUE(canSee({0, 0}, {150, 0}, index));
    EXPECT_FALSE(canSee({0, 0}, {250, 0}, index));
  }
  {
    WallIndex index(std::vector<Wall>{brush, thicket, stone}, 280);
    const VisibilityPolygon sight = VisibilityPolygon::compute({0, 0}, index, 1000);
    EXPECT_TRUE(sight.contains({65, 0}));  // into the second layer of brush
    EXPECT_FALSE(sight.contains({150, 0}));
    EXPECT_TRUE(canSee({0, 0}, {65, 0}, index));
    EXPECT_FALSE(canSee({0, 0}, {150, 0}, index));
  }
}

TEST(VisibilityPolygon, OneSidedWallsStopSightFromOneSideOnly) {
  // A left wall stops viewers with a negative cross product: above it, at smaller y.
  const Wall oneSided = wall({-100, 0}, {100, 0}, {.direction = WallDirection::left});
  WallIndex index(std::vector<Wall>{oneSided}, 280);
  EXPECT_FALSE(VisibilityPolygon::compute({0, -50}, index, 500).contains({0, 50}));
  EXPECT_FALSE(canSee({0, -50}, {0, 50}, index));
  EXPECT_TRUE(VisibilityPolygon::compute({0, 50}, index, 500).contains({0, -50}));
  EXPECT_TRUE(canSee({0, 50}, {0, -50}, index));
}

TEST(VisibilityPolygon, AWallThroughTheEyeHidesNothing) {
  const VisibilityPolygon sight = sweep({wall({-100, 0}, {100, 0})}, {0, 0}, 100);
  EXPECT_THAT(sight.points(), ElementsAre(-100, -100, 100, -100, 100, 100, -100, 100));
  EXPECT_TRUE(sight.contains({0, 50}));
  EXPECT_TRUE(sight.contains({0, -50}));
}

TEST(VisibilityPolygon, ContainsOnlyWithinTheRadius) {
  WallIndex empty({}, 280);
  const VisibilityPolygon sight = VisibilityPolygon::compute({0, 0}, empty, 100);
  EXPECT_TRUE(sight.contains({70, 70}));   // 98.99 from the eye
  EXPECT_FALSE(sight.contains({80, 80}));  // inside the square, beyond the circle
  EXPECT_TRUE(sight.contains({99.5, 0}));
  EXPECT_FALSE(sight.contains({150, 0}));
}

TEST(VisibilityPolygon, WithinRadiusRoundsTheEdgesThatLeaveTheCircle) {
  EXPECT_THAT(sweep(room(50), {0, 0}, 100).withinRadius(), ElementsAre(-50, -50, 50, -50, 50, 50, -50, 50));

  WallIndex empty({}, 280);
  const VisibilityPolygon sight = VisibilityPolygon::compute({0, 0}, empty, 100);
  const std::vector<double> round = sight.withinRadius();
  // Each side of 200 gains ceil(200 / (100 / 32)) - 1 = 63 points.
  ASSERT_EQ(round.size(), 2u * 4 * 64);
  for (std::size_t i = 0; i < round.size(); i += 2) {
    EXPECT_LE(std::hypot(round[i], round[i + 1]), 100 + 1e-9) << i;
  }
  // A corner beyond the radius lands on the circle along its ray; a side's middle stays inside.
  EXPECT_NEAR(round[0], -100 / std::sqrt(2), 1e-9);
  EXPECT_NEAR(round[1], -100 / std::sqrt(2), 1e-9);
  EXPECT_NEAR(std::hypot(round[2 * 32], round[2 * 32 + 1]), 100, 1e-9);
  EXPECT_DOUBLE_EQ(round[2 * 32], 0);
}

TEST(VisibilityPolygon, RefusesSquaresWithTooManyEvents) {
  // 33,000 short walls in the first square: 2 × (33,000 + 4) events.
  std::vector<Wall> walls;
  for (int i = 0; i < 33000; ++i) {
    const double x = -500 + (i % 300) * 3;
    const double y = -500 + (i / 300) * 9;
    walls.push_back(Wall("w" + std::to_string(i), {x, y}, {x + 1, y}));
  }
  WallIndex index(walls, 280);
  EXPECT_THAT(
      [&] {
        VisibilityPolygon::compute({0, 0}, index, 560);
      },
      ::testing::Throws<base::StateError>(
          ::testing::Property(&base::StateError::message, "66008 wall endpoints in view; at most 65,535")));
}

TEST(CanSee, StopsAtWallsStrictlyBetweenEyeAndTarget) {
  WallIndex index(std::vector<Wall>{wall({50, -10}, {50, 10})}, 280);
  EXPECT_FALSE(canSee({0, 0}, {100, 0}, index));
  EXPECT_TRUE(canSee({0, 0}, {50, 0}, index));    // the target on the wall
  EXPECT_TRUE(canSee({50, 0}, {100, 0}, index));  // the eye on the wall
  EXPECT_TRUE(canSee({0, 0}, {0, 0}, index));
  EXPECT_FALSE(canSee({0, 0}, {100, 20}, index));  // through the wall's end
  EXPECT_TRUE(canSee({0, 0}, {100, 21}, index));
  WallIndex glass(std::vector<Wall>{wall({50, -10}, {50, 10}, {.sight = WallSight::none})}, 280);
  EXPECT_TRUE(canSee({0, 0}, {100, 0}, glass));
}

// The sweep and the line test are two independent answers to one question: away from walls they agree.
TEST(VisibilityPolygon, AgreesWithLinesOfSightAcrossTheDungeon) {
  const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
  WallIndex index(*dungeon.walls(), 280);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> place(0, 8192);
  std::uniform_real_distribution<double> offset(-2400, 2400);
  auto nearWall = [&](WorldPoint p) {
    for (const Wall* w : index.query(WorldRect::fromCenter(p, 4, 4))) {
      if (p.distanceToSegment(w->a(), w->b()) < 0.5) return true;
    }
    return false;
  };
  std::vector<WorldPoint> eyes;
  for (const BenchmarkViewer& viewer : dungeon.viewers()) eyes.push_back(viewer.position);
  for (const BenchmarkLight& light : dungeon.lights()) eyes.push_back(light.position);
  while (eyes.size() < 120) eyes.emplace_back(place(random), place(random));
  int seen = 0;
  int hidden = 0;
  for (const WorldPoint eye : eyes) {
    const VisibilityPolygon sight = VisibilityPolygon::compute(eye, index, 2500);
    for (int i = 0; i < 60; ++i) {
      const WorldPoint target(eye.x() + offset(random), eye.y() + offset(random));
      if (target.distanceTo(eye) > 2400 || nearWall(target)) continue;
      const bool line = canSee(eye, target, index);
      EXPECT_EQ(sight.contains(target), line) << eye << " to " << target;
      (line ? seen : hidden) += 1;
    }
  }
  // Both answers occur often enough to mean something.
  EXPECT_GT(seen, 500);
  EXPECT_GT(hidden, 500);
}

// The sweep's shortcuts must give exactly the corners of the plain sweep: over the dungeon with limited,
// one-sided and crossing walls added, from eyes everywhere, with radii that start, grow and cap squares.
TEST(VisibilityPolygon, ShortcutsChangeNoCorner) {
  const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
  std::vector<Wall> walls = *dungeon.walls();
  std::mt19937 random(99);
  std::uniform_real_distribution<double> place(0, 8192);
  std::uniform_real_distribution<double> offset(-400, 400);
  for (int i = 0; i < 300; ++i) {
    const WorldPoint a(place(random), place(random));
    WallTraits traits;
    if (i % 3 == 0) traits.sight = WallSight::limited;
    if (i % 5 == 1) traits.direction = WallDirection::left;
    walls.emplace_back("x" + std::to_string(i), a, a + WorldOffset(offset(random), offset(random)), traits);
  }
  WallIndex index(walls, 280);
  ASSERT_FALSE(index.crossings().empty());
  std::vector<std::pair<WorldPoint, double>> eyes;
  for (const BenchmarkViewer& viewer : dungeon.viewers()) eyes.emplace_back(viewer.position, 12000);
  for (const BenchmarkLight& light : dungeon.lights()) eyes.emplace_back(light.position, light.bright + light.dim);
  const double radii[] = {300, 560, 2500, 12000};
  for (int i = 0; i < 200; ++i) eyes.emplace_back(WorldPoint(place(random), place(random)), radii[i % 4]);
  for (const auto& [eye, radius] : eyes) {
    const VisibilityPolygon quick = VisibilityPolygon::compute(eye, index, radius);
    detail::plainVisibilitySweep = true;
    const VisibilityPolygon plain = VisibilityPolygon::compute(eye, index, radius);
    detail::plainVisibilitySweep = false;
    ASSERT_EQ(quick.points(), plain.points()) << eye << " radius " << radius;
  }
}

}  // namespace
}  // namespace tabletop
