#include "tabletop_core/vision/scene_walls.h"

#include <gtest/gtest.h>

#include <vector>

#include "tabletop_core/vision/wall_triangulation.h"

namespace tabletop {
namespace {

WallList walls() { return WallList(std::vector<Wall>{Wall("w", {0, 0}, {70, 0})}); }

TEST(SceneWalls, BuildsOneIndexPerListAndCellSize) {
  const WallList list = walls();
  const auto first = SceneWalls::index(list, 70);
  EXPECT_EQ(first->bucketSize(), 280);
  EXPECT_EQ(SceneWalls::index(list, 70), first);
  EXPECT_EQ(SceneWalls::index(WallList(list), 70), first);  // a copy shares the list
  const auto wider = SceneWalls::index(list, 100);
  EXPECT_NE(wider, first);
  EXPECT_EQ(wider->bucketSize(), 400);
  EXPECT_NE(SceneWalls::index(walls(), 70), SceneWalls::index(list, 100));
}

TEST(SceneWalls, IndexesAScenesWallsWithItsCellSize) {
  const SceneModel scene("s", "Scene", WorldRect::fromLTWH(0, 0, 700, 700), GridConfiguration({.cellSize = 50}),
                         {.walls = walls()});
  const auto index = SceneWalls::indexFor(scene);
  EXPECT_EQ(index->bucketSize(), 200);
  EXPECT_EQ(index->walls(), *scene.walls());
  EXPECT_EQ(SceneWalls::indexFor(scene.withoutToken("none")), index);
  EXPECT_NE(SceneWalls::indexFor(scene.copyWith({.walls = walls()})), index);
}

// A door toggled is a new list and a new index, made from the old one: the triangulation is not rebuilt,
// and the new index reads the door as it now is.
TEST(SceneWalls, ADoorToggledKeepsTheTriangulation) {
  const std::vector<Wall> shut = {Wall("w", {0, 0}, {70, 0}),
                                  Wall("d", {70, 0}, {140, 0}, {.door = DoorType::door})};
  std::vector<Wall> opened = shut;
  opened[1] = opened[1].copyWith({.doorState = DoorState::open});
  std::vector<Wall> moved = opened;
  moved[0] = moved[0].copyWith({.a = WorldPoint(0, 10)});
  auto before = SceneWalls::index(WallList(shut), 70);
  const WallTriangulation* mesh = before->triangulation();
  ASSERT_NE(mesh, nullptr);
  const auto after = SceneWalls::index(WallList(opened), 70);  // the shut list is gone by now
  EXPECT_NE(after, before);
  EXPECT_EQ(after->walls(), opened);
  EXPECT_EQ(after->triangulation(), mesh);
  EXPECT_NE(SceneWalls::index(WallList(moved), 70)->triangulation(), mesh);
}

TEST(SceneWalls, ForgetsTheIndexesOfListsThatAreGone) {
  std::weak_ptr<WallIndex> old;
  {
    const WallList gone = walls();
    old = SceneWalls::index(gone, 70);
  }
  const WallList other = walls();
  SceneWalls::index(other, 70);
  EXPECT_TRUE(old.expired());
}

}  // namespace
}  // namespace tabletop
