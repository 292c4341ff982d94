#include "tabletop_core/spawn_area_edit.h"

#include <gtest/gtest.h>

namespace tabletop {
namespace {

SpawnArea area(const std::string& id, double left = 0, std::optional<std::string> name = std::nullopt) {
  return SpawnArea(id, WorldRect::fromLTRB(left, 0, left + 10, 10), std::move(name));
}

std::vector<std::string> idsOf(const SpawnAreaList& list) {
  std::vector<std::string> ids;
  for (const SpawnArea& a : *list) ids.push_back(a.id());
  return ids;
}

TEST(SpawnAreaEditTest, AddReplacesAnExistingIdAtTheEnd) {
  const SpawnAreaList list({area("a"), area("b"), area("c")});
  const SpawnAreaList after = SpawnAreaAdd({area("a", 50), area("d")}).applyTo(list);
  EXPECT_EQ(idsOf(after), (std::vector<std::string>{"b", "c", "a", "d"}));
  EXPECT_EQ(after->at(2).rect().left(), 50);
}

TEST(SpawnAreaEditTest, UpdateReplacesKnownIdsInPlaceOnly) {
  const SpawnAreaList list({area("a"), area("b")});
  EXPECT_TRUE(SpawnAreaUpdate({area("x", 5)}).applyTo(list).isSameAs(list));
  const SpawnAreaList after = SpawnAreaUpdate({area("x", 5), area("a", 1), area("a", 7)}).applyTo(list);
  EXPECT_EQ(idsOf(after), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(after->front().rect().left(), 7);
}

TEST(SpawnAreaEditTest, RemoveOfUnknownIdsKeepsTheList) {
  const SpawnAreaList list({area("a"), area("b")});
  EXPECT_TRUE(SpawnAreaRemove({"x"}).applyTo(list).isSameAs(list));
  EXPECT_EQ(idsOf(SpawnAreaRemove({"a", "x"}).applyTo(list)), (std::vector<std::string>{"b"}));
}

TEST(SpawnAreaTest, LabelsAndCopies) {
  EXPECT_EQ(area("a").label(2), "Area 3");
  EXPECT_EQ(area("a", 0, "Gate").label(2), "Gate");
  const SpawnArea named = area("a", 0, "Gate");
  EXPECT_EQ(named.copyWith({.name = std::nullopt}).name(), std::nullopt);
  EXPECT_EQ(named.copyWith({.rect = WorldRect::fromLTRB(1, 1, 2, 2)}).name(), "Gate");
}

}  // namespace
}  // namespace tabletop
