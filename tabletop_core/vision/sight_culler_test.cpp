#include "tabletop_core/vision/sight_culler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tabletop_core/vision/benchmark_dungeon.h"
#include "tabletop_core/vision/wall_index.h"

namespace tabletop {
namespace {

using ::testing::UnorderedElementsAreArray;

// A closed square room of half-size r round the origin, then a ring of posts at 3r and a far wall at 6r.
std::vector<Wall> roomAndBeyond(double r, WallTraits roomTraits = {}) {
  std::vector<Wall> walls{Wall("top", {-r, -r}, {r, -r}, roomTraits), Wall("right", {r, -r}, {r, r}, roomTraits),
                          Wall("bottom", {r, r}, {-r, r}, roomTraits), Wall("left", {-r, r}, {-r, -r}, roomTraits)};
  for (int i = -3; i <= 3; ++i) {
    walls.emplace_back("post-n" + std::to_string(i), WorldPoint(i * r, -3 * r), WorldPoint(i * r + 10, -3 * r));
    walls.emplace_back("post-s" + std::to_string(i), WorldPoint(i * r, 3 * r), WorldPoint(i * r + 10, 3 * r));
  }
  walls.emplace_back("far", WorldPoint(6 * r, -6 * r), WorldPoint(6 * r, 6 * r));
  return walls;
}

std::vector<std::string> keptIds(WallIndex& index, WorldPoint eye, double reach,
                                 std::vector<WorldPoint>* crossings = nullptr) {
  std::vector<const Wall*> walls;
  std::vector<WorldPoint> points;
  index.culler().cull(eye, reach, walls, points);
  if (crossings) *crossings = points;
  std::vector<std::string> ids;
  for (const Wall* wall : walls) ids.push_back(wall->id());
  return ids;
}

TEST(SightCuller, AClosedRoomHidesEverythingOutside) {
  const std::vector<Wall> walls = roomAndBeyond(100);
  WallIndex index(walls, 70);
  EXPECT_THAT(keptIds(index, {10, -20}, 5000), UnorderedElementsAreArray({"top", "right", "bottom", "left"}));
  // Above the room its top wall hides its bottom wall and the posts below it; the posts above, its side
  // walls and the far wall may be seen.
  std::vector<std::string> seen{"top", "left", "right", "far"};
  for (int i = -3; i <= 3; ++i) seen.push_back("post-n" + std::to_string(i));
  EXPECT_THAT(keptIds(index, {0, -200}, 5000), UnorderedElementsAreArray(seen));
  // The reach cuts the far wall off.
  seen.erase(std::find(seen.begin(), seen.end(), "far"));
  EXPECT_THAT(keptIds(index, {0, -200}, 500), UnorderedElementsAreArray(seen));
}

TEST(SightCuller, OpenDoorsLimitedWallsAndOneSidedWallsCloseNothing) {
  struct Case {
    const char* name;
    WallTraits traits;
    bool hidesOutside;
  };
  const Case cases[] = {
      {"normal", {}, true},
      {"closed door", {.door = DoorType::door, .doorState = DoorState::closed}, true},
      {"locked door", {.door = DoorType::door, .doorState = DoorState::locked}, true},
      {"open door", {.door = DoorType::door, .doorState = DoorState::open}, false},
      {"limited", {.sight = WallSight::limited}, false},
      {"no sight", {.sight = WallSight::none}, false},
  };
  for (const Case& c : cases) {
    std::vector<Wall> walls = roomAndBeyond(100);
    walls[1] = Wall("right", walls[1].a(), walls[1].b(), c.traits);
    WallIndex index(walls, 70);
    const std::vector<std::string> kept = keptIds(index, {0, 0}, 5000);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "far"), c.hidesOutside ? 0 : 1) << c.name;
    // A wall that takes no part is never handed out; the others are, as the sweep must see them.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "right"), walls[1].sightFrom({0, 0}) == WallSight::none ? 0 : 1)
        << c.name;
  }
  // A one-sided room wall seen from its open side is no wall; from the other side it closes.
  for (const WallDirection direction : {WallDirection::left, WallDirection::right}) {
    std::vector<Wall> walls = roomAndBeyond(100);
    walls[1] = Wall("right", walls[1].a(), walls[1].b(), {.direction = direction});
    WallIndex index(walls, 70);
    const std::vector<std::string> kept = keptIds(index, {0, 0}, 5000);
    const bool stops = walls[1].sightFrom({0, 0}) != WallSight::none;
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "far"), stops ? 0 : 1);
  }
}

TEST(SightCuller, KeepsOnlyCrossingsThatMayBeSeen) {
  // Two crossing walls inside the room and two crossing walls outside it.
  std::vector<Wall> walls = roomAndBeyond(100);
  walls.emplace_back("in-a", WorldPoint(20, 20), WorldPoint(60, 60));
  walls.emplace_back("in-b", WorldPoint(20, 60), WorldPoint(60, 20));
  walls.emplace_back("out-a", WorldPoint(400, 0), WorldPoint(440, 40));
  walls.emplace_back("out-b", WorldPoint(400, 40), WorldPoint(440, 0));
  WallIndex index(walls, 70);
  ASSERT_EQ(index.crossings().size(), 2u);
  std::vector<WorldPoint> crossings;
  keptIds(index, {-50, -50}, 5000, &crossings);
  EXPECT_EQ(crossings, std::vector<WorldPoint>{WorldPoint(40, 40)});
}

// Walls across a huge map make large cells and walls handed out whole, not a huge grid.
TEST(SightCuller, HugeMapsStayCheap) {
  const std::vector<Wall> walls{Wall("huge", {-1e12, 50}, {1e12, 50}), Wall("post", {100, 0}, {100, 100}),
                                Wall("away", {3e11, 0}, {3e11, 10})};
  WallIndex index(walls, 280);
  EXPECT_THAT(keptIds(index, {0, 0}, 12000), UnorderedElementsAreArray({"huge", "post"}));
  EXPECT_THAT(keptIds(index, {3e11 - 100, 5}, 12000), UnorderedElementsAreArray({"huge", "away"}));
}

// On the dungeon, far eyes in rooms keep a few dozen walls of its thousands, and every wall they keep
// takes part from the eye.
TEST(SightCuller, FarEyesInRoomsKeepAFewWalls) {
  const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
  WallIndex index(*dungeon.walls(), 280);
  for (const BenchmarkViewer& viewer : dungeon.viewers()) {
    std::vector<const Wall*> walls;
    std::vector<WorldPoint> crossings;
    index.culler().cull(viewer.position, 12000, walls, crossings);
    EXPECT_LT(walls.size(), dungeon.walls()->size() / 4) << viewer.position;
    for (const Wall* wall : walls) EXPECT_NE(wall->sightFrom(viewer.position), WallSight::none);
  }
}

}  // namespace
}  // namespace tabletop
