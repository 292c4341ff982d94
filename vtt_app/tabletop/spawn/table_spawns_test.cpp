#include "vtt_app/tabletop/spawn/table_spawns.h"

#include <gtest/gtest.h>

#include <vector>

namespace app {
namespace {

using tabletop::SpawnArea;
using tabletop::WorldRect;

SpawnArea area(const std::string& id, std::optional<std::string> name = std::nullopt) {
  return SpawnArea(id, WorldRect::fromLTRB(0, 0, 10, 10), std::move(name));
}

TEST(TableSpawnsTest, CommitGoesToTheHookOrAppliesLocally) {
  TableSpawns spawns;
  int told = 0;
  auto listening = spawns.areas().listen([&](const tabletop::SpawnAreaList&) { ++told; });
  spawns.commit(tabletop::SpawnAreaAdd({area("a")}));
  EXPECT_EQ(spawns.areas().value()->size(), 1u);
  spawns.commit(tabletop::SpawnAreaRemove({"x"}));
  EXPECT_EQ(told, 1);

  std::vector<const tabletop::SpawnAreaEdit*> handed;
  spawns.onCommit = [&](const tabletop::SpawnAreaEdit& edit) { handed.push_back(&edit); };
  spawns.commit(tabletop::SpawnAreaRemove({"a"}));
  EXPECT_EQ(handed.size(), 1u);
  EXPECT_EQ(spawns.areas().value()->size(), 1u);
}

TEST(TableSpawnsTest, SelectionAndHighlightGoWithTheirArea) {
  TableSpawns spawns;
  spawns.commit(tabletop::SpawnAreaAdd({area("a"), area("b")}));
  spawns.selectedId().set("a");
  spawns.highlightId().set("a");
  spawns.commit(tabletop::SpawnAreaRemove({"b"}));
  EXPECT_EQ(spawns.selectedId().value(), "a");
  spawns.commit(tabletop::SpawnAreaRemove({"a"}));
  EXPECT_EQ(spawns.selectedId().value(), std::nullopt);
  EXPECT_EQ(spawns.highlightId().value(), std::nullopt);
}

TEST(TableSpawnsTest, AllowsInsideAreasEdgesIncludedOrAsTheFallbackSays) {
  TableSpawns spawns;
  EXPECT_TRUE(spawns.allows({50, 50}, [](tabletop::WorldPoint) { return true; }));
  EXPECT_FALSE(spawns.allows({50, 50}, [](tabletop::WorldPoint) { return false; }));
  spawns.commit(tabletop::SpawnAreaAdd({area("a")}));
  const auto ignored = [](tabletop::WorldPoint) { return true; };
  EXPECT_TRUE(spawns.allows({10, 10}, ignored));
  EXPECT_TRUE(spawns.allows({0, 5}, ignored));
  EXPECT_FALSE(spawns.allows({10.5, 5}, ignored));
}

TEST(TableSpawnsTest, LabelsNumberUnnamedAreasByPlace) {
  TableSpawns spawns;
  spawns.commit(tabletop::SpawnAreaAdd({area("a"), area("b", "Gate"), area("c"), area("d")}));
  EXPECT_EQ(spawns.labelOf(area("c")), "Area 3");
  EXPECT_EQ(spawns.labelOf(area("gone")), "Area 5");
  spawns.commit(tabletop::SpawnAreaRemove({"a"}));
  EXPECT_EQ(spawns.labelOf(area("c")), "Area 2");
}

TEST(TableSpawnsTest, RenameTrimsFitsAndClears) {
  TableSpawns spawns;
  spawns.commit(tabletop::SpawnAreaAdd({area("a", "Gate")}));
  spawns.rename(*spawns.byId("a"), "   ");
  EXPECT_EQ(spawns.byId("a")->name(), std::nullopt);
  spawns.rename(*spawns.byId("a"), "  Gate  ");
  EXPECT_EQ(spawns.byId("a")->name(), "Gate");
  int told = 0;
  auto listening = spawns.areas().listen([&](const tabletop::SpawnAreaList&) { ++told; });
  spawns.rename(*spawns.byId("a"), "Gate");
  EXPECT_EQ(told, 0);
}

TEST(TableSpawnsTest, FitNameCutsWholeCharactersAndTrailingSpace) {
  EXPECT_EQ(TableSpawns::fitName(QString(40, 'x')), QString(40, 'x'));
  EXPECT_EQ(TableSpawns::fitName(QString(50, 'x')), QString(40, 'x'));
  EXPECT_EQ(TableSpawns::fitName(QString(38, 'x') + "  " + QString(10, 'y')), QString(38, 'x'));
  // A character of two code units that would cross the 40th is left out whole.
  const QString dragon = QString::fromUtf8("\xF0\x9F\x90\x89");
  EXPECT_EQ(TableSpawns::fitName(QString(39, 'x') + dragon + "tail"), QString(39, 'x'));
}

}  // namespace
}  // namespace app
