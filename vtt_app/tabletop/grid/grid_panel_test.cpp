/*
 * Drives the real grid panel in a shown window and checks both what it displays and what it writes
 * to the scene store. The fixture wires store, game, panel and a focusable table widget together;
 * tests then type, press or change the store from outside and compare the widgets with the grid.
 * Typed text reaches the store when the field loses the focus or on Enter, so the window must be
 * active and the focus must really move. Align tests add observable values in place of the table's
 * tools, and some tests save snapshots along the way.
 */
#include "vtt_app/tabletop/grid/grid_panel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/setting_fields.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {
namespace {

// Unset settings keep their defaults, which the tests rely on: cell size 70, origin (0, 0),
// distance 5 and unit "ft".
tabletop::SceneModel gridPanelScene(const std::string& id = "s1", tabletop::GridSettings grid = {}) {
  return tabletop::SceneModel(id, "Crypt", tabletop::WorldRect::fromLTWH(0, 0, 2800, 2100),
                              tabletop::GridConfiguration(std::move(grid)));
}

// A stand-in for the table's tools: the active tool and the align tool's block size.
struct AlignToolsStandIn {
  std::shared_ptr<platform::ObservableValue<std::string>> active =
      std::make_shared<platform::ObservableValue<std::string>>("select");
  std::shared_ptr<platform::ObservableValue<int>> block = std::make_shared<platform::ObservableValue<int>>(1);

  // The observable values are shared with the panel, so a test can change them and watch the panel
  // follow. The two callbacks point back at this object, so it must still exist when they are
  // called.
  std::shared_ptr<GridAlignTools> tools() {
    return std::make_shared<GridAlignTools>(GridAlignTools{
        .activeTool = active,
        .blockSize = block,
        .activate = [this](const std::string& id) { active->set(id); },
        .setBlockSize = [this](int n) { block->set(n); },
    });
  }
};

// The panel in a shown window beside a focusable stand-in for the table view.
struct GridPanelFixture {
  // A GM has no user id here, while a player gets "p1". Passing no scene gives a store with
  // nothing loaded.
  explicit GridPanelFixture(bool gm = true, std::optional<tabletop::SceneModel> scene = gridPanelScene(),
                            GridPanelOptions options = {})
      : store(std::make_shared<SceneStore>(std::move(scene))),
        game(TabletopGameOptions{.gm = gm, .scene = store, .userId = gm ? std::nullopt : std::optional("p1")}) {
    // A local static runs its initialiser once, so the first fixture sets the application-wide
    // theme and later ones reuse it.
    static const bool themed = [] {
      applyAppTheme(*qApp);
      return true;
    }();
    (void)themed;
    ui.setPlatformReducesMotion(false);
    // Under reduced motion the switch's thumb moves at once, so a snapshot can't catch it halfway.
    ui.setSettings(1.0, ReduceMotion::on);
    auto* host = new QWidget;
    host->setAutoFillBackground(true);
    QPalette colours = host->palette();
    colours.setColor(QPalette::Window, palette::canvas);
    host->setPalette(colours);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    // Gives the focus somewhere to go: a field commits on losing it, and Enter hands the keyboard
    // to this widget.
    table = new QWidget;
    table->setFocusPolicy(Qt::StrongFocus);
    table->setFixedHeight(8);
    column->addWidget(table);
    panel = new GridPanel(game, std::move(options));
    panel->setTableFocus(table);
    column->addWidget(panel);
    ui.setContent(host);
    ui.resize(340, 560);
    ui.show();
    // Widgets gain and lose the keyboard focus only in an active window, so the fixture asks for
    // activation and waits before any test types.
    ui.activateWindow();
    (void)QTest::qWaitForWindowActive(&ui);
  }

  const tabletop::GridConfiguration& grid() const { return store->value()->grid(); }

  // Types into a field and moves the focus away, as a user leaving the field does.
  void type(SettingField* field, const QString& text) {
    field->setFocus(Qt::MouseFocusReason);
    // With everything selected, the typed text replaces the old value instead of being added to
    // it. An empty text types nothing and would leave the old value in place.
    field->selectAll();
    QTest::keyClicks(field, text);
    // Moving the focus is what triggers the commit; without this line the text would stay in the
    // field and the store would keep its old value.
    table->setFocus(Qt::MouseFocusReason);
  }

  // The game is initialised from the store, so the store has to be declared first. Members are
  // destroyed in reverse order, which takes the window down before the game and the store.
  std::shared_ptr<SceneStore> store;
  TabletopGame game;
  UiScale ui;
  QWidget* table = nullptr;
  GridPanel* panel = nullptr;
};

TEST(GridPanel, ShowsTheScenesGridAndSaysWhenThereIsNoScene) {
  // Each value differs from its default except the distance, so a field that failed to read the
  // scene would show up.
  GridPanelFixture f(true, gridPanelScene("s1", {.cellSize = 72.5, .origin = {3, -4}, .unit = "m"}));
  EXPECT_TRUE(f.panel->emptyLabel()->isHidden());
  EXPECT_EQ(f.panel->cellSizeField()->text(), "72.5");
  EXPECT_EQ(f.panel->offsetXField()->text(), "3");
  EXPECT_EQ(f.panel->offsetYField()->text(), "-4");
  EXPECT_EQ(f.panel->distanceField()->text(), "5");
  EXPECT_EQ(f.panel->unitField()->text(), "m");
  EXPECT_TRUE(f.panel->snapSwitch()->value());
  EXPECT_EQ(f.panel->typeControl()->selected().toInt(), static_cast<int>(tabletop::GridType::square));
  testing_support::saveSnapshot(f.ui, "grid_panel_gm");

  f.store->unload();
  EXPECT_FALSE(f.panel->emptyLabel()->isHidden());
  EXPECT_EQ(f.panel->emptyLabel()->text(), "No scene loaded");
  EXPECT_TRUE(f.panel->content()->isHidden());
  testing_support::saveSnapshot(f.ui, "grid_panel_no_scene");
  // The same panel has to recover from the empty state and show the new scene's values, not those
  // of the scene that was unloaded.
  f.store->set(gridPanelScene("s2", {.cellSize = 50}));
  EXPECT_FALSE(f.panel->content()->isHidden());
  EXPECT_EQ(f.panel->cellSizeField()->text(), "50");
}

TEST(GridPanel, FieldsCommitOnlyValidValuesAndSnapBackOtherwise) {
  GridPanelFixture f;
  // An entry from outside the range reverts to the current value; one inside commits.
  const struct {
    SettingField* field;
    QString typed;
    QString shown;
  } cases[] = {
      {f.panel->cellSizeField(), "3", "70"},
      {f.panel->cellSizeField(), "4", "4"},
      {f.panel->cellSizeField(), "10001", "4"},
      {f.panel->cellSizeField(), " 72.50 ", "72.5"},
      {f.panel->offsetXField(), "-5", "-5"},
      {f.panel->offsetYField(), "1000001", "0"},
      {f.panel->distanceField(), "0.001", "5"},
      {f.panel->distanceField(), "1e3", "1000"},
      {f.panel->distanceField(), "Infinity", "1000"},
      {f.panel->unitField(), "   ", "ft"},
      {f.panel->unitField(), "seventeen letters", "ft"},
      {f.panel->unitField(), "  m ", "m"},
  };
  // The rows run in order on one panel, so their order matters: a refused entry shows what the
  // last accepted one left. "10001" falls back to 4 because the row before it committed 4, and
  // "Infinity" falls back to the 1000 that "1e3" gave.
  for (const auto& c : cases) {
    f.type(c.field, c.typed);
    EXPECT_EQ(c.field->text(), c.shown) << c.field->objectName().toStdString() << " given " << c.typed.toStdString();
  }
  // The text alone could look right without a commit, so the store is checked as well. The refused
  // y of 1000001 leaves 0 there.
  EXPECT_EQ(f.grid().cellSize(), 72.5);
  EXPECT_EQ(f.grid().origin(), tabletop::WorldPoint(-5, 0)) << "typed offsets are stored as typed";
  EXPECT_EQ(f.grid().distancePerCell(), 1000);
  EXPECT_EQ(f.grid().unit(), "m");
}

TEST(GridPanel, EnterHandsTheKeyboardToTheTableAndTypingIsNotOverwritten) {
  GridPanelFixture f;
  SettingField* size = f.panel->cellSizeField();
  size->setFocus(Qt::MouseFocusReason);
  size->selectAll();
  // The text is now 80 but not committed, since the field still has the focus.
  QTest::keyClicks(size, "80");
  // A change from elsewhere while the user types leaves the text alone.
  f.store->update(
      [](const tabletop::SceneModel& s) { return s.copyWith({.grid = s.grid().copyWith({.cellSize = 90})}); });
  EXPECT_EQ(size->text(), "80");
  QTest::keyClick(size, Qt::Key_Return);
  EXPECT_TRUE(f.table->hasFocus());
  // Enter commits the typed 80 over the 90 that came from elsewhere; the field compares with the
  // current value, not with the one it showed when typing began.
  EXPECT_EQ(f.grid().cellSize(), 80);
  EXPECT_EQ(size->text(), "80");
}

TEST(GridPanel, SliderNudgesSegmentsAndSwitchWriteTheStore) {
  // A cell size of 400 is valid but beyond the slider's 300, so the slider stops at its end while
  // the label and the accessible name give the true size.
  GridPanelFixture f(true, gridPanelScene("s1", {.cellSize = 400}));
  EXPECT_EQ(f.panel->cellSizeSlider()->value(), 300);
  EXPECT_EQ(f.panel->cellSizeLabel()->text(), "400");
  EXPECT_EQ(f.panel->cellSizeSlider()->accessibleName(), "Cell size 400");
  // Moving the slider to match the grid must not count as a user's move, or merely showing the
  // scene would cut its cell size to 300.
  EXPECT_EQ(f.grid().cellSize(), 400) << "showing a size beyond the slider writes nothing";
  f.panel->cellSizeSlider()->setValue(70);
  EXPECT_EQ(f.grid().cellSize(), 70);

  // Starts just short of the 70 cell's edge, so one step right gives 70.5 and wraps to 0.5.
  f.type(f.panel->offsetXField(), "69.5");
  f.panel->nudgeButton("Right 1")->press();
  EXPECT_DOUBLE_EQ(f.grid().origin().x(), 0.5);
  EXPECT_EQ(f.panel->offsetXField()->text(), "0.5");
  // Up lowers y, so 0 becomes -1 and wraps to 69.
  f.panel->nudgeButton("Up 1")->press();
  EXPECT_DOUBLE_EQ(f.grid().origin().y(), 69);
  EXPECT_EQ(f.panel->nudgeButton("Left 1")->toolTip(), "Move the grid Left 1");

  f.panel->snapSwitch()->press();
  EXPECT_FALSE(f.grid().snap());
  EXPECT_FALSE(f.panel->snapSwitch()->value());

  BrindleSegmented* diagonal = f.panel->diagonalControl();
  // Leaves a rule other than the first, so that the press on the disabled control below would be
  // noticed if it wrote.
  diagonal->segmentWidgets()[1]->press();
  EXPECT_EQ(f.grid().diagonalRule(), tabletop::DiagonalRule::alternating);
  f.panel->typeControl()->segmentWidgets()[1]->press();
  EXPECT_EQ(f.grid().type(), tabletop::GridType::none);
  EXPECT_FALSE(diagonal->isEnabledControl()) << "the diagonal rule needs a square grid";
  // Pressing a segment of the disabled control must change nothing, so the rule stays alternating.
  diagonal->segmentWidgets()[0]->press();
  EXPECT_EQ(f.grid().diagonalRule(), tabletop::DiagonalRule::alternating);
}

TEST(GridPanel, ResetIsOfferedOnlyWhileTheGridDiffersFromTheFirstShown) {
  GridPanelFixture f;
  BrindleButton* reset = f.panel->resetButton();
  EXPECT_FALSE(reset->isEnabledPress());
  f.type(f.panel->cellSizeField(), "100");
  EXPECT_TRUE(reset->isEnabledPress());
  // Returning to the first value by hand is enough to withdraw the reset; it doesn't depend on
  // whether edits were made.
  f.type(f.panel->cellSizeField(), "70");
  EXPECT_FALSE(reset->isEnabledPress());
  f.store->update(
      [](const tabletop::SceneModel& s) { return s.copyWith({.grid = s.grid().copyWith({.visible = false})}); });
  EXPECT_FALSE(reset->isEnabledPress()) << "hiding the grid alone is no change to reset";
  f.type(f.panel->unitField(), "m");
  reset->press();
  // The unit is back to "ft", yet the grid stays hidden: a reset restores the other settings but
  // keeps the current visible flag.
  EXPECT_EQ(f.grid(), tabletop::GridConfiguration().copyWith({.visible = false}));
  EXPECT_EQ(f.panel->unitField()->text(), "ft");
}

TEST(GridPanel, OnlyTheFieldsTakeTheKeyboard) {
  GridPanelFixture f(true, gridPanelScene(), {.alignTools = AlignToolsStandIn().tools()});
  // Switching the type to none and back disables and enables the diagonal control, which must not
  // give it a focus policy along the way.
  f.panel->typeControl()->segmentWidgets()[1]->press();  // controls enabled and disabled again
  f.panel->typeControl()->segmentWidgets()[0]->press();
  // The search goes through the whole widget tree, so the parts inside composite controls are
  // checked too, not just the panel's direct children.
  for (QWidget* child : f.panel->findChildren<QWidget*>()) {
    const bool field = qobject_cast<SettingField*>(child) != nullptr;
    EXPECT_EQ(child->focusPolicy(), field ? Qt::StrongFocus : Qt::NoFocus)
        << child->metaObject()->className() << " " << child->objectName().toStdString();
  }
}

TEST(GridPanel, TheGmsAlignControlsFollowTheToolsAndAPlayerHasNone) {
  // A player's panel doesn't build the align controls at all, so the accessor returns null rather
  // than a hidden widget.
  GridPanelFixture player(false);
  EXPECT_EQ(player.panel->alignControls(), nullptr);
  testing_support::saveSnapshot(player.ui, "grid_panel_player");

  // A GM's panel without align tools still has the controls, but disabled.
  GridPanelFixture waiting;
  ASSERT_NE(waiting.panel->alignControls(), nullptr);
  EXPECT_FALSE(waiting.panel->alignButton()->isEnabledPress()) << "no tools yet";
  EXPECT_FALSE(waiting.panel->blockSizeSelect()->isEnabledPress());

  AlignToolsStandIn tools;
  GridPanelFixture f(true, gridPanelScene(), {.alignTools = tools.tools()});
  BrindleButton* align = f.panel->alignButton();
  EXPECT_EQ(align->label(), "Align to map");
  EXPECT_TRUE(f.panel->alignHintLabel()->isHidden());
  // The button toggles the active tool between "align" and "select". Its label and the hint follow
  // the observable value, so the panel keeps no mode of its own that could disagree with the
  // tools.
  align->press();
  EXPECT_EQ(tools.active->value(), "align");
  EXPECT_EQ(align->label(), "Done");
  EXPECT_EQ(f.panel->alignHintLabel()->text(), "Drag a box from corner to corner of one cell of the map's grid.");
  // The block size changes from outside here, and the select and the hint must both pick it up
  // while aligning is under way.
  tools.block->set(3);
  EXPECT_EQ(f.panel->blockSizeSelect()->shownText(), QString::fromUtf8("3×3"));
  EXPECT_EQ(f.panel->alignHintLabel()->text(),
            QString::fromUtf8("Drag a box over a block of 3×3 cells of the map's grid."));
  EXPECT_FALSE(f.panel->alignHintLabel()->isHidden());
  testing_support::saveSnapshot(f.ui, "grid_panel_aligning");
  align->press();
  EXPECT_EQ(tools.active->value(), "select");
  EXPECT_TRUE(f.panel->alignHintLabel()->isHidden());

  AlignToolsStandIn quiet;
  // The tool is active before the panel exists, so this checks the state the panel is built with
  // rather than its reaction to a change. The option keeps the hint hidden even though the button
  // says "Done".
  quiet.active->set("align");
  GridPanelFixture hintless(true, gridPanelScene(), {.showAlignHint = false, .alignTools = quiet.tools()});
  EXPECT_EQ(hintless.panel->alignButton()->label(), "Done");
  EXPECT_TRUE(hintless.panel->alignHintLabel()->isHidden());
}

TEST(GridPanel, TheFirstGridOfEachSceneIsKeptByTheHostsMap) {
  auto initial = std::make_shared<GridPanelModel::InitialGrids>();
  {
    GridPanelFixture f(true, gridPanelScene("s1"), {.initialGrids = initial});
    f.type(f.panel->cellSizeField(), "100");
    // Switching scenes in the same panel has to record the second scene's grid too. The inner
    // block then ends, destroying the first panel while the map lives on.
    f.store->set(gridPanelScene("s2", {.cellSize = 40}));
  }
  ASSERT_EQ(initial->size(), 2u);
  // The entry holds 70 although the scene was edited to 100 before the switch, so edits don't
  // overwrite it.
  EXPECT_EQ(initial->at("s1").cellSize(), 70);
  EXPECT_EQ(initial->at("s2").cellSize(), 40);
  // The scene now starts at 100. Without the map's entry of 70 the new panel would take 100 as the
  // first grid and offer no reset.
  GridPanelFixture again(true, gridPanelScene("s1", {.cellSize = 100}), {.initialGrids = initial});
  EXPECT_TRUE(again.panel->resetButton()->isEnabledPress()) << "the host's map outlived the first panel";
}

}  // namespace
}  // namespace app
