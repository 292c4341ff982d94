#include "tabletop_core/vision/wall_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tabletop_core/square_grid.h"

namespace tabletop {
namespace {

Wall editingWall(const std::string& id, WorldPoint a, WorldPoint b, WallTraits traits = {}) { return Wall(id, a, b, traits); }

std::vector<std::string> editedIds(const std::vector<Wall>& walls) {
  std::vector<std::string> result;
  for (const Wall& w : walls) result.push_back(w.id());
  return result;
}

TEST(WallEditing, FindsEndsAndWallsNearAPointWithTheLaterWinningTies) {
  const std::vector<Wall> walls{editingWall("a", {0, 0}, {10, 0}), editingWall("b", {20, 0}, {20, 10}), editingWall("c", {10, 0}, {10, 10})};
  EXPECT_EQ(editedIds(WallEditing::joinedAt(walls, {10, 0})), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(WallEditing::joinedAt(walls, {10, 0.001}).empty());
  EXPECT_EQ(WallEditing::nearestEndpoint(walls, {11, 1}, 5), WorldPoint(10, 0));
  EXPECT_EQ(WallEditing::nearestEndpoint(walls, {15, 0}, 4.99), std::nullopt);
  const std::vector<Wall> apart{editingWall("x", {0, 0}, {0, 10}), editingWall("y", {10, 0}, {10, 10})};
  EXPECT_EQ(WallEditing::nearestEndpoint(apart, {5, 0}, 5), WorldPoint(10, 0));  // a tie: the end tried last
  EXPECT_EQ(WallEditing::nearestEndpoint(apart, {4, 0}, 5), WorldPoint(0, 0));
  EXPECT_EQ(WallEditing::wallAt(walls, {15, 5}, 5)->id(), "c");  // b and c are both 5 away
  EXPECT_EQ(WallEditing::wallAt(walls, {5, 1}, 1)->id(), "a");
  EXPECT_EQ(WallEditing::wallAt(walls, {5, 5}, 4.9), std::nullopt);
}

TEST(WallEditing, SnapPrefersAWallEndThenTheGrid) {
  const std::vector<Wall> walls{editingWall("a", {0, 0}, {100, 3})};
  const SquareGrid grid(WorldPoint::origin, 70);
  EXPECT_EQ(WallEditing::snap({103, 7}, &grid, true, walls, 12), WorldPoint(100, 3));
  EXPECT_EQ(WallEditing::snap({103, 7}, &grid, false, walls, 12), WorldPoint(70, 0));
  EXPECT_EQ(WallEditing::snap({103, 7}, nullptr, false, walls, 12), WorldPoint(103, 7));
  EXPECT_EQ(WallEditing::snap({130, 7}, &grid, true, walls, 12), WorldPoint(140, 0));
}

TEST(WallEditing, ConstrainsToFortyFiveDegreesAndSquares) {
  const WorldPoint o(0, 0);
  EXPECT_EQ(WallEditing::constrain45(o, {10, 3}), WorldPoint(10, 0));
  EXPECT_EQ(WallEditing::constrain45(o, {3, 10}), WorldPoint(0, 10));
  EXPECT_EQ(WallEditing::constrain45(o, {10, 8}), WorldPoint(9, 9));
  EXPECT_EQ(WallEditing::constrain45(o, {-10, 8}), WorldPoint(-9, 9));
  EXPECT_EQ(WallEditing::constrain45(o, {-10, -3}), WorldPoint(-10, 0));
  EXPECT_EQ(WallEditing::constrain45(o, {2, -10}), WorldPoint(0, -10));
  EXPECT_EQ(WallEditing::constrain45(o, {-8, -10}), WorldPoint(-9, -9));
  EXPECT_EQ(WallEditing::constrain45({5, 5}, {15, 6}), WorldPoint(15, 5));
  EXPECT_EQ(WallEditing::constrainSquare(o, {-4, 10}), WorldPoint(-10, 10));
  EXPECT_EQ(WallEditing::constrainSquare({1, 1}, {4, -1}), WorldPoint(4, -2));
}

TEST(WallEditing, RoomCornersAndWallsInARect) {
  const WorldRect room = WorldRect::fromLTRB(0, 0, 10, 20);
  const auto corners = WallEditing::roomCorners(room);
  EXPECT_EQ(corners,
            (std::array<WorldPoint, 4>{WorldPoint(0, 0), WorldPoint(10, 0), WorldPoint(10, 20), WorldPoint(0, 20)}));
  const std::vector<Wall> walls{editingWall("edge", {0, 0}, {10, 20}), editingWall("out", {5, 5}, {11, 5}),
                                editingWall("in", {1, 1}, {2, 2})};
  EXPECT_EQ(editedIds(WallEditing::inRect(walls, room)), (std::vector<std::string>{"edge", "in"}));
}

TEST(WallEditing, ClipsSegmentsToARectangle) {
  const WorldRect rect = WorldRect::fromLTRB(0, 0, 10, 10);
  EXPECT_EQ(WallEditing::clip({2, 2}, {8, 8}, rect), std::pair(0.0, 1.0));
  EXPECT_EQ(WallEditing::clip({-10, 5}, {10, 5}, rect), std::pair(0.5, 1.0));
  EXPECT_EQ(WallEditing::clip({5, -10}, {5, 20}, rect), std::pair(1.0 / 3, 2.0 / 3));
  EXPECT_EQ(WallEditing::clip({-5, 20}, {15, 20}, rect), std::nullopt);
  EXPECT_EQ(WallEditing::clip({20, 0}, {30, 10}, rect), std::nullopt);
}

TEST(WallEditing, SplitsAWallKeepingItsSettings) {
  const Wall door = editingWall("d", {0, 0}, {10, 0},
                         {.direction = WallDirection::left, .door = DoorType::door, .doorState = DoorState::locked});
  EXPECT_EQ(WallEditing::insertPoint(door, {0, 0}, "wall-9"), std::nullopt);
  EXPECT_EQ(WallEditing::insertPoint(door, {10, 0}, "wall-9"), std::nullopt);
  const auto halves = WallEditing::insertPoint(door, {4, 1}, "wall-9");
  ASSERT_TRUE(halves);
  EXPECT_EQ(halves->first, door.copyWith({.b = WorldPoint(4, 1)}));
  EXPECT_EQ(halves->second,
            editingWall("wall-9", {4, 1}, {10, 0},
                 {.direction = WallDirection::left, .door = DoorType::door, .doorState = DoorState::locked}));
}

TEST(WallEditing, MovesSharedEnds) {
  const std::vector<Wall> walls{editingWall("a", {0, 0}, {10, 0}), editingWall("b", {10, 0}, {10, 10}), editingWall("c", {20, 0}, {10, 0}),
                                editingWall("d", {50, 50}, {60, 60})};
  const auto moved = WallEditing::moveEndpoint(walls, {10, 0}, {12, 2});
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved,
            (std::vector<Wall>{editingWall("a", {0, 0}, {12, 2}), editingWall("b", {12, 2}, {10, 10}), editingWall("c", {20, 0}, {12, 2})}));
  EXPECT_EQ(WallEditing::moveEndpoint(walls, {10, 0}, {0, 0}), std::nullopt);  // a would collapse
  EXPECT_EQ(WallEditing::moveEndpoint(walls, {99, 99}, {0, 0}), std::vector<Wall>{});
}

TEST(WallEditing, TranslatesAndStretchesNeighbours) {
  const std::vector<Wall> walls{editingWall("n1", {0, 0}, {10, 0}), editingWall("s", {10, 0}, {10, 10}),
                                editingWall("n2", {10, 10}, {20, 10}), editingWall("free", {30, 30}, {40, 30})};
  const WorldOffset offset(5, 0);
  EXPECT_EQ(WallEditing::translate(walls, offset)[3], editingWall("free", {35, 30}, {45, 30}));
  EXPECT_EQ(*WallEditing::translateStretching(walls, {"s"}, offset, true),
            (std::vector<Wall>{editingWall("s", {15, 0}, {15, 10})}));
  EXPECT_EQ(
      *WallEditing::translateStretching(walls, {"s"}, offset),
      (std::vector<Wall>{editingWall("s", {15, 0}, {15, 10}), editingWall("n1", {0, 0}, {15, 0}), editingWall("n2", {15, 10}, {20, 10})}));
  EXPECT_EQ(*WallEditing::translateStretching(walls, {"s"}, WorldOffset::zero), (std::vector<Wall>{walls[1]}));
  EXPECT_EQ(WallEditing::translateStretching(walls, {"s"}, WorldOffset(-10, 0)), std::nullopt);  // n1 collapses
}

TEST(WallEditing, WeldsEndsThatAlmostTouch) {
  const auto [welded, count] =
      WallEditing::joinCloseEnds(std::vector<Wall>{editingWall("a", {0, 0}, {10, 0}), editingWall("b", {11.75, 0}, {20, 0}),
                                                   editingWall("c", {100, 0}, {110, 0}), editingWall("d", {112, 0}, {120, 0})});
  EXPECT_EQ(welded, (std::vector<Wall>{editingWall("a", {0, 0}, {10.875, 0}), editingWall("b", {10.875, 0}, {20, 0})}));
  EXPECT_EQ(count, 2);  // c and d are exactly 2 apart: not close
}

TEST(WallEditing, WeldsChainsAtTheirCentroidAndLeavesShortWalls) {
  const auto [chain, chainCount] = WallEditing::joinCloseEnds(
      std::vector<Wall>{editingWall("a", {-10, 0}, {0, 0}), editingWall("b", {1.5, 0}, {1.5, 10}), editingWall("c", {3, 0}, {3, -10})});
  EXPECT_EQ(chain, (std::vector<Wall>{editingWall("a", {-10, 0}, {1.5, 0}), editingWall("c", {1.5, 0}, {3, -10})}));
  EXPECT_EQ(chainCount, 2);  // b's end is the centroid already

  const auto [kept, keptCount] =
      WallEditing::joinCloseEnds(std::vector<Wall>{editingWall("short", {0, 0}, {1.5, 0}), editingWall("near", {0.5, 1}, {0.5, 20})});
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(keptCount, 0);

  const auto [shared, sharedCount] = WallEditing::joinCloseEnds(
      std::vector<Wall>{editingWall("a", {0, 0}, {-10, 0}), editingWall("b", {0, 0}, {0, 10}), editingWall("c", {1, 0}, {10, 0})});
  EXPECT_EQ(shared, (std::vector<Wall>{editingWall("a", {0.5, 0}, {-10, 0}), editingWall("b", {0.5, 0}, {0, 10}),
                                       editingWall("c", {0.5, 0}, {10, 0})}));
  EXPECT_EQ(sharedCount, 3);
}

TEST(WallEditing, AWallWhoseTwoGroupsWeldOntoOnePointKeepsItsEnds) {
  // A row of ends inside a ring of ends: two groups, 3 units apart at the nearest, both centred on the
  // origin. The wall from the row to the ring would collapse; every other end is welded.
  std::vector<WorldPoint> ends;
  for (double x = -6; x <= 6; x += 1.5) ends.emplace_back(x, 0);
  for (double x = -9; x <= 9; x += 1.5) {
    ends.emplace_back(x, -9);
    ends.emplace_back(x, 9);
  }
  for (double y = -7.5; y <= 7.5; y += 1.5) {
    ends.emplace_back(-9, y);
    ends.emplace_back(9, y);
  }
  std::vector<Wall> walls{editingWall("bridge", {1.5, 0}, {9, 0})};
  for (const WorldPoint& end : ends) {
    if (end == WorldPoint(1.5, 0) || end == WorldPoint(9, 0)) continue;
    walls.push_back(editingWall(std::to_string(walls.size()), end, {1000.0 + 10.0 * walls.size(), 1000}));
  }
  const auto [welded, count] = WallEditing::joinCloseEnds(walls);
  EXPECT_EQ(welded.size(), walls.size() - 2);  // the bridge and the wall already at the origin stay
  for (const Wall& w : welded) {
    EXPECT_NE(w.id(), "bridge");
    EXPECT_EQ(w.a(), WorldPoint(0, 0)) << w;
  }
  EXPECT_EQ(count, static_cast<int>(walls.size()) - 2);
}

}  // namespace
}  // namespace tabletop
