#include "vtt_app/tabletop/history/undo_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/error_matchers.h"

namespace {

using app::ChangePair;
using app::TableThings;
using app::UndoEntry;
using app::UndoPlan;
using tabletop::FogOperation;
using tabletop::FogRegion;
using tabletop::GridConfiguration;
using tabletop::TokenModel;
using tabletop::Wall;
using tabletop::WorldPoint;
using tabletop::WorldRect;
using ::testing::ElementsAre;
using ::testing::Pair;

TokenModel goblin(tabletop::TokenFields fields = {}, WorldPoint at = {100, 100}) {
  return TokenModel("t1", "Goblin", at, std::move(fields));
}

FogRegion fogRect(std::string id, FogOperation operation, double left, double right) {
  return FogRegion(std::move(id), operation, tabletop::FogRect(WorldRect::fromLTRB(left, 0, right, 100)));
}

// The ids of a change map, in order.
template <class T>
std::vector<std::string> idsOf(const app::ChangeMap<T>& changes) {
  std::vector<std::string> ids;
  for (const auto& item : changes) ids.push_back(item.first);
  return ids;
}

TEST(TableThings, KeepsListOrderAndALaterValueOfARepeatedIdInPlace) {
  const Wall first("w1", {0, 0}, {10, 0});
  const Wall moved("w1", {0, 0}, {20, 0});
  const TableThings things({.fog = tabletop::FogModel(true, {fogRect("f1", FogOperation::reveal, 0, 10)}),
                            .walls = {first, Wall("w2", {0, 0}, {0, 10}), moved}});
  ASSERT_EQ(things.walls().size(), 2u);
  EXPECT_EQ(things.walls().begin()->first, "w1");
  EXPECT_EQ(*things.walls().find("w1"), moved);
  EXPECT_TRUE(things.fogEnabled());
  EXPECT_TRUE(things.fogRegions().contains("f1"));
  EXPECT_TRUE(things.tokens().empty());
  EXPECT_FALSE(things.grid());
}

TEST(ChangePair, NeedsASideAndTheFlagAndGridBoth) {
  EXPECT_THAT([] { ChangePair<int>(std::nullopt, std::nullopt); },
              testing_support::throwsArgumentError("A change pair needs a before or an after"));
  EXPECT_THAT([] { UndoEntry("Fog", {.fogEnabled = ChangePair<bool>(true, std::nullopt)}); },
              testing_support::throwsArgumentError("fogEnabled", "needs a before and an after"));
  EXPECT_THAT([] { UndoEntry("Grid", {.grid = ChangePair<GridConfiguration>(std::nullopt, GridConfiguration())}); },
              testing_support::throwsArgumentError("grid", "needs a before and an after"));
}

TEST(UndoEntryBetween, PairsEveryDifferenceInBeforeOrderThenNewIds) {
  const Wall kept("w1", {0, 0}, {10, 0});
  const Wall gone("w2", {0, 0}, {0, 10});
  const Wall moved("w3", {5, 5}, {6, 6});
  const Wall added("w4", {1, 1}, {2, 2});
  const GridConfiguration grid;
  const TableThings before(
      {.tokens = {goblin()}, .fog = tabletop::FogModel(false), .walls = {kept, gone, moved}, .grid = grid});
  const TableThings after({.tokens = {goblin({}, {170, 100})},
                           .fog = tabletop::FogModel(true),
                           .walls = {added, moved.copyWith({.b = WorldPoint(9, 9)}), kept},
                           .grid = grid.copyWith({.cellSize = 50})});
  const UndoEntry entry =
      UndoEntry::between(before, after, "Edit", {.paths = {{"t1", {{100, 100}, {170, 100}}}, {"t9", {{0, 0}}}}});

  EXPECT_THAT(idsOf(entry.walls()), ElementsAre("w2", "w3", "w4"));
  EXPECT_EQ(*entry.walls().find("w2"), ChangePair<Wall>(gone, std::nullopt));
  EXPECT_EQ(*entry.walls().find("w4"), ChangePair<Wall>(std::nullopt, added));
  EXPECT_EQ(entry.fogEnabled(), ChangePair<bool>(false, true));
  ASSERT_TRUE(entry.grid());
  EXPECT_EQ(entry.grid()->after()->cellSize(), 50);
  EXPECT_THAT(entry.paths(), ElementsAre(Pair("t1", ::testing::SizeIs(2)))) << "no pair, no path";
  EXPECT_FALSE(entry.isEmpty());
  EXPECT_EQ(entry.toString(), "UndoEntry(Edit)");
}

TEST(UndoEntryBetween, ShowingTheGridOrMissingOneIsNoGridChange) {
  const GridConfiguration shown;
  const GridConfiguration hidden = shown.copyWith({.visible = false});
  EXPECT_TRUE(app::sameGrid(shown, hidden));
  EXPECT_TRUE(UndoEntry::between(TableThings({.grid = shown}), TableThings({.grid = hidden}), "Grid").isEmpty());
  EXPECT_TRUE(UndoEntry::between(TableThings(), TableThings({.grid = shown}), "Grid").isEmpty());
  EXPECT_TRUE(UndoEntry::between(TableThings({.walls = {Wall("w1", {0, 0}, {1, 1})}}),
                                 TableThings({.walls = {Wall("w1", {0, 0}, {1, 1})}}), "Same")
                  .isEmpty());
}

TEST(UndoEntryThen, JoinsPairsAndDropsWhatEndsWhereItBegan) {
  const Wall wall("w1", {0, 0}, {10, 0});
  const Wall longer = wall.copyWith({.b = WorldPoint(20, 0)});
  const TableThings empty;
  const TableThings built({.walls = {wall}});
  const TableThings grown({.walls = {longer}});

  // A creation followed by the deletion of the same thing leaves nothing.
  EXPECT_TRUE(UndoEntry::between(empty, built, "Add").then(UndoEntry::between(built, empty, "Delete")).isEmpty());
  // A change and its way back drop out too.
  EXPECT_TRUE(UndoEntry::between(built, grown, "Edit").then(UndoEntry::between(grown, built, "Edit")).isEmpty());

  // Created then changed: still a creation, of the changed wall, at its old place before later ids.
  const Wall other("w2", {5, 5}, {6, 6});
  const UndoEntry joined = UndoEntry::between(empty, built, "Add walls", {.stepOf = {{"x"}}})
                               .then(UndoEntry::between(built, TableThings({.walls = {other, longer}}), "Edit"));
  EXPECT_THAT(idsOf(joined.walls()), ElementsAre("w1", "w2"));
  EXPECT_EQ(*joined.walls().find("w1"), ChangePair<Wall>(std::nullopt, longer));
  EXPECT_EQ(joined.label(), "Add walls");
  EXPECT_TRUE(joined.stepOf());
}

TEST(UndoEntryThen, JoinsFlagsGridsPathsAndTimes) {
  const GridConfiguration grid;
  const GridConfiguration wide = grid.copyWith({.cellSize = 100});
  const base::Timestamp at = base::Timestamp::fromMillis(1000);
  const UndoEntry first =
      UndoEntry::between(TableThings({.fog = tabletop::FogModel(false), .grid = grid}),
                         TableThings({.fog = tabletop::FogModel(true), .grid = wide}), "Fog", {.at = at});
  // Fog back off and the grid back (hidden, which is the same grid): both pairs cancel.
  const UndoEntry back = UndoEntry::between(
      TableThings({.fog = tabletop::FogModel(true), .grid = wide}),
      TableThings({.fog = tabletop::FogModel(false), .grid = grid.copyWith({.visible = false})}), "Fog");
  const UndoEntry cancelled = first.then(back);
  EXPECT_FALSE(cancelled.fogEnabled());
  EXPECT_FALSE(cancelled.grid());
  EXPECT_EQ(cancelled.at(), at) << "next has no time";
  EXPECT_EQ(first.then(UndoEntry("Later")).fogEnabled(), first.fogEnabled());
  EXPECT_EQ(UndoEntry("Earlier").then(first).grid(), first.grid());

  const TokenModel a = goblin();
  const TokenModel b = goblin({}, {170, 100});
  const TokenModel c = goblin({}, {170, 170});
  const UndoEntry step1 = UndoEntry::between(TableThings({.tokens = {a}}), TableThings({.tokens = {b}}), "Move",
                                             {.paths = {{"t1", {{100, 100}, {170, 100}}}}});
  const UndoEntry step2 = UndoEntry::between(TableThings({.tokens = {b}}), TableThings({.tokens = {c}}), "Move",
                                             {.paths = {{"t1", {{170, 100}, {170, 170}}}}, .at = at});
  const UndoEntry moved = step1.then(step2);
  EXPECT_EQ(*moved.tokens().find("t1"), ChangePair<TokenModel>(a, c));
  EXPECT_THAT(moved.paths().at("t1"), ElementsAre(WorldPoint(100, 100), WorldPoint(170, 100), WorldPoint(170, 170)));
  EXPECT_EQ(moved.at(), at);
}

// The scene as the token's change left it, with another user's edit of the same token on top.
struct TokenRevert {
  std::string name;
  TokenModel before;
  TokenModel after;
  TokenModel now;
  std::optional<TokenModel> planned;  // the inverse's after, none when nothing is planned
  bool partial;
};

TEST(UndoEntryRevert, PutsBackOnlyTheFieldsThatStillHoldTheChange) {
  const TokenModel base = goblin({.currentHp = 7});
  const TokenModel moved = base.copyWith({.position = WorldPoint(170, 100)});
  const tabletop::TokenCondition prone("prone");
  const TokenModel dying = base.copyWith({.conditions = std::vector{prone}});
  const TokenModel dead = base.copyWith({.dead = true});
  const TokenModel marked = goblin({.currentHp = 7, .hpStatus = tabletop::HpStatus::bloodied});
  const std::vector<TokenRevert> cases{
      {"hit points changed since", base, moved, moved.copyWith({.currentHp = 3}), base.copyWith({.currentHp = 3}),
       false},
      {"moved again since", base, moved, moved.copyWith({.position = WorldPoint(0, 0)}), std::nullopt, true},
      {"a value no field covers", base, marked, marked, std::nullopt, false},
      {"a death that cleared conditions", dying, dead, dead, dead.copyWith({.conditions = std::vector{prone}}), false},
  };
  for (const TokenRevert& c : cases) {
    const UndoEntry entry = UndoEntry::between(TableThings({.tokens = {c.before}}), TableThings({.tokens = {c.after}}),
                                               "Move Goblin", {.paths = {{"t1", {{100, 100}, {170, 100}}}}});
    ASSERT_EQ(entry.tokens().size(), 1u) << c.name;
    const UndoPlan plan = entry.revert(TableThings({.tokens = {c.now}}));
    EXPECT_EQ(plan.partial, c.partial) << c.name;
    if (!c.planned) {
      EXPECT_TRUE(plan.entry.isEmpty()) << c.name;
      continue;
    }
    ASSERT_TRUE(plan.entry.tokens().contains("t1")) << c.name;
    EXPECT_EQ(*plan.entry.tokens().find("t1"), ChangePair<TokenModel>(c.now, c.planned)) << c.name;
  }
}

TEST(UndoEntryRevert, ReversesTheMovePathAndKeepsNoStepOrTime) {
  const TokenModel moved = goblin({}, {170, 170});
  const UndoEntry entry = UndoEntry::between(
      TableThings({.tokens = {goblin()}}), TableThings({.tokens = {moved}}), "Move Goblin",
      {.paths = {{"t1", {{100, 100}, {170, 100}, {170, 170}}}}, .stepOf = {{"t1"}}, .at = base::Timestamp()});
  const UndoPlan plan = entry.revert(TableThings({.tokens = {moved}}));
  EXPECT_FALSE(plan.partial);
  EXPECT_EQ(plan.entry.label(), "Move Goblin");
  EXPECT_THAT(plan.entry.paths().at("t1"),
              ElementsAre(WorldPoint(170, 170), WorldPoint(170, 100), WorldPoint(100, 100)));
  EXPECT_FALSE(plan.entry.stepOf());
  EXPECT_FALSE(plan.entry.at());
}

TEST(UndoEntryRevert, CreationsAndDeletionsGoBackOnlyWhileUntouched) {
  const TokenModel t = goblin();
  const Wall w("w1", {0, 0}, {10, 0});
  const TableThings empty;
  const TableThings full({.tokens = {t}, .walls = {w}});
  const TableThings changed(
      {.tokens = {t.copyWith({.currentHp = 1})}, .walls = {w.copyWith({.sight = tabletop::WallSight::none})}});

  const UndoEntry created = UndoEntry::between(empty, full, "Add");
  const UndoPlan removal = created.revert(full);
  EXPECT_FALSE(removal.partial);
  EXPECT_EQ(*removal.entry.tokens().find("t1"), ChangePair<TokenModel>(t, std::nullopt));
  EXPECT_EQ(*removal.entry.walls().find("w1"), ChangePair<Wall>(w, std::nullopt));
  const UndoPlan blocked = created.revert(changed);
  EXPECT_TRUE(blocked.partial);
  EXPECT_TRUE(blocked.entry.isEmpty());

  const UndoEntry deleted = UndoEntry::between(full, empty, "Delete");
  const UndoPlan restored = deleted.revert(empty);
  EXPECT_FALSE(restored.partial);
  EXPECT_EQ(*restored.entry.tokens().find("t1"), ChangePair<TokenModel>(std::nullopt, t));
  EXPECT_EQ(*restored.entry.walls().find("w1"), ChangePair<Wall>(std::nullopt, w));
  const UndoPlan again = deleted.revert(changed);
  EXPECT_TRUE(again.partial) << "a thing with that id exists again";
  EXPECT_TRUE(again.entry.isEmpty());

  const UndoEntry edited = UndoEntry::between(full, changed, "Edit");
  EXPECT_TRUE(edited.revert(empty).partial) << "changed things gone since";
  const UndoPlan wallBack = edited.revert(changed);
  EXPECT_EQ(*wallBack.entry.walls().find("w1"), ChangePair<Wall>(*changed.walls().find("w1"), w));
  const TableThings doorAgain(
      {.tokens = {t.copyWith({.currentHp = 1})}, .walls = {w.copyWith({.sight = tabletop::WallSight::limited})}});
  const UndoPlan wallBlocked = edited.revert(doorAgain);
  EXPECT_TRUE(wallBlocked.partial);
  EXPECT_FALSE(wallBlocked.entry.walls().contains("w1"));
  EXPECT_TRUE(wallBlocked.entry.tokens().contains("t1"));
}

TEST(UndoEntryRevert, FogFlagAndGridGoBackOnlyWhileAsTheChangeLeftThem) {
  const GridConfiguration grid;
  const GridConfiguration wide = grid.copyWith({.cellSize = 100});
  const UndoEntry entry = UndoEntry::between(TableThings({.fog = tabletop::FogModel(false), .grid = grid}),
                                             TableThings({.fog = tabletop::FogModel(true), .grid = wide}), "Grid");

  const GridConfiguration wideHidden = wide.copyWith({.visible = false});
  const UndoPlan plan = entry.revert(TableThings({.fog = tabletop::FogModel(true), .grid = wideHidden}));
  EXPECT_FALSE(plan.partial);
  EXPECT_EQ(plan.entry.fogEnabled(), ChangePair<bool>(true, false));
  EXPECT_EQ(plan.entry.grid(), ChangePair<GridConfiguration>(wideHidden, grid));

  for (const TableThings& now :
       {TableThings({.fog = tabletop::FogModel(false)}),
        TableThings({.fog = tabletop::FogModel(false), .grid = grid.copyWith({.cellSize = 40})})}) {
    const UndoPlan refused = entry.revert(now);
    EXPECT_TRUE(refused.partial);
    EXPECT_TRUE(refused.entry.isEmpty());
  }
}

TEST(UndoEntryRevert, RestoresRemovedFogRegionsOnlyWhereTheyUndoNobodysFogSince) {
  const FogRegion revealLeft = fogRect("f1", FogOperation::reveal, 0, 100);
  const FogRegion hideRight = fogRect("f2", FogOperation::hide, 200, 300);
  const FogRegion revealRight = fogRect("f3", FogOperation::reveal, 250, 400);
  const TableThings drawn({.fog = tabletop::FogModel(true, {revealLeft, hideRight, revealRight})});
  const TableThings cleared({.fog = tabletop::FogModel(true)});
  const UndoEntry clear = UndoEntry::between(drawn, cleared, "Clear fog");

  // Nobody drew fog since: every region comes back, in its own order, though they overlap each other.
  const UndoPlan all = clear.revert(cleared);
  EXPECT_FALSE(all.partial);
  EXPECT_THAT(idsOf(all.entry.fogRegions()), ElementsAre("f1", "f2", "f3"));

  // Since then another user hid a part of the left reveal and revealed beside it, away from the rest.
  const FogRegion theirHide = fogRect("f9", FogOperation::hide, 50, 150);
  const FogRegion theirReveal = fogRect("f8", FogOperation::reveal, 500, 600);
  const UndoPlan some = clear.revert(TableThings({.fog = tabletop::FogModel(true, {theirHide, theirReveal})}));
  EXPECT_TRUE(some.partial);
  EXPECT_THAT(idsOf(some.entry.fogRegions()), ElementsAre("f2", "f3")) << "the reveal would uncover their hide";

  // Edges that only touch meet; a region that works the same way never blocks.
  const UndoPlan touching =
      clear.revert(TableThings({.fog = tabletop::FogModel(true, {fogRect("f7", FogOperation::reveal, 300, 320)})}));
  EXPECT_TRUE(touching.partial);
  EXPECT_THAT(idsOf(touching.entry.fogRegions()), ElementsAre("f1", "f3"));
}

TEST(UndoEntrySettledIn, TakesFromTheConfirmedThingsOnlyWhatTheEditChanged) {
  const TokenModel before = goblin();
  const TokenModel sent = goblin({}, {170, 100});
  // The service snapped the move, and a player's condition mark landed before the acknowledgement.
  const TokenModel confirmed = goblin({.conditions = {tabletop::TokenCondition("prone")}}, {175, 100});
  const Wall wall("w1", {0, 0}, {10, 0}, {.door = tabletop::DoorType::door});
  const Wall sentWall = wall.copyWith({.b = WorldPoint(20, 0)});
  const Wall roundedWall = wall.copyWith({.b = WorldPoint(20.5, 0)});
  const Wall openedWall = roundedWall.copyWith({.doorState = tabletop::DoorState::open});
  const Wall gone("w2", {0, 0}, {0, 10});
  const Wall added("w3", {1, 1}, {2, 2});
  const Wall addedConfirmed = added.copyWith({.sight = tabletop::WallSight::limited});
  const Wall lost("w4", {3, 3}, {4, 4});

  const UndoEntry entry = UndoEntry::between(TableThings({.tokens = {before}, .walls = {wall, gone}}),
                                             TableThings({.tokens = {sent}, .walls = {sentWall, added, lost}}), "Edit",
                                             {.at = base::Timestamp::fromMillis(5)});
  ASSERT_EQ(entry.walls().size(), 4u);  // w1 changed, w2 deleted, w3 and w4 created
  const UndoEntry settled =
      entry.settledIn(TableThings({.tokens = {confirmed}, .walls = {roundedWall, gone, addedConfirmed}}));
  EXPECT_EQ(settled.tokens().find("t1")->after(), goblin({}, {175, 100})) << "the position, not their mark";
  EXPECT_EQ(settled.walls().find("w1")->after(), roundedWall) << "only the touched end differs";
  EXPECT_EQ(*settled.walls().find("w2"), *entry.walls().find("w2")) << "a deletion stays";
  EXPECT_EQ(settled.walls().find("w3")->after(), addedConfirmed) << "a creation ends as confirmed";
  EXPECT_EQ(settled.walls().find("w4")->after(), lost) << "missing from the snapshot";
  EXPECT_EQ(settled.at(), entry.at());

  // The undo then puts the token back and keeps their mark.
  const UndoPlan plan = settled.revert(TableThings({.tokens = {confirmed}, .walls = {roundedWall}}));
  EXPECT_EQ(plan.entry.tokens().find("t1")->after(), before.copyWith({.conditions = confirmed.conditions()}));

  // A door another user opened meanwhile keeps the sent wall, so the revert leaves their door alone.
  const UndoEntry opened = entry.settledIn(TableThings({.walls = {openedWall}}));
  EXPECT_EQ(opened.walls().find("w1")->after(), sentWall);
  const UndoPlan doorKept = opened.revert(TableThings({.walls = {openedWall}}));
  EXPECT_TRUE(doorKept.partial);
  EXPECT_FALSE(doorKept.entry.walls().contains("w1"));
}

}  // namespace
