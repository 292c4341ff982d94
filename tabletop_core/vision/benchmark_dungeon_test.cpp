#include "tabletop_core/vision/benchmark_dungeon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tabletop {
namespace {

TEST(BenchmarkDungeon, HoldsTheLatticeTheCavesTheLightsAndTheViewers) {
  const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
  const std::vector<Wall>& walls = *dungeon.walls();
  ASSERT_EQ(walls.size(), 2256u);
  EXPECT_EQ(dungeon.lights().size(), 30u);
  EXPECT_EQ(dungeon.viewers().size(), 8u);
  EXPECT_EQ(dungeon.bounds(), WorldRect::fromLTRB(0, 0, 8192, 8192));
  for (std::size_t i = 0; i < walls.size(); ++i) EXPECT_EQ(walls[i].id(), "dungeon-" + std::to_string(i));
  EXPECT_EQ(walls[0].a(), WorldPoint(140, 140));
  EXPECT_EQ(walls[0].b(), WorldPoint(210, 140));
  EXPECT_EQ(walls[1].a(), WorldPoint(140, 140));
  EXPECT_EQ(walls[1].b(), WorldPoint(140, 210));
  EXPECT_EQ(walls[755].b(), WorldPoint(3920, 3920));
}

TEST(BenchmarkDungeon, DoorsSitInTheMiddleOfInnerRoomSidesInPairs) {
  const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
  const std::vector<Wall>& walls = *dungeon.walls();
  int doors = 0;
  for (std::size_t w = 0; w < walls.size(); ++w) {
    const Wall& wall = walls[w];
    if (w >= 756) {
      EXPECT_EQ(wall.door(), DoorType::none);
      continue;
    }
    const std::size_t i = w / 108;
    const std::size_t j = w % 108 / 2;
    const bool door = i >= 1 && i <= 5 && j % 9 == 4;
    EXPECT_EQ(wall.door() == DoorType::door, door) << wall;
    if (!door) {
      EXPECT_EQ(wall.doorState(), DoorState::closed) << wall;
    }
    if (w % 2 == 1) {
      EXPECT_EQ(wall.doorState(), walls[w - 1].doorState()) << wall;  // one draw for both
    }
    doors += door ? 1 : 0;
  }
  EXPECT_EQ(doors, 60);
}

TEST(BenchmarkDungeon, CavesAreClosedRings) {
  const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
  const std::vector<Wall>& walls = *dungeon.walls();
  for (std::size_t cave = 0; cave < 6; ++cave) {
    const std::size_t first = 756 + 250 * cave;
    for (std::size_t k = 0; k < 250; ++k) {
      const Wall& wall = walls[first + k];
      EXPECT_EQ(wall.b(), walls[first + (k + 1) % 250].a()) << wall;
    }
  }
}

TEST(BenchmarkDungeon, LightsAndViewersFollowTheRoomsAndCaves) {
  const BenchmarkDungeon dungeon = BenchmarkDungeon::generate();
  for (std::size_t i = 0; i < 24; ++i) {
    const BenchmarkLight& light = dungeon.lights()[i];
    EXPECT_TRUE(light.bright == 140 || light.bright == 210 || light.bright == 280) << light.bright;
    EXPECT_EQ(light.dim, light.bright);
    // 70 right and 70 down from a room centre at 140 + 70 × (9n + 4.5).
    EXPECT_EQ(std::fmod(light.position.x() - 70 - 455, 630), 0);
    EXPECT_EQ(std::fmod(light.position.y() - 70 - 455, 630), 0);
  }
  EXPECT_EQ(dungeon.lights()[24].position, WorldPoint(8192 * 0.62 - 140, 8192 * 0.18));
  EXPECT_EQ(dungeon.lights()[29].bright, 280);
  for (std::size_t i = 0; i < 4; ++i) {
    const BenchmarkViewer& viewer = dungeon.viewers()[i];
    EXPECT_EQ(viewer.darkvision, 0);
    ASSERT_TRUE(viewer.light.has_value());
    EXPECT_EQ(*viewer.light, (BenchmarkLight{viewer.position, 280, 280}));
    // No viewer shares a room with a room light.
    for (std::size_t l = 0; l < 24; ++l) {
      EXPECT_NE(dungeon.lights()[l].position, viewer.position + WorldOffset(70, 70));
    }
  }
  EXPECT_EQ(dungeon.viewers()[7], (BenchmarkViewer{WorldPoint(8192 * (0.62 + 0.25), 8192 * 0.18), 1680, std::nullopt}));
}

TEST(BenchmarkDungeon, IsTheSameOnEveryCall) {
  const BenchmarkDungeon first = BenchmarkDungeon::generate();
  const BenchmarkDungeon second = BenchmarkDungeon::generate();
  EXPECT_EQ(first, second);
  EXPECT_FALSE(first.walls().isSameAs(second.walls()));
}

}  // namespace
}  // namespace tabletop
