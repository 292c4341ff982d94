/*
 * Drives the wall panel, its strip row and the door row on a table with a small scene, by pressing
 * their controls and by changing the tool, the game or the store directly. The checks look at both
 * ends: what the widgets show and what the stored scene holds. `storeChanges` counts writes, so a
 * test can also tell that an action wrote nothing or wrote just once. Along the way snapshots of
 * the main states are saved.
 */
#include "vtt_app/tabletop/walls/wall_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/tools/drawer_strip.h"
#include "vtt_app/tabletop/tools/tool_panel_testing.h"
#include "vtt_app/tabletop/walls/door_row.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app {
namespace {

using tabletop::DoorState;
using tabletop::DoorType;
using tabletop::Wall;
using tabletop::WallDirection;
using tabletop::WallPreset;
using tabletop::WallSight;
using testing_panels::PanelTable;
using testing_panels::panelScene;
using testing_panels::pickInSelect;
using testing_panels::segmentNamed;

// A wall, a see-through wall drawn the other way round and a door, none of whose ends touch.
tabletop::SceneModel wallsScene() {
  // The ends on the top line, x = 140 and x = 300, are 160 apart, and the door lies 300 below, far
  // beyond the 2 pixels for joining. A test that wants a join must first move a wall.
  return panelScene({.walls = tabletop::WallList(std::vector<Wall>{
                         Wall("w1", {0, 0}, {140, 0}),
                         Wall("w2", {300, 0}, {440, 0}, {.sight = WallSight::none, .direction = WallDirection::left}),
                         Wall("d1", {0, 300}, {140, 300}, {.door = DoorType::door}),
                     })});
}

// Throws with the id when the wall is missing, so a wrong id fails the test instead of comparing
// against nothing. The result refers into the scene's wall list and must not be kept beyond it.
const Wall& wallById(const tabletop::SceneModel& scene, const std::string& id) {
  for (const Wall& wall : *scene.walls())
    if (wall.id() == id) return wall;
  throw std::out_of_range(id);
}

// Grows the selection from none to one, two and three walls. Each step adds one difference: w2
// brings another kind and direction, and d1 brings a door state.
TEST(WallPanelTest, ShowsWhatNewWallsAreUntilWallsAreSelectedAndThenTheirCommonKindDirectionAndDoorState) {
  PanelTable table(wallsScene());
  WallTool& walls = *table.game.wallTool();
  WallPanel* panel = table.host(new WallPanel(table.game));
  EXPECT_EQ(panel->width(), WallPanel::panelWidth);
  // `isVisibleTo` asks whether the box would show if the panel did, so the result doesn't depend
  // on the window being on screen.
  EXPECT_TRUE(panel->newWallsBox().isVisibleTo(panel));
  EXPECT_FALSE(panel->selectionBox().isVisibleTo(panel));
  EXPECT_EQ(panel->newKindSelect().shownText(), QStringLiteral("Wall"));
  EXPECT_EQ(panel->oneWayChip().label(), QStringLiteral("One-way"));
  // Changes the setting for walls yet to be drawn and activates the tool; the count below still
  // says three walls.
  ASSERT_TRUE(pickInSelect(panel->newKindSelect(), QStringLiteral("Secret door")));
  EXPECT_EQ(walls.preset.value(), WallPreset::secretDoor);
  EXPECT_EQ(table.game.tools().activeId(), "wall");
  EXPECT_EQ(panel->countLabel().text(), QStringLiteral("3 walls"));
  testing_support::saveSnapshot(*panel, QStringLiteral("wall-panel-nothing-selected"));

  walls.selected.set({"w1"});
  EXPECT_FALSE(panel->newWallsBox().isVisibleTo(panel));
  EXPECT_EQ(panel->selectionLabel().text(), QStringLiteral("1 wall selected"));
  EXPECT_EQ(panel->kindSelect().shownText(), QStringLiteral("Wall"));
  EXPECT_EQ(panel->directionControl().selected().toInt(), static_cast<int>(WallDirection::both));
  // w1 is no door, so no door state is collected and the control is hidden.
  EXPECT_FALSE(panel->doorStateControl().isVisibleTo(panel));
  testing_support::saveSnapshot(*panel, QStringLiteral("wall-panel-one-selected"));

  walls.selected.set({"w1", "w2"});
  EXPECT_EQ(panel->selectionLabel().text(), QStringLiteral("2 walls selected"));
  EXPECT_EQ(panel->kindSelect().shownText(), QStringLiteral("Mixed"));
  // w1 blocks both ways and w2 only from the left. They share no direction, which reaches the
  // control as an invalid QVariant.
  EXPECT_FALSE(panel->directionControl().selected().isValid()) << "both directions: none chosen";
  testing_support::saveSnapshot(*panel, QStringLiteral("wall-panel-mixed-selection"));

  walls.selected.set({"w1", "w2", "d1"});
  ASSERT_TRUE(panel->doorStateControl().isVisibleTo(panel));
  // Only d1 is a door, so its state alone decides and the two plain walls don't make it mixed.
  EXPECT_EQ(panel->doorStateControl().selected().toInt(), static_cast<int>(DoorState::closed));
  testing_support::saveSnapshot(*panel, QStringLiteral("wall-panel-with-door"));
  segmentNamed(panel->doorStateControl(), QStringLiteral("Locked"))->press();
  EXPECT_EQ(wallById(table.scene(), "d1").doorState(), DoorState::locked);
  // Compares the whole wall, so a change to some other property of w1 would show up too.
  EXPECT_EQ(wallById(table.scene(), "w1"), Wall("w1", {0, 0}, {140, 0})) << "plain walls are left alone";
  // One write for a press with three walls selected. It also shows that the earlier kind pick and
  // the selection changes didn't write to the store.
  EXPECT_EQ(table.storeChanges, 1);

  // The kinds' menu, with the second lines of see-through, terrain and ethereal walls.
  panel->kindSelect().press();
  // The menu's list isn't there right after the press, so this waits up to a second for it before
  // its rows are measured.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->kindSelect().menu().list() != nullptr; }, 1000));
  QTest::qWait(200);
  BrindleMenuList* menu = panel->kindSelect().menu().list();
  // The distance between two row tops is the height of the upper row. Row 3 has a second line and
  // is taller by `detailHeight`; row 0 has none and is exactly `itemHeight`.
  EXPECT_EQ(menu->rowTops()[4] - menu->rowTops()[3], menu->itemHeight() + menu->style().detailHeight);
  EXPECT_EQ(menu->rowTops()[1] - menu->rowTops()[0], menu->itemHeight());
  testing_support::saveSnapshot(table.kit.window(), QStringLiteral("wall-panel-kind-menu"));
}

TEST(WallPanelTest, TheSelectedWallsKindAndDirectionChangeThroughTheTool) {
  PanelTable table(wallsScene());
  WallTool& walls = *table.game.wallTool();
  WallPanel* panel = table.host(new WallPanel(table.game));
  walls.selected.set({"w1", "w2"});
  // w1 starts with both ways and w2 with left, so "Right" is a real change for each of them.
  segmentNamed(panel->directionControl(), QStringLiteral("Right"))->press();
  EXPECT_EQ(wallById(table.scene(), "w1").direction(), WallDirection::right);
  EXPECT_EQ(wallById(table.scene(), "w2").direction(), WallDirection::right);
  EXPECT_EQ(panel->directionControl().selected().toInt(), static_cast<int>(WallDirection::right));
  // Taken after the first press, so the comparison covers the second press alone.
  const int changes = table.storeChanges;
  segmentNamed(panel->directionControl(), QStringLiteral("Right"))->press();
  EXPECT_EQ(table.storeChanges, changes) << "the chosen direction again changes nothing";

  ASSERT_TRUE(pickInSelect(panel->kindSelect(), QStringLiteral("Terrain")));
  // The kind is worked out from the wall's own properties by `presetOf`, the same function the
  // panel uses to fill its select.
  EXPECT_EQ(tabletop::presetOf(wallById(table.scene(), "w1")), WallPreset::terrain);
  EXPECT_EQ(tabletop::presetOf(wallById(table.scene(), "w2")), WallPreset::terrain);
  EXPECT_EQ(panel->kindSelect().shownText(), QStringLiteral("Terrain"));
  panel->deleteButton().press();
  // w1 and w2 were still selected after the edits, so only d1 remains. With no selected wall left
  // in the scene, the panel goes back to the controls for new walls.
  EXPECT_EQ(table.scene().walls()->size(), 1u);
  EXPECT_TRUE(panel->newWallsBox().isVisibleTo(panel));
}

// Another tool is activated before each group of presses; otherwise the wall tool could still be
// active from the previous pick and the check would prove nothing.
TEST(WallPanelTest, EveryShapeOrKindPickInThePanelOrTheStripMakesTheWallToolActive) {
  PanelTable table(wallsScene());
  WallTool& walls = *table.game.wallTool();
  ToolController& tools = table.game.tools();
  WallPanel* panel = table.host(new WallPanel(table.game));
  // Takes over the unparented views, so they are deleted with it. It is declared after the table
  // and therefore destroyed first, while the tool and controller their callbacks refer to still
  // exist.
  QWidget stripHost;
  std::vector<QWidget*> views = wallStrip(table.game);
  ASSERT_EQ(views.size(), 3u);
  for (QWidget* view : views) view->setParent(&stripHost);

  tools.activate("select");
  segmentNamed(panel->shapeControl(), QStringLiteral("Room"))->press();
  EXPECT_EQ(walls.shape.value(), WallShape::room);
  EXPECT_EQ(tools.activeId(), "wall");
  tools.activate("draw");
  panel->oneWayChip().press();
  EXPECT_TRUE(walls.oneWay.value());
  EXPECT_TRUE(panel->oneWayChip().isSelected());
  EXPECT_EQ(tools.activeId(), "wall");

  tools.activate("select");
  // The casts rely on the order in which `wallStrip` returns its views; the object names below
  // confirm it.
  auto* shape = static_cast<BrindleSegmented*>(views[0]);
  EXPECT_EQ(shape->objectName(), QStringLiteral("strip-walls-shape"));
  // The strip was built before "Room" was picked in the panel, so this value can only have come
  // from following the setting.
  EXPECT_EQ(shape->selected().toInt(), static_cast<int>(WallShape::room));
  segmentNamed(*shape, QStringLiteral("Line"))->press();
  EXPECT_EQ(walls.shape.value(), WallShape::line);
  EXPECT_EQ(tools.activeId(), "wall");
  auto* preset = static_cast<BrindleSelect*>(views[1]);
  EXPECT_EQ(preset->objectName(), QStringLiteral("strip-walls-preset"));
  EXPECT_EQ(preset->toolTip(), QStringLiteral("New walls"));
  // Set on the tool itself and in neither widget, so both selects have to pick it up through their
  // listeners.
  walls.preset.set(WallPreset::door);
  EXPECT_EQ(preset->shownText(), QStringLiteral("Door"));
  EXPECT_EQ(panel->newKindSelect().shownText(), QStringLiteral("Door"));

  // Calls `wallStrip` again, because the first views already belong to `stripHost`.
  auto* strip = new DrawerStrip({.tool = &walls, .home = tools.tools().front().get(), .controls = wallStrip(table.game)},
                                table.page);
  strip->setGeometry(0, 0, 700, DrawerStrip::stripHeight);
  strip->show();
  QTest::qWait(20);
  testing_support::saveSnapshot(*strip, QStringLiteral("wall-strip"));
}

TEST(WallPanelTest, JoinsCloseEndsWithItsToastTogglesBlockingTheGmAndClearsOnlyWhenConfirmed) {
  PanelTable table(wallsScene());
  WallTool& walls = *table.game.wallTool();
  WallPanel* panel = table.host(new WallPanel(table.game));
  EXPECT_FALSE(table.game.wallsBlockGm.value()) << "off when the table opens";
  // The label names the current state, not what a press would do.
  EXPECT_EQ(panel->blockGmButton().label(), QStringLiteral("GM walks through"));
  panel->blockGmButton().press();
  EXPECT_TRUE(table.game.wallsBlockGm.value());
  EXPECT_EQ(panel->blockGmButton().label(), QStringLiteral("Walls block GM"));

  panel->joinButton().press();
  ASSERT_TRUE(BrindleToast::current(panel));
  EXPECT_EQ(BrindleToast::current(panel)->message(), QStringLiteral("No ends to join"));
  // Neither the GM switch nor a join that finds nothing writes to the store.
  EXPECT_EQ(table.storeChanges, 0);
  // The wall with the same id is replaced, so there are still three. w2 now starts at x = 141, 1
  // pixel from w1's end at 140 and so under the limit of 2.
  table.store->update([](const auto& s) {
    return s.copyWith({.walls = tabletop::WallUpdate({Wall("w2", {141, 0}, {440, 0})}).applyTo(s.walls())});
  });
  panel->joinButton().press();
  EXPECT_EQ(BrindleToast::current(panel)->message(), QStringLiteral("Joined 2 ends")) << "both ends meet";

  // Selected so that cancelling can be seen to keep the selection, and clearing to empty it.
  walls.selected.set({"w1"});
  panel->clearButton().press();
  BrindleDialog* dialog = table.openDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Clear walls?"));
  ASSERT_TRUE(table.answer(QStringLiteral("Cancel")));
  EXPECT_EQ(table.scene().walls()->size(), 3u);
  EXPECT_EQ(walls.selected.value(), std::set<std::string>{"w1"});
  panel->clearButton().press();
  ASSERT_TRUE(table.answer(QStringLiteral("Clear")));
  EXPECT_TRUE(table.scene().walls()->empty());
  EXPECT_TRUE(walls.selected.value().empty());
  // The scene is still loaded but has no walls left, which disables both buttons that work on the
  // whole scene.
  EXPECT_FALSE(panel->joinButton().isEnabled());
  EXPECT_FALSE(panel->clearButton().isEnabled());
  EXPECT_EQ(panel->countLabel().text(), QStringLiteral("0 walls"));
  testing_support::saveSnapshot(*panel, QStringLiteral("wall-panel-no-walls"));

  // No scene at all is a separate path in `refresh`, since there is no wall list to read; the
  // result must look the same as an empty list.
  PanelTable empty(std::nullopt);
  WallPanel* none = empty.host(new WallPanel(empty.game));
  EXPECT_FALSE(none->joinButton().isEnabled());
  EXPECT_EQ(none->countLabel().text(), QStringLiteral("0 walls"));
  testing_support::saveSnapshot(*none, QStringLiteral("wall-panel-no-scene"));
}

TEST(WallPanelTest, AYesAfterTheSceneWasSwitchedClearsNothingOnTheSceneSwitchedTo) {
  PanelTable table(wallsScene());
  WallPanel* panel = table.host(new WallPanel(table.game));
  // The panel notes the id of the loaded scene at this press, before the dialog is answered.
  panel->clearButton().press();
  ASSERT_TRUE(table.openDialog());
  // Has a wall of its own, so clearing the wrong scene would show as a count of 0.
  tabletop::SceneModel other("s2", "Cellar", tabletop::WorldRect::fromLTRB(0, 0, 700, 700), tabletop::GridConfiguration(),
                             {.walls = tabletop::WallList(std::vector<Wall>{Wall("c1", {0, 0}, {70, 0})})});
  // Replaces the scene while the question is still open. The "Clear" that follows is a real yes,
  // and only the differing id stops it.
  table.store->set(other);
  ASSERT_TRUE(table.answer(QStringLiteral("Clear")));
  EXPECT_EQ(table.scene().id(), "s2");
  EXPECT_EQ(table.scene().walls()->size(), 1u);
}

// Follows one door through the row: nothing chosen, a plain wall, a locked secret door, each
// button, and at last a wall that is no longer a door.
TEST(DoorRowTest, ShowsTheChosenDoorWithItsButtonsAndGoesWhenTheDoorDoes) {
  PanelTable table(wallsScene());
  DoorRow* row = table.host(new DoorRow(table.game));
  EXPECT_FALSE(row->showsDoor());
  // Without a door the row asks for no space, so it leaves no gap in a layout.
  EXPECT_EQ(row->sizeHint(), QSize(0, 0));
  table.game.selectedDoorId.set("w1");
  EXPECT_FALSE(row->showsDoor()) << "a plain wall is no door";

  // Makes d1 secret and locked before it is chosen, so both buttons start out selected and each
  // press below switches something off first.
  table.store->update([](const auto& s) {
    return s.copyWith({.walls = tabletop::WallUpdate({wallById(s, "d1").copyWith(
                                                         {.door = DoorType::secret, .doorState = DoorState::locked})})
                                    .applyTo(s.walls())});
  });
  table.game.selectedDoorId.set("d1");
  ASSERT_TRUE(row->showsDoor());
  EXPECT_EQ(row->label().text(), QStringLiteral("Secret door · Locked"));
  EXPECT_TRUE(row->lockButton().isSelected());
  EXPECT_TRUE(row->secretButton().isSelected());
  EXPECT_EQ(row->lockButton().toolTip(), QStringLiteral("Unlock"));
  EXPECT_EQ(row->lockButton().focusPolicy(), Qt::NoFocus);
  testing_support::saveSnapshot(*row, QStringLiteral("door-row-locked-secret"));

  row->lockButton().press();
  // Unlocking leads to closed, not to open, and a second press locks the door again.
  EXPECT_EQ(wallById(table.scene(), "d1").doorState(), DoorState::closed);
  EXPECT_EQ(row->label().text(), QStringLiteral("Secret door · Closed"));
  row->lockButton().press();
  EXPECT_EQ(wallById(table.scene(), "d1").doorState(), DoorState::locked);
  row->secretButton().press();
  // Only the type changes from secret to plain door; the lock set just before is kept, as the
  // label shows.
  EXPECT_EQ(wallById(table.scene(), "d1").door(), DoorType::door);
  EXPECT_EQ(row->label().text(), QStringLiteral("Door · Locked"));

  // d1 stays the chosen id while its wall stops being a door, so the row has to look at the wall
  // again when the scene changes, not only when the choice does.
  table.store->update([](const auto& s) {
    return s.copyWith({.walls = tabletop::WallUpdate({wallById(s, "d1").copyWith({.door = DoorType::none})})
                                    .applyTo(s.walls())});
  });
  EXPECT_FALSE(row->showsDoor()) << "no longer a door";
}

}  // namespace
}  // namespace app
