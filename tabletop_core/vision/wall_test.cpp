/*
 * Pins down how a Wall is validated, copied, compared, queried and numbered, and how presets map
 * to walls and back. Many cases use a horizontal wall from (0, 0) to (10, 0), whose sides and
 * projections are easy to work out by hand, and derive variants through copyWith. The preset tests
 * write with applyPreset and read back through presetOf and the field accessors.
 */
#include "tabletop_core/vision/wall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tabletop_core/vision/wall_preset.h"
#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;

TEST(Wall, ChecksEndsBeforeTheirDifference) {
  EXPECT_THAT([] { Wall("w", {3, 4}, {3, 4}); }, throwsArgumentError("b", "must differ from a"));
  EXPECT_THAT(
      [] {
        // The ends are equal as well as infinite, so expecting the finiteness error fixes the
        // order of the two checks.
        Wall("w", {INFINITY, 0}, {INFINITY, 0});
      },
      throwsArgumentError("endpoint", "must be finite", "WorldPoint(Infinity, 0.0)"));
  EXPECT_THAT(
      [] {
        Wall("w", {0, 0}, {0, NAN});
      },
      throwsArgumentError("endpoint", "must be finite", "WorldPoint(0.0, NaN)"));
  EXPECT_THAT(
      [] {
        // The original wall is valid; only the copy collapses to a point, so copyWith has to
        // repeat the constructor's check.
        Wall("w", {0, 0}, {0, 1}).copyWith({.b = WorldPoint(0, 0)});
      },
      throwsArgumentError("b", "must differ from a"));
}

TEST(Wall, DefaultsToAPlainWallAndKeepsItsIdOnCopies) {
  const Wall wall("wall-1", {0, 0}, {10, 0});
  EXPECT_EQ(wall.sight(), WallSight::normal);
  EXPECT_EQ(wall.move(), WallMove::normal);
  EXPECT_EQ(wall.direction(), WallDirection::both);
  EXPECT_EQ(wall.door(), DoorType::none);
  EXPECT_EQ(wall.doorState(), DoorState::closed);
  EXPECT_EQ(wall.toString(), "Wall(wall-1, WorldPoint(0.0, 0.0) → WorldPoint(10.0, 0.0), WallSight.normal)");

  const Wall moved = wall.copyWith({.b = WorldPoint(0, 10), .sight = WallSight::limited});
  EXPECT_EQ(moved.id(), "wall-1");
  EXPECT_EQ(moved.b(), WorldPoint(0, 10));
  EXPECT_EQ(moved.sight(), WallSight::limited);
  EXPECT_EQ(wall.copyWith({}), wall);
}

TEST(Wall, ComparesAllFieldsNumerically) {
  const Wall wall("w", {0, 0}, {10, 0});
  // -0.0 equals 0.0 although their bits differ, so equal walls must also hash alike; a hash over
  // the raw bits would break lookups in unordered containers.
  EXPECT_EQ(Wall("w", {-0.0, 0}, {10, 0}), wall);
  EXPECT_EQ(std::hash<Wall>{}(Wall("w", {-0.0, 0}, {10, 0})), std::hash<Wall>{}(wall));
  EXPECT_NE(Wall("v", {0, 0}, {10, 0}), wall);
  EXPECT_NE(wall.copyWith({.doorState = DoorState::open}), wall);
  EXPECT_NE(wall.copyWith({.direction = WallDirection::left}), wall);
}

TEST(Wall, OneSidedWallsBlockOnlyTheirSide) {
  struct Case {
    WallDirection direction;
    WorldPoint viewer;
    WallSight expected;
  };
  // The side follows from the cross product of b - a with viewer - a. For (5, -5) it is 10 * -5 -
  // 0 * 5 = -50, the side a left wall blocks; (5, 5) gives +50, the side a right wall blocks.
  // Viewers at (20, 0) and (-3, 0) give 0: they stand on the wall's line, and a one-sided wall
  // does not block them.
  const Case cases[] = {
      {WallDirection::left, {5, -5}, WallSight::normal}, {WallDirection::left, {5, 5}, WallSight::none},
      {WallDirection::left, {20, 0}, WallSight::none},   {WallDirection::right, {5, -5}, WallSight::none},
      {WallDirection::right, {5, 5}, WallSight::normal}, {WallDirection::right, {-3, 0}, WallSight::none},
      {WallDirection::both, {5, 5}, WallSight::normal},  {WallDirection::both, {5, -5}, WallSight::normal},
  };
  for (const Case& c : cases) {
    const Wall wall("w", {0, 0}, {10, 0}, {.direction = c.direction});
    EXPECT_EQ(wall.sightFrom(c.viewer), c.expected) << toString(c.direction) << " " << c.viewer;
  }
  const Wall limited("w", {0, 0}, {10, 0}, {.sight = WallSight::limited, .direction = WallDirection::left});
  EXPECT_EQ(limited.sightFrom({5, -5}), WallSight::limited);
}

TEST(Wall, OpenDoorsNeitherHideNorBlock) {
  const Wall door("d", {0, 0}, {10, 0}, {.door = DoorType::secret, .doorState = DoorState::open});
  EXPECT_EQ(door.sightFrom({5, 5}), WallSight::none);
  EXPECT_EQ(door.sightFrom({5, -5}), WallSight::none);
  EXPECT_FALSE(door.blocksMovement());
  // Locked counts as shut just like closed, for sight as well as movement.
  for (const DoorState state : {DoorState::closed, DoorState::locked}) {
    const Wall shut = door.copyWith({.doorState = state});
    EXPECT_EQ(shut.sightFrom({5, 5}), WallSight::normal);
    EXPECT_TRUE(shut.blocksMovement());
  }
  // The state of a wall that is no door means nothing.
  const Wall wall("w", {0, 0}, {10, 0}, {.doorState = DoorState::open});
  EXPECT_TRUE(wall.blocksMovement());
  EXPECT_EQ(wall.sightFrom({5, 5}), WallSight::normal);

  // Sight and movement are independent: glass lets sight through yet stops movement.
  const Wall glass("g", {0, 0}, {10, 0}, {.sight = WallSight::none});
  EXPECT_EQ(glass.sightFrom({5, 5}), WallSight::none);
  EXPECT_TRUE(glass.blocksMovement());
  EXPECT_FALSE(Wall("e", {0, 0}, {1, 0}, {.move = WallMove::none}).blocksMovement());
}

TEST(Wall, FindsTheMidpointAndTheNearestPoint) {
  const Wall wall("w", {0, 0}, {10, 0});
  EXPECT_EQ(wall.midpoint(), WorldPoint(5, 0));
  // The projection falls at 4 / 10 of the wall, inside it; the next two points project to -0.5 and
  // 1.5 and are held to the nearer end.
  EXPECT_EQ(wall.nearestPoint({4, 7}), WorldPoint(4, 0));
  EXPECT_EQ(wall.nearestPoint({-5, 3}), WorldPoint(0, 0));
  EXPECT_EQ(wall.nearestPoint({15, -3}), WorldPoint(10, 0));
  // The squared length, 1e-400, underflows to zero, so it cannot serve as a divisor even though
  // the ends differ; the first end is expected.
  EXPECT_EQ(Wall("w", {0, 0}, {1e-200, 0}).nearestPoint({5, 5}), WorldPoint(0, 0));
}

TEST(Wall, NumbersNewIds) {
  const auto at = [](std::vector<const char*> ids) {
    std::vector<Wall> walls;
    // The second end has x = 1 and so differs from (0, 0) for every i, which keeps the constructor
    // from throwing.
    for (std::size_t i = 0; i < ids.size(); ++i) walls.emplace_back(ids[i], WorldPoint(0, 0), WorldPoint(1, i));
    return Wall::nextId(walls);
  };
  EXPECT_EQ(at({}), "wall-0");
  // Only ids made of the wall prefix and a number count: "wall-x" and "door-3" are passed over,
  // leaving 7 + 1 = 8.
  EXPECT_EQ(at({"wall-7", "wall-x", "door-3"}), "wall-8");
  EXPECT_EQ(at({"wall-2", "wall-9"}), "wall-10");
  // Leading zeros are read as part of the number, and the new id is not padded.
  EXPECT_EQ(at({"wall-007"}), "wall-8");
}

TEST(WallPreset, NamesAndMatchesWalls) {
  EXPECT_EQ(label(WallPreset::secretDoor), "Secret door");
  EXPECT_EQ(toString(WallPreset::seeThrough), "WallPreset.seeThrough");
  const Wall base("w", {0, 0}, {1, 0});
  for (const WallPreset preset : wallPresets) {
    const Wall wall = applyPreset(preset, base);
    EXPECT_EQ(presetOf(wall), preset) << label(preset);
    EXPECT_EQ(wall.sight(), sightOf(preset));
    EXPECT_EQ(wall.move(), moveOf(preset));
    EXPECT_EQ(wall.door(), doorOf(preset));
  }
  // The base wall stops movement, so changing its sight alone gives seeThrough; limited sight
  // matches nothing, since terrain also needs move none.
  EXPECT_EQ(presetOf(base.copyWith({.sight = WallSight::none})), WallPreset::seeThrough);
  EXPECT_EQ(presetOf(base.copyWith({.sight = WallSight::limited})), std::nullopt);
  // Direction and door state do not count.
  EXPECT_EQ(presetOf(Wall("w", {0, 0}, {1, 0},
                          {.direction = WallDirection::left, .door = DoorType::door, .doorState = DoorState::locked})),
            WallPreset::door);
}

TEST(WallPreset, ResetsTheDoorStateOnlyWhenTheWallStopsBeingADoor) {
  const Wall locked("w", {0, 0}, {1, 0},
                    {.direction = WallDirection::right, .door = DoorType::door, .doorState = DoorState::locked});
  const Wall plain = applyPreset(WallPreset::wall, locked);
  EXPECT_EQ(plain.door(), DoorType::none);
  EXPECT_EQ(plain.doorState(), DoorState::closed);
  EXPECT_EQ(plain.direction(), WallDirection::right);
  EXPECT_EQ(plain.id(), "w");
  const Wall open = locked.copyWith({.doorState = DoorState::open});
  // Going from a door to a secret door keeps the state, because the wall is still a door.
  EXPECT_EQ(applyPreset(WallPreset::secretDoor, open).doorState(), DoorState::open);
  EXPECT_EQ(applyPreset(WallPreset::secretDoor, open).door(), DoorType::secret);
}

}  // namespace
}  // namespace tabletop
