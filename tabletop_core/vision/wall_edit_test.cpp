#include "tabletop_core/vision/wall_edit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tabletop {
namespace {

std::vector<std::string> wallListIds(const WallList& editWalls) {
  std::vector<std::string> result;
  for (const Wall& wall : *editWalls) result.push_back(wall.id());
  return result;
}

Wall wallAt(const std::string& id, double y) { return Wall(id, {0, y}, {70, y}); }

const WallList editWalls(std::vector<Wall>{wallAt("wall-0", 0), wallAt("wall-1", 70), wallAt("wall-2", 140)});

TEST(WallAdd, AppendsNewIdsAndKeepsTheFirstOfADuplicate) {
  const WallAdd add({wallAt("wall-1", 999), wallAt("wall-3", 210), wallAt("wall-3", 280), wallAt("wall-4", 350)});
  EXPECT_EQ(add.records().size(), 3u);
  EXPECT_EQ(add.toString(), "WallAdd(3)");
  const WallList after = add.applyTo(editWalls);
  EXPECT_THAT(wallListIds(after), ::testing::ElementsAre("wall-0", "wall-1", "wall-2", "wall-3", "wall-4"));
  EXPECT_EQ((*after)[1].a().y(), 70);
  EXPECT_EQ((*after)[3].a().y(), 210);
  EXPECT_EQ(editWalls->size(), 3u);
}

TEST(WallEdit, ReturnsTheSameListWhenNothingChanges) {
  const std::vector<std::unique_ptr<WallEdit>> noOps = [] {
    std::vector<std::unique_ptr<WallEdit>> edits;
    edits.push_back(std::make_unique<WallAdd>(std::vector{wallAt("wall-2", 5)}));
    edits.push_back(std::make_unique<WallAdd>(std::vector<Wall>{}));
    edits.push_back(std::make_unique<WallUpdate>(std::vector{wallAt("wall-1", 70), wallAt("wall-9", 0)}));
    edits.push_back(std::make_unique<WallRemove>(std::vector<std::string>{"wall-9", "door-0"}));
    return edits;
  }();
  for (const auto& edit : noOps) EXPECT_TRUE(edit->applyTo(editWalls).isSameAs(editWalls)) << edit->toString();
}

TEST(WallUpdate, ReplacesInPlaceAndKeepsTheLaterOfADuplicate) {
  const WallUpdate update({wallAt("wall-2", 1), wallAt("wall-0", 2), wallAt("wall-2", 3), wallAt("wall-7", 4)});
  EXPECT_EQ(update.toString(), "WallUpdate(3)");
  EXPECT_EQ(update.records()[0].a().y(), 3);  // the later wall, at the first one's place
  const WallList after = update.applyTo(editWalls);
  EXPECT_THAT(wallListIds(after), ::testing::ElementsAre("wall-0", "wall-1", "wall-2"));
  EXPECT_EQ((*after)[0].a().y(), 2);
  EXPECT_EQ((*after)[2].a().y(), 3);
  EXPECT_EQ((*editWalls)[2].a().y(), 140);
}

TEST(WallRemove, DropsTheGivenIdsInOrder) {
  const WallRemove remove({"wall-0", "wall-2", "wall-0", "wall-8"});
  EXPECT_THAT(remove.ids(), ::testing::ElementsAre("wall-0", "wall-2", "wall-8"));
  EXPECT_EQ(remove.toString(), "WallRemove(3)");
  EXPECT_THAT(wallListIds(remove.applyTo(editWalls)), ::testing::ElementsAre("wall-1"));
  EXPECT_TRUE(WallRemove({"wall-0", "wall-1", "wall-2"}).applyTo(editWalls)->empty());
}

}  // namespace
}  // namespace tabletop
