/*
 * Drives the spawn panel as a user would, with keys, mouse moves and focus changes in a shown
 * window, and checks the result in the widgets and in the game's spawns, tools and camera. The
 * panel tests put areas straight into the shared list, so the rows appear through the panel's
 * listener, and then find the widgets by object name. Deleting a removed row and saving a name
 * after the panel closes are both deferred, so those checks first let the event loop run. The
 * final test covers the drawer strip's area count instead.
 */
#include "vtt_app/tabletop/spawn/spawn_panel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/spawn/spawn_strip.h"
#include "vtt_app/tabletop/spawn/spawn_tool.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/tabletop/tools/drawer_strip.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/tabletop_focus.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {
namespace {

using tabletop::SpawnArea;
using tabletop::WorldRect;

// The 2800-unit square leaves room for areas far outside the fixture's view. The default grid
// works out at 70 units to a cell, which the expected size texts rely on.
tabletop::SceneModel spawnPanelScene(tabletop::VisionMode mode = tabletop::VisionMode::manual) {
  return tabletop::SceneModel("s1", "Field", WorldRect::fromLTRB(0, 0, 2800, 2800), tabletop::GridConfiguration(),
                              {.vision = tabletop::SceneVision().copyWith({.mode = mode})});
}

// The panel in a shown window under a focusable stand-in for the table view, over a GM's table of
// 800 × 600 showing world (0, 0) to (800, 600).
struct SpawnPanelFixture {
  explicit SpawnPanelFixture(std::optional<tabletop::SceneModel> scene = spawnPanelScene())
      : game(std::make_unique<TabletopGame>(
            TabletopGameOptions{.scene = std::make_shared<SceneStore>(std::move(scene)), .userId = "gm"})) {
    // The theme belongs to the whole application, so a static applies it once, when the first
    // fixture is made.
    static const bool themed = [] {
      applyAppTheme(*qApp);
      return true;
    }();
    (void)themed;
    // Reduced motion is turned off because one test expects the camera to glide.
    ui.setPlatformReducesMotion(false);
    ui.setSettings(1.0, ReduceMotion::off);
    game->resize({800, 600});
    game->tabletopCamera().zoomTo(1);
    // At zoom 1 a unit is a pixel, so the left edge is 400 - 800 / 2 = 0 and the top is 300 - 600
    // / 2 = 0.
    game->tabletopCamera().centerOn({400, 300});
    host = new QWidget;
    host->setAutoFillBackground(true);
    QPalette colours = host->palette();
    colours.setColor(QPalette::Window, palette::canvas);
    host->setPalette(colours);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    table = new QWidget;
    // The row hands the keyboard back only to a widget whose focus policy is not NoFocus.
    table->setFocusPolicy(Qt::StrongFocus);
    table->setFixedHeight(8);
    column->addWidget(table);
    TabletopFocus::provide(*host, table);
    panel = new SpawnPanel(*game);
    column->addWidget(panel);
    ui.setContent(host);
    ui.resize(320, 420);
    ui.show();
    // Focus events need an active window, and saving a name depends on them.
    ui.activateWindow();
    (void)QTest::qWaitForWindowActive(&ui);
  }

  TableSpawns& spawns() const { return game->spawns(); }
  // Replaces the whole list without a commit. The listener runs within the call, so tests can use
  // the new rows straight away.
  void seed(std::vector<SpawnArea> areas) { spawns().areas().set(tabletop::SpawnAreaList(std::move(areas))); }
  // The id must exist, as the result of the lookup is dereferenced unchecked.
  std::optional<std::string> nameOf(const std::string& id) const { return spawns().byId(id)->name(); }
  QLineEdit* field(const std::string& id) const {
    return panel->findChild<QLineEdit*>(QString::fromStdString("spawn-name-" + id));
  }
  QWidget* row(const std::string& id) const {
    return panel->findChild<QWidget*>(QString::fromStdString("spawn-row-" + id));
  }
  QLabel* sizeOf(const std::string& id) const { return row(id)->findChild<QLabel*>(); }
  BrindleIconButton* deleteButton(const std::string& id) const {
    return panel->findChild<BrindleIconButton*>(QString::fromStdString("delete-spawn-" + id));
  }
  // The first key replaces the selected old text. With an empty string nothing is typed and the
  // old name is left focused and selected.
  void typeInto(const std::string& id, const QString& text) {
    QLineEdit* edit = field(id);
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  // Declared before ui and therefore destroyed after it, so the game outlives the window.
  std::unique_ptr<TabletopGame> game;
  UiScale ui;
  QWidget* host = nullptr;
  QWidget* table = nullptr;
  // Belongs to host once it is in the layout. A test may still delete it early, because a QObject
  // takes itself off its parent.
  SpawnPanel* panel = nullptr;
};

TEST(SpawnPanelTest, TheHintSaysWhatAreasDoOnThisScene) {
  SpawnPanelFixture dynamic(spawnPanelScene(tabletop::VisionMode::dynamic));
  EXPECT_EQ(dynamic.panel->hintLabel()->text(),
            QStringLiteral("With vision on, players can only place their tokens in a spawn area."));
  // A single area changes the hint although vision is still dynamic, because the panel looks at
  // the list first.
  dynamic.seed({SpawnArea("a", WorldRect::fromLTRB(0, 0, 70, 70))});
  EXPECT_EQ(dynamic.panel->hintLabel()->text(), QStringLiteral("Players place their tokens in these."));

  SpawnPanelFixture none(std::nullopt);
  EXPECT_EQ(none.panel->hintLabel()->text(),
            QStringLiteral("None: players place their tokens anywhere not under fog. Draw one to keep them to it."));
  testing_support::saveSnapshot(none.ui, "spawn-panel-empty");
}

TEST(SpawnPanelTest, RowsShowLabelsAndSizesAndADeleteRenumbersTheUnnamedOnes) {
  SpawnPanelFixture f;
  // At 70 units to a cell, a measures 140 / 70 = 2 by 105 / 70 = 1.5. Only b has a name, so a and
  // c are labelled by their positions, 1 and 3.
  f.seed({SpawnArea("a", WorldRect::fromLTRB(0, 0, 140, 105)), SpawnArea("b", WorldRect::fromLTRB(0, 0, 70, 70), "Gate"),
          SpawnArea("c", WorldRect::fromLTRB(70, 70, 280, 140))});
  f.spawns().selectedId().set("b");
  EXPECT_EQ(f.sizeOf("a")->text(), QStringLiteral("2 × 1.5 cells"));
  EXPECT_EQ(f.sizeOf("b")->text(), QStringLiteral("1 × 1 cells"));
  EXPECT_EQ(f.field("a")->placeholderText(), QStringLiteral("Area 1"));
  EXPECT_EQ(f.field("a")->text(), QString());
  EXPECT_EQ(f.field("b")->text(), QStringLiteral("Gate"));
  EXPECT_EQ(f.field("c")->placeholderText(), QStringLiteral("Area 3"));
  EXPECT_EQ(f.deleteButton("c")->toolTip(), QStringLiteral("Delete Area 3"));
  testing_support::saveSnapshot(f.ui, "spawn-panel");

  f.deleteButton("a")->press();
  EXPECT_EQ(f.spawns().areas().value()->size(), 2u);
  // c has moved up one place. b still counts in the numbering although it shows its own name, so c
  // becomes 2 and not 1.
  EXPECT_EQ(f.field("c")->placeholderText(), QStringLiteral("Area 2"));
  EXPECT_EQ(f.deleteButton("c")->toolTip(), QStringLiteral("Delete Area 2"));
  QTest::qWait(1);  // the row goes after its button's press
  EXPECT_EQ(f.row("a"), nullptr);
}

TEST(SpawnPanelTest, ANameIsKeptOnEnterOrFocusLossAndEscRestoresTheStoredOne) {
  SpawnPanelFixture f;
  f.seed({SpawnArea("a", WorldRect::fromLTRB(0, 0, 70, 70)), SpawnArea("b", WorldRect::fromLTRB(70, 0, 140, 70))});
  // The trailing space is deliberate: the stored name is expected without it.
  f.typeInto("a", QStringLiteral("North gate "));
  EXPECT_EQ(f.spawns().selectedId().value(), "a") << "the field's focus selects its area";
  EXPECT_EQ(f.game->tools().activeId(), "spawn");
  // Enter does not save by itself. It moves the focus to the table, and the rename comes from the
  // field losing it.
  QTest::keyClick(f.field("a"), Qt::Key_Return);
  EXPECT_EQ(f.nameOf("a"), "North gate");
  EXPECT_TRUE(f.table->hasFocus()) << "Enter hands the keyboard back to the table";

  f.typeInto("b", QStringLiteral("Ford"));
  f.table->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(f.nameOf("b"), "Ford");

  f.typeInto("b", QStringLiteral("Bridge"));
  // Takes the same way out through the focus, but the row's revert flag makes it put "Ford" back
  // instead of saving "Bridge".
  QTest::keyClick(f.field("b"), Qt::Key_Escape);
  EXPECT_EQ(f.nameOf("b"), "Ford");
  EXPECT_EQ(f.field("b")->text(), QStringLiteral("Ford"));

  // Types nothing and leaves "North gate" selected, so one Backspace empties the field. An emptied
  // name is stored as no name at all, which brings the position label back.
  f.typeInto("a", QString());
  QTest::keyClick(f.field("a"), Qt::Key_Backspace);
  f.table->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(f.nameOf("a"), std::nullopt);
  EXPECT_EQ(f.field("a")->placeholderText(), QStringLiteral("Area 1"));

  // A name changed elsewhere shows in a field nobody types in.
  f.spawns().rename(*f.spawns().byId("b"), QStringLiteral("Old mill"));
  EXPECT_EQ(f.field("b")->text(), QStringLiteral("Old mill"));
}

TEST(SpawnPanelTest, ANameStopsAtFortyUnitsAndALongerPasteIsRefusedWhole) {
  SpawnPanelFixture f;
  f.seed({SpawnArea("a", WorldRect::fromLTRB(0, 0, 70, 70))});
  // Each key is an edit of its own, so the first 40 are taken and the last 5 are refused one by
  // one.
  f.typeInto("a", QString(45, QLatin1Char('x')));
  EXPECT_EQ(f.field("a")->text(), QString(40, QLatin1Char('x')));
  f.field("a")->selectAll();
  // These 5 + 40 = 45 characters would replace the selected text in one edit. The validator
  // refuses that edit as a whole, so the old 40 stay.
  QApplication::clipboard()->setText(QStringLiteral("Gate ") + QString(40, QLatin1Char('y')));
  f.field("a")->paste();
  EXPECT_EQ(f.field("a")->text(), QString(40, QLatin1Char('x')));
  f.table->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(f.nameOf("a"), std::string(40, 'x'));
}

// Names come from other GMs through the service: shown as plain text, cut to whole characters, and kept
// as they are until someone edits them.
TEST(SpawnPanelTest, ALongMarkedUpNameFromElsewhereShowsPlainAndCutAndStaysUntilEdited) {
  SpawnPanelFixture f;
  // 12 characters followed by 50 make 62, well past the 40 a field shows.
  const std::string stored = "<b>Gate</b> " + std::string(50, 'x');
  f.seed({SpawnArea("a", WorldRect::fromLTRB(0, 0, 70, 70), stored)});
  const QString shown = TableSpawns::fitName(QString::fromStdString(stored));
  EXPECT_EQ(f.field("a")->text(), shown);
  EXPECT_EQ(shown.size(), 40);
  EXPECT_TRUE(f.deleteButton("a")->toolTip().contains(QStringLiteral("&lt;b&gt;Gate&lt;/b&gt;")));
  // The focus comes and goes without a key, so the text still equals the cut name and the row
  // skips the rename.
  f.field("a")->setFocus(Qt::MouseFocusReason);
  f.table->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(f.nameOf("a"), stored) << "leaving the field untouched keeps the whole name";
  f.field("a")->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(f.field("a"), Qt::Key_End);
  QTest::keyClick(f.field("a"), Qt::Key_Backspace);
  f.table->setFocus(Qt::MouseFocusReason);
  // Removing one character makes the text differ from the cut name, so the 39 left in the field
  // replace all 62 that were stored.
  EXPECT_EQ(f.nameOf("a"), shown.chopped(1).toStdString());
}

TEST(SpawnPanelTest, ClosingThePanelWhileTypingStillKeepsTheNameButNotOnceTheTableIsGone) {
  SpawnPanelFixture f;
  f.seed({SpawnArea("a", WorldRect::fromLTRB(0, 0, 70, 70))});
  f.typeInto("a", QStringLiteral("Camp"));
  // The field still has the focus, so the panel's destructor queues the rename on a timer, and the
  // next check finds no name yet.
  delete f.panel;
  EXPECT_EQ(f.nameOf("a"), std::nullopt) << "kept a moment later, after the panel has gone";
  QTest::qWait(1);
  EXPECT_EQ(f.nameOf("a"), "Camp");

  // The table closing while a name is typed: the rename waits for a table that no longer takes it.
  SpawnPanelFixture closing;
  closing.seed({SpawnArea("a", WorldRect::fromLTRB(0, 0, 70, 70))});
  closing.typeInto("a", QStringLiteral("Camp"));
  delete closing.panel;
  // Comes between queuing the rename and running it. The game object still exists, so the name can
  // be read, but the timer finds the spawns no longer alive.
  closing.game->dispose();
  QTest::qWait(1);
  EXPECT_EQ(closing.nameOf("a"), std::nullopt);

  SpawnPanelFixture destroyed;
  destroyed.seed({SpawnArea("a", WorldRect::fromLTRB(0, 0, 70, 70))});
  destroyed.typeInto("a", QStringLiteral("Camp"));
  delete destroyed.panel;
  // This time the object itself goes. The queued call holds only a raw pointer and a weak flag,
  // and must stop at the flag.
  destroyed.game.reset();
  QTest::qWait(1);  // nothing left to rename, and nothing touched
}

TEST(SpawnPanelTest, HoveringARowHighlightsItsAreaAndAClickGlidesToAnAreaOffScreen) {
  SpawnPanelFixture f;
  f.seed({SpawnArea("near", WorldRect::fromLTRB(70, 70, 140, 140)),
          SpawnArea("far", WorldRect::fromLTRB(2100, 2100, 2240, 2240))});
  // Rows are 36 high, so y 18 is the middle.
  QTest::mouseMove(f.row("far"), QPoint(200, 18));
  QTest::qWait(1);
  EXPECT_EQ(f.spawns().highlightId().value(), "far");
  QTest::mouseMove(f.table, QPoint(4, 4));
  QTest::qWait(1);
  EXPECT_EQ(f.spawns().highlightId().value(), std::nullopt);

  QTest::mouseClick(f.row("near"), Qt::LeftButton, {}, QPoint(200, 18));
  EXPECT_EQ(f.spawns().selectedId().value(), "near");
  EXPECT_EQ(f.game->tools().activeId(), "spawn");
  EXPECT_FALSE(f.game->tabletopCamera().isGliding()) << "an area in view leaves the camera alone";
  // This area starts at 2100, beyond the 800 by 600 in view, so the row asks the game to look at
  // its centre, (2170, 2170).
  QTest::mouseClick(f.row("far"), Qt::LeftButton, {}, QPoint(200, 18));
  EXPECT_EQ(f.spawns().selectedId().value(), "far");
  EXPECT_TRUE(f.game->tabletopCamera().isGliding());

  // A row that goes while hovered takes its outline with it.
  QTest::mouseMove(f.row("near"), QPoint(200, 18));
  QTest::qWait(1);
  ASSERT_EQ(f.spawns().highlightId().value(), "near");
  // The pointer has not moved, so there is no leave event to clear the highlight. Disposing the
  // row during the rebuild does it, within the commit itself, so no wait is needed.
  f.spawns().commit(tabletop::SpawnAreaRemove({"near"}));
  EXPECT_EQ(f.spawns().highlightId().value(), std::nullopt);
}

TEST(SpawnStripTest, CountsTheAreasBesideTheSnapToggle) {
  // Declared before host, so the strip's widgets are destroyed while the game they listen to still
  // exists.
  auto game = std::make_unique<TabletopGame>(
      TabletopGameOptions{.scene = std::make_shared<SceneStore>(spawnPanelScene()), .userId = "gm"});
  QWidget host;
  auto* strip = new DrawerStrip({.tool = game->spawnTool(), .home = game->tools().tools().front().get(),
                                 .controls = spawnStrip(*game)},
                                &host);
  auto* count = host.findChild<QLabel*>(QStringLiteral("strip-spawn-count"));
  // Stops the test here if the label is missing, because the lines below dereference it.
  ASSERT_NE(count, nullptr);
  EXPECT_NE(host.findChild<QWidget*>(QStringLiteral("build-snap")), nullptr);
  EXPECT_EQ(count->text(), QStringLiteral("No areas"));
  // Goes through a commit, so the label has to follow by its listener. The two additions step
  // through the wordings for one area and for several.
  game->spawns().commit(tabletop::SpawnAreaAdd({SpawnArea("a", WorldRect::fromLTRB(0, 0, 70, 70))}));
  EXPECT_EQ(count->text(), QStringLiteral("1 area"));
  game->spawns().commit(tabletop::SpawnAreaAdd({SpawnArea("b", WorldRect::fromLTRB(70, 0, 140, 70))}));
  EXPECT_EQ(count->text(), QStringLiteral("2 areas"));
  host.resize(640, DrawerStrip::stripHeight);
  strip->setGeometry(0, 0, 640, DrawerStrip::stripHeight);
  host.show();
  QTest::qWait(300);  // the strip fades in
  testing_support::saveSnapshot(host, "spawn-strip");
}

}  // namespace
}  // namespace app
