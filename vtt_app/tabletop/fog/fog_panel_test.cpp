/*
 * Drives the GM's fog panel and strip through real widgets on a test table, and checks both
 * against the one fog tool they share. A press in either view writes the tool's shape, size or
 * operation, and the other view follows through its subscriptions; edits to the store reach the
 * panel the same way. The strip's views come unparented, so a test has to give them a parent
 * before searching or showing them. Reset runs through a dialog, which the test answers before it
 * looks at the scene again.
 */
#include "vtt_app/tabletop/fog/fog_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/tools/drawer_strip.h"
#include "vtt_app/tabletop/tools/snap_toggles.h"
#include "vtt_app/tabletop/tools/tool_panel_testing.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"

namespace app {
namespace {

using tabletop::FogOperation;
using testing_panels::PanelTable;
using testing_panels::panelScene;
using testing_panels::segmentNamed;

// One reveal region is present whichever way the fog is switched, so reset has something to clear
// even with the fog off.
tabletop::SceneModel foggedScene(bool enabled) {
  return panelScene(
      {.fog = tabletop::FogModel(enabled, {tabletop::FogRegion("fog-0", FogOperation::reveal,
                                                                tabletop::FogRect(tabletop::WorldRect::fromLTWH(0, 0, 70, 70)))})});
}

TEST(FogPanelTest, ShowsTheFogOffNoteOnlyForALoadedSceneWithFogOffAndResetOnlyWithRegions) {
  PanelTable empty(std::nullopt);
  FogPanel* none = empty.host(new FogPanel(empty.game));
  EXPECT_FALSE(none->fogOffNote().isVisibleTo(none));
  EXPECT_FALSE(none->resetButton().isEnabled());
  testing_support::saveSnapshot(*none, QStringLiteral("fog-panel-no-scene"));

  PanelTable table(foggedScene(false));
  FogPanel* panel = table.host(new FogPanel(table.game));
  EXPECT_TRUE(panel->fogOffNote().isVisibleTo(panel));
  EXPECT_EQ(panel->fogOffNote().objectName(), QStringLiteral("fog-off"));
  EXPECT_TRUE(panel->resetButton().isEnabled());
  // Replaces the whole fog model in one edit: on, and with no regions. The note and the reset
  // button must both change on the panel that already exists, without it being built again.
  table.store->update([](const auto& s) { return s.copyWith({.fog = tabletop::FogModel(true)}); });
  EXPECT_FALSE(panel->fogOffNote().isVisibleTo(panel));
  EXPECT_FALSE(panel->resetButton().isEnabled()) << "no regions left";
}

TEST(FogPanelTest, TheSizeChoiceAndTheSnapLockFollowTheBrushShapeInThePanelAndTheStrip) {
  PanelTable table;
  FogTool& fog = *table.game.fogTool();
  FogPanel* panel = table.host(new FogPanel(table.game));
  QWidget stripHost;
  // `stripHost` is declared after `table`, so it is destroyed first, and the views it owns go
  // while the game they listen to is still alive.
  for (QWidget* view : fogStrip(table.game)) view->setParent(&stripHost);
  auto* stripSize = stripHost.findChild<BrindleSegmented*>(QStringLiteral("strip-fog-brush-size"));
  ASSERT_TRUE(stripSize);
  // Looked up afresh on each call: a change of shape replaces the snap controls, so a pointer kept
  // from before `fog.brush.set` would dangle.
  const auto snapRow = [&] { return panel->snapBox().findChild<SnapToGridRow*>(); };
  const auto stripSnap = [&] { return stripHost.findChild<StripSnapToggle*>(); };

  EXPECT_FALSE(panel->sizeControl().isVisibleTo(panel));
  // `isVisibleTo` tells whether the view would show if its host did, so `stripHost` never has to
  // be shown.
  EXPECT_FALSE(stripSize->isVisibleTo(&stripHost));
  EXPECT_EQ(snapRow()->row().subtitle(), QStringLiteral("Alt while dragging turns it off"));
  EXPECT_TRUE(stripSnap()->button().isEnabled());

  fog.brush.set(FogBrush::brush);
  QTest::qWait(1);  // the old snap controls go after the change
  EXPECT_TRUE(panel->sizeControl().isVisibleTo(panel));
  EXPECT_TRUE(stripSize->isVisibleTo(&stripHost));
  ASSERT_TRUE(snapRow());
  EXPECT_EQ(snapRow()->row().subtitle(), QStringLiteral("The brush never snaps"));
  EXPECT_FALSE(snapRow()->row().isEnabled());
  // Exactly one toggle means the old one was deleted. Without the turn of the event loop above, a
  // search could still find it.
  ASSERT_EQ(stripHost.findChildren<StripSnapToggle*>().size(), 1u);
  EXPECT_EQ(stripSnap()->button().toolTip(), QStringLiteral("Snap to grid: the brush never snaps"));
  EXPECT_FALSE(stripSnap()->button().isEnabled());
  EXPECT_EQ(panel->sizeControl().selected().toDouble(), 1.0);
  testing_support::saveSnapshot(*panel, QStringLiteral("fog-panel-brush"));
}

TEST(FogPanelTest, EveryChoiceSetsTheToolAndMakesTheFogToolActive) {
  PanelTable table;
  FogTool& fog = *table.game.fogTool();
  ToolController& tools = table.game.tools();
  FogPanel* panel = table.host(new FogPanel(table.game));
  QWidget stripHost;
  for (QWidget* view : fogStrip(table.game)) view->setParent(&stripHost);

  // Another tool is made active before a press, so finding "fog" active afterwards can only come
  // from that press.
  tools.activate("select");
  segmentNamed(panel->shapeControl(), QStringLiteral("Brush"))->press();
  EXPECT_EQ(fog.brush.value(), FogBrush::brush);
  EXPECT_EQ(tools.activeId(), "fog");

  tools.activate("draw");
  segmentNamed(panel->sizeControl(), QStringLiteral("1"))->press();  // the chosen size again
  EXPECT_EQ(fog.size.value(), 1.0);
  EXPECT_EQ(tools.activeId(), "draw") << "tapping the chosen size changes nothing";
  segmentNamed(panel->sizeControl(), QStringLiteral("½"))->press();
  EXPECT_EQ(fog.size.value(), 0.5);
  EXPECT_EQ(tools.activeId(), "fog");

  tools.activate("select");
  auto* operation = stripHost.findChild<BrindleSegmented*>(QStringLiteral("strip-fog-operation"));
  segmentNamed(*operation, QStringLiteral("Hide"))->press();
  EXPECT_EQ(fog.operation.value(), FogOperation::hide);
  EXPECT_EQ(tools.activeId(), "fog");
  // The press was in the strip and the reading is from the panel: the two meet only through the
  // tool's value.
  EXPECT_EQ(panel->operationControl().selected().toInt(), static_cast<int>(FogOperation::hide));
  auto* shape = stripHost.findChild<BrindleSegmented*>(QStringLiteral("strip-fog-shape"));
  segmentNamed(*shape, QStringLiteral("Circle"))->press();
  EXPECT_EQ(fog.brush.value(), FogBrush::circle);
  EXPECT_FALSE(panel->sizeControl().isVisibleTo(panel));

  // Without a focus policy a segment takes no keyboard focus when clicked, so focus stays where it
  // was.
  for (BrindlePress* segment : operation->segmentWidgets()) EXPECT_EQ(segment->focusPolicy(), Qt::NoFocus);
  // Needs a second set of views, since `stripHost` still owns the first.
  auto* strip = new DrawerStrip({.tool = &fog, .home = tools.tools().front().get(), .controls = fogStrip(table.game)},
                                table.page);
  strip->setGeometry(0, 0, 700, DrawerStrip::stripHeight);
  strip->show();
  QTest::qWait(20);
  testing_support::saveSnapshot(*strip, QStringLiteral("fog-strip"));
}

TEST(FogPanelTest, ResetAsksFirstAndThenClearsTheRegionsKeepingTheFogOff) {
  PanelTable table(foggedScene(false));
  FogPanel* panel = table.host(new FogPanel(table.game));
  panel->resetButton().press();
  BrindleDialog* dialog = table.openDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Reset fog?"));
  ASSERT_TRUE(table.answer(QStringLiteral("Cancel")));
  EXPECT_EQ(table.scene().fog().regions().size(), 1u) << "declined: nothing changes";
  // The region count alone would miss an edit that wrote the same fog back; the change count
  // catches it.
  EXPECT_EQ(table.storeChanges, 0);

  panel->resetButton().press();
  ASSERT_TRUE(table.answer(QStringLiteral("Reset")));
  EXPECT_TRUE(table.scene().fog().regions().empty());
  // The scene began with fog off, so a reset that put a fresh, switched-on fog in its place would
  // fail here.
  EXPECT_FALSE(table.scene().fog().enabled());
  EXPECT_FALSE(panel->resetButton().isEnabled());
}

}  // namespace
}  // namespace app
