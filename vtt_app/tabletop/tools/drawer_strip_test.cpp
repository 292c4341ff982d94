/*
 * Tests how the dropping row picks the controls that fit, how the drawer strip turns that into its
 * badge and tooltip, and how the snap toggles follow the shared snap flag and the scene's grid.
 * Row cases lay out plain widgets and read the count at once. Strip cases run in a shown window
 * and wait briefly after each resize, since the strip takes a new count in only on a later
 * event-loop turn. Snap cases click the widgets and read the flag back from the game's tool
 * context.
 */
#include "vtt_app/tabletop/tools/drawer_strip.h"

#include <gtest/gtest.h>

#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/dropping_row.h"
#include "vtt_app/tabletop/tools/snap_toggles.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_row.h"

namespace app {
namespace {

// The fixed size means the row can only show or drop a control, not squeeze it. The widget has no
// parent yet, so the caller has to give it one.
QWidget* stripControl(int width, const QString& name = {}) {
  auto* control = new QWidget;
  control->setObjectName(name);
  control->setFixedSize(width, 24);
  return control;
}

TEST(DroppingRowTest, ShowsChildrenWhileTheyFitAndDropsTheFirstThatDoesNotWithEveryOneAfter) {
  struct Case {
    const char* name;
    std::vector<int> widths;
    int shown;
  };
  // The row is 300 wide with gaps of 8. 120 + 8 + 120 + 8 + 40 ends at 296; 60 in place of 40 ends
  // at 316 and is dropped, while 44 ends exactly at 300 and fits. After 200 the 120 would end at
  // 328, and the 10 is dropped with it although it would fit by itself. In the last case a second
  // gap would push the end to 308.
  const std::vector<Case> cases{
      {"three that end at 296", {120, 120, 40}, 3},
      {"a third that would end at 316", {120, 120, 60}, 2},
      {"a narrow one after a dropped one", {200, 120, 10}, 1},
      {"one exactly reaching the edge", {120, 120, 44}, 3},
      {"a child of no width takes no spacing", {150, 0, 142}, 3},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    QWidget host;
    // Starts at a count the row cannot report, so a missing report fails the check.
    int reported = -1;
    auto* row = new DroppingRow([&](int shown) { reported = shown; }, &host);
    std::vector<QWidget*> children;
    for (int width : one.widths) {
      children.push_back(stripControl(width));
      children.back()->setParent(&host);
      row->addWidget(children.back());
    }
    // Setting the geometry runs the layout and its report within this call, so no waiting is
    // needed.
    row->setGeometry(QRect(0, 0, 300, 40));
    EXPECT_EQ(reported, one.shown);
    for (std::size_t i = 0; i < children.size(); ++i) {
      const bool shown = static_cast<int>(i) < one.shown;
      // The host window is not shown, so isVisible would be false for each child; isHidden tells
      // whether the row itself hid it.
      EXPECT_EQ(!children[i]->isHidden(), shown) << i;
    }
    if (one.shown >= 2 && one.widths[1] > 0) {
      EXPECT_EQ(children[1]->x(), one.widths[0] + DroppingRow::spacingPx);
    }
    // A control 24 high in a row of 40 leaves (40 - 24) / 2 = 8 above it.
    EXPECT_EQ(children[0]->y(), 8);  // centred in the 40 px row
  }
}

// The strip is a child of host and points to tools owned by game. As host is declared after game
// it is destroyed first, taking the strip with it while those tools still exist.
struct StripFixture {
  explicit StripFixture(int width)
      : game(TabletopGameOptions{.gm = true, .scene = std::make_shared<SceneStore>(DemoScenes::village()), .userId = "gm"}) {
    ToolController& tools = game.tools();
    strip = new DrawerStrip({.tool = tools.tool("draw"),
                             .home = tools.tools().front().get(),
                             .controls = {stripControl(140, "a"), stripControl(140, "b"), stripControl(140, "c")},
                             .onUnfold = [this] { ++unfolded; },
                             .onDone = [this] { ++done; }},
                            &host);
    strip->setGeometry(0, 0, width, DrawerStrip::stripHeight);
    host.resize(width, 100);
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
    // Gives the strip's zero-delay timer a turn, so the count from the first layout has been taken
    // in before a test looks.
    QTest::qWait(10);
  }
  void resize(int width) {
    host.resize(width, 100);
    strip->setGeometry(0, 0, width, DrawerStrip::stripHeight);
    QTest::qWait(10);
  }
  TabletopGame game;
  QWidget host;
  DrawerStrip* strip = nullptr;
  int unfolded = 0;
  int done = 0;
};

// The three controls need 3 * 140 + 2 * 8 = 436, more than the whole strip at 300. At 900 they fit
// beside the label and buttons, and the badge and tooltip must go back to their plain state.
TEST(DrawerStripTest, ANarrowStripDropsControlsAndLightsTheUnfoldBadgeUntilItWidens) {
  StripFixture narrow(300);
  EXPECT_EQ(narrow.strip->objectName(), QStringLiteral("drawer-strip-draw"));
  EXPECT_TRUE(narrow.strip->hidesControls());
  EXPECT_TRUE(narrow.strip->unfoldBadge().isShown());
  EXPECT_EQ(narrow.strip->unfoldBadge().objectName(), QStringLiteral("drawer-strip-more"));
  EXPECT_EQ(narrow.strip->unfoldButton().toolTip(), QStringLiteral("Unfold the drawer: it has more"));
  testing_support::saveSnapshot(*narrow.strip, QStringLiteral("drawer-strip-300"));

  narrow.resize(900);
  EXPECT_FALSE(narrow.strip->hidesControls());
  EXPECT_FALSE(narrow.strip->unfoldBadge().isShown());
  EXPECT_EQ(narrow.strip->unfoldButton().toolTip(), QStringLiteral("Unfold the drawer"));
  testing_support::saveSnapshot(*narrow.strip, QStringLiteral("drawer-strip-900"));

  auto* doneButton = narrow.strip->findChild<BrindleButton*>(QStringLiteral("drawer-strip-done"));
  ASSERT_TRUE(doneButton);
  EXPECT_EQ(doneButton->toolTip(), QStringLiteral("Back to Select (V)"));
  EXPECT_EQ(doneButton->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(narrow.strip->unfoldButton().focusPolicy(), Qt::NoFocus);
  QTest::mouseClick(doneButton, Qt::LeftButton);
  QTest::mouseClick(&narrow.strip->unfoldButton(), Qt::LeftButton);
  EXPECT_EQ(narrow.done, 1);
  EXPECT_EQ(narrow.unfolded, 1);
}

TEST(DrawerStripTest, AReportArrivingAfterTheStripIsGoneChangesNothing) {
  auto strip = std::make_unique<StripFixture>(300);
  strip->resize(900);
  strip->resize(200);  // a report now waits for the next turn of the event loop
  strip.reset();
  QTest::qWait(10);
}

struct SnapFixture {
  SnapFixture()
      : game(TabletopGameOptions{.gm = true, .scene = std::make_shared<SceneStore>(DemoScenes::village()), .userId = "gm"}) {}
  // Goes through the scene store's update, so widgets already built see the grid disappear.
  void dropGrid() {
    game.scene().update([](const tabletop::SceneModel& scene) {
      return scene.copyWith({.grid = scene.grid().copyWith({.type = tabletop::GridType::none})});
    });
  }
  TabletopGame game;
};

// The flag starts on, the first click turns it off, and the last one turns it on again after the
// grid is gone: a missing grid changes the tooltip but does not disable the toggle. A lock reason
// does disable it.
TEST(SnapTogglesTest, TheStripToggleSwitchesTheFlagAndALockedOneIsDisabledWithItsReason) {
  SnapFixture snap;
  ToolContext& context = snap.game.toolContext();
  StripSnapToggle free(context, std::nullopt);
  EXPECT_EQ(free.button().objectName(), QStringLiteral("build-snap"));
  EXPECT_TRUE(free.button().isSelected());
  EXPECT_EQ(free.button().toolTip(), QStringLiteral("Snap to grid"));
  free.show();
  QTest::mouseClick(&free.button(), Qt::LeftButton);
  EXPECT_FALSE(context.snap.value());
  EXPECT_FALSE(free.button().isSelected());

  StripSnapToggle locked(context, QStringLiteral("the brush never snaps"));
  EXPECT_FALSE(locked.button().isEnabled());
  EXPECT_EQ(locked.button().toolTip(), QStringLiteral("Snap to grid: the brush never snaps"));
  testing_support::saveSnapshot(locked, QStringLiteral("snap-toggle-locked"));

  snap.dropGrid();
  EXPECT_EQ(free.button().toolTip(), QStringLiteral("Snap to grid: no grid on this scene"));
  EXPECT_TRUE(free.button().isEnabled());
  QTest::mouseClick(&free.button(), Qt::LeftButton);
  EXPECT_TRUE(context.snap.value());
}

TEST(SnapTogglesTest, TheRowSaysWhySnappingIsOffAndStillSwitchesWithoutAGrid) {
  SnapFixture snap;
  ToolContext& context = snap.game.toolContext();
  SnapToGridRow row(context, std::nullopt);
  EXPECT_EQ(row.row().objectName(), QStringLiteral("build-snap"));
  EXPECT_EQ(row.row().subtitle(), QStringLiteral("Alt while dragging turns it off"));
  snap.dropGrid();
  EXPECT_EQ(row.row().subtitle(), QStringLiteral("No grid on this scene"));
  row.resize(300, 60);
  row.show();
  QTest::mouseClick(&row.row(), Qt::LeftButton);
  EXPECT_FALSE(context.snap.value());
  EXPECT_FALSE(row.row().value());
  // Set from outside the row, to show that the switch follows the shared flag and not just its own
  // clicks.
  context.snap.set(true);
  EXPECT_TRUE(row.row().value());

  // The scene has no grid at this point, so this also shows that the lock reason takes precedence
  // over the message about the missing grid.
  SnapToGridRow locked(context, QStringLiteral("rooms always snap"));
  EXPECT_EQ(locked.row().subtitle(), QStringLiteral("rooms always snap"));
  EXPECT_FALSE(locked.row().isEnabled());
}

}  // namespace
}  // namespace app
