/*
 * Presses the panel's own controls on a real game and checks three things together: the draw
 * tool's values, the active tool and what the card shows. The table struct holds the scene store,
 * the game and a text log of committed edits; panels refer to its game, so they have to be
 * destroyed before it. Since edits are only logged, the scene changes only where a test updates
 * the store itself. The clearing test also needs a window with a route stack, because the question
 * opens there as a dialog.
 */
#include "vtt_app/tabletop/drawing/drawing_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/drawing/drawing_style_controls.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/draw_tool.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using tabletop::DrawingKind;

// Only the id varies: the tests count these lines and don't look at their shape.
tabletop::Drawing panelSketch(const std::string& id) {
  return tabletop::Drawing(id, DrawingKind::line, {{100, 100}, {300, 100}}, 0xFFD32F2F, 3, "gm",
                           tabletop::DrawingVisibility::everyone);
}

// A game on the village with `drawings` lines; the GM's drawing edits are kept, not applied.
struct DrawingPanelTable {
  // With drawings = 2 the scene holds d0 and d1. The GM flag also picks the user id, so a player's
  // table belongs to "p1".
  explicit DrawingPanelTable(bool gm, int drawings = 0) {
    std::vector<tabletop::Drawing> lines;
    for (int i = 0; i < drawings; ++i) lines.push_back(panelSketch("d" + std::to_string(i)));
    store = std::make_shared<SceneStore>(
        DemoScenes::village().copyWith({.drawings = tabletop::DrawingList(std::move(lines))}));
    game = std::make_unique<TabletopGame>(
        TabletopGameOptions{.gm = gm, .scene = store, .userId = gm ? "gm" : "p1"});
    // Captures this, so a table has to stay where it was built; moving it would leave the callback
    // with the old address.
    game->onCommitDrawing = [this](const tabletop::DrawingEdit& edit) { edits.push_back(edit.toString()); };
  }

  std::shared_ptr<SceneStore> store;
  std::unique_ptr<TabletopGame> game;
  std::vector<std::string> edits;
};

// Compares a player's panel with a GM's. The controls a player lacks are null pointers rather than
// hidden widgets, so their absence is tested by pointer.
TEST(DrawingPanelTest, APlayerChoosesNoAudienceAndClearsNothingAndTheCountFollowsTheScene) {
  DrawingPanelTable player(false, 1);
  DrawingPanel panel(*player.game);
  EXPECT_EQ(panel.width(), DebugCard::cardWidth);
  EXPECT_EQ(panel.visibilityControl(), nullptr);
  EXPECT_EQ(panel.clearButton(), nullptr);
  EXPECT_EQ(panel.countLabel().text(), QStringLiteral("1 drawing \u00B7 D to draw, E to erase"));

  DrawingPanelTable gm(true, 0);
  DrawingPanel gmPanel(*gm.game);
  ASSERT_NE(gmPanel.visibilityControl(), nullptr);
  ASSERT_NE(gmPanel.clearButton(), nullptr);
  // Zero takes the plural, as countText singles out only 1.
  EXPECT_EQ(gmPanel.countLabel().text(), QStringLiteral("0 drawings \u00B7 D to draw, E to erase"));
  EXPECT_FALSE(gmPanel.clearButton()->isEnabledPress()) << "nothing to clear";
  // Changes the scene after the panel was built, so the new count and the enabled button can only
  // come from its scene listener.
  gm.store->update([](const tabletop::SceneModel& s) {
    return s.copyWith({.drawings = tabletop::DrawingList({panelSketch("a"), panelSketch("b")})});
  });
  EXPECT_EQ(gmPanel.countLabel().text(), QStringLiteral("2 drawings \u00B7 D to draw, E to erase"));
  EXPECT_TRUE(gmPanel.clearButton()->isEnabledPress());
}

// Each step starts from the eraser and makes one choice, so a return to the draw tool is that
// choice's doing.
TEST(DrawingPanelTest, EveryChoiceSetsTheDrawToolAndLeavesTheEraserButTheChosenPenChangesNothing) {
  DrawingPanelTable t(true);
  DrawingPanel panel(*t.game);
  // Needed for the isVisible checks: a child widget counts as visible only when its window is
  // shown.
  panel.show();
  DrawTool& draw = t.game->drawTool();
  ToolController& tools = t.game->tools();
  // Also checks that the Erase button lights up, which proves that the panel noticed the tool
  // change before the next choice is made.
  const auto erasing = [&] {
    tools.activate("erase");
    EXPECT_EQ(panel.eraseButton().kind(), BrindleButtonKind::tonal);
  };

  erasing();
  panel.kindButton(DrawingKind::lineArea)->press();
  EXPECT_EQ(draw.kind.value(), DrawingKind::lineArea);
  EXPECT_EQ(tools.activeId(), "draw");
  EXPECT_EQ(panel.eraseButton().kind(), BrindleButtonKind::text);
  EXPECT_TRUE(panel.kindButton(DrawingKind::lineArea)->isSelected());
  EXPECT_FALSE(panel.kindButton(DrawingKind::freehand)->isSelected());
  EXPECT_TRUE(panel.areaWidthRow().isVisible()) << "Width shows for the line area only";
  EXPECT_FALSE(panel.fillRow().isVisible());
  erasing();
  // The second of the widths 5 and 10, hence the 10 expected next.
  panel.areaWidthControl().segmentWidgets()[1]->press();
  EXPECT_EQ(draw.areaWidth.value(), 10);
  EXPECT_EQ(tools.activeId(), "draw");

  // Fill for rectangles and hexagons, not for crosses, lines or spell areas.
  for (const auto& [kind, fills] : std::vector<std::pair<DrawingKind, bool>>{{DrawingKind::rect, true},
                                                                            {DrawingKind::hexagon, true},
                                                                            {DrawingKind::cross, false},
                                                                            {DrawingKind::line, false},
                                                                            {DrawingKind::cone, false}}) {
    // Set on the tool and not by a button, so the rows must follow the tool's value.
    draw.kind.set(kind);
    EXPECT_EQ(panel.fillRow().isVisible(), fills) << tabletop::name(kind);
    EXPECT_FALSE(panel.areaWidthRow().isVisible()) << tabletop::name(kind);
  }
  // The loop ended on the cone, which has no fill row; a rectangle brings it back for the press.
  draw.kind.set(DrawingKind::rect);
  erasing();
  panel.fillRow().press();
  EXPECT_TRUE(draw.fill.value());
  EXPECT_EQ(tools.activeId(), "draw");

  erasing();
  auto* blue = panel.swatches().findChild<DrawingSwatch*>(QStringLiteral("drawing-colour-Blue"));
  ASSERT_TRUE(blue);
  blue->press();
  EXPECT_EQ(draw.color.value(), 0xFF1976D2u);
  EXPECT_EQ(tools.activeId(), "draw");
  // Until the event loop has run, the replaced row may still be there, and the search by name
  // below could find its Blue swatch instead of the new one.
  QTest::qWait(1);  // the old swatches go after their tap
  auto* shownBlue = panel.swatches().findChild<DrawingSwatch*>(QStringLiteral("drawing-colour-Blue"));
  ASSERT_TRUE(shownBlue);
  EXPECT_TRUE(shownBlue->isSelected());
  // One swatch per colour means that no old row is left beside the new one.
  EXPECT_EQ(panel.swatches().findChildren<DrawingSwatch*>().size(), drawingColours.size());

  // The pen steps say what they are for the kind; the chosen one again leaves the eraser on.
  BrindleSegmented& pen = panel.penControl();
  EXPECT_EQ(pen.segmentWidgets()[0]->toolTip(), QStringLiteral("Pen: fine"));
  // The same four segments stay; only their tooltips change with the kind.
  draw.kind.set(DrawingKind::text);
  EXPECT_EQ(pen.segmentWidgets()[0]->toolTip(), QStringLiteral("Text: small"));
  EXPECT_EQ(pen.segmentWidgets()[3]->toolTip(), QStringLiteral("Text: huge"));
  erasing();
  pen.segmentWidgets()[1]->press();  // M, the pen's default
  EXPECT_EQ(tools.activeId(), "erase");
  // A different step does count as a choice: it sets a third of a cell and leaves the eraser.
  pen.segmentWidgets()[3]->press();
  EXPECT_DOUBLE_EQ(draw.penWidth.value(), 1.0 / 3);
  EXPECT_EQ(tools.activeId(), "draw");

  // Who sees it is remembered per kind.
  panel.kindButton(DrawingKind::freehand)->press();
  erasing();
  panel.visibilityControl()->segmentWidgets()[1]->press();
  EXPECT_EQ(draw.visibility.value(), tabletop::DrawingVisibility::gms);
  EXPECT_EQ(tools.activeId(), "draw");
  panel.kindButton(DrawingKind::text)->press();
  panel.visibilityControl()->segmentWidgets()[0]->press();
  EXPECT_EQ(draw.visibility.value(), tabletop::DrawingVisibility::everyone);
  // Freehand was set to GMs and text to everyone after it, so reading "gms" here shows that the
  // later choice didn't overwrite the earlier one.
  panel.kindButton(DrawingKind::freehand)->press();
  EXPECT_EQ(panel.visibilityControl()->selected().toString(), QStringLiteral("gms"));
  panel.kindButton(DrawingKind::text)->press();
  EXPECT_EQ(panel.visibilityControl()->selected().toString(), QStringLiteral("everyone"));

  panel.eraseButton().press();
  EXPECT_EQ(tools.activeId(), "erase");
  panel.adjustSize();
  testing_support::saveSnapshot(panel, QStringLiteral("drawing-panel"));
}

// Runs the question twice on one panel, first cancelled and then confirmed, and reads the outcome
// from the logged edits.
TEST(DrawingPanelTest, ClearDrawingsAsksFirstAndOnlyAYesClearsThem) {
  DrawingPanelTable t(true, 2);
  KitTestWindow kit;  // goes first, with the panel
  auto* page = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  auto* panel = new DrawingPanel(*t.game, page);
  panel->show();
  // Waits up to three seconds for a dialog that has finished its animation, so that the clicks hit
  // a settled button. Null on a timeout, which the assertions after each call report.
  const auto question = [&]() -> BrindleDialog* {
    if (!QTest::qWaitFor([&] { return kit.stack().current()->isDialog() && !kit.stack().current()->animation(); },
                         3000))
      return nullptr;
    return kit.stack().current()->page()->findChild<BrindleDialog*>();
  };
  // Finds a button by its label; null if the dialog has none with that text.
  const auto button = [](BrindleDialog* dialog, const QString& label) -> BrindleButton* {
    for (BrindleButton* found : dialog->findChildren<BrindleButton*>())
      if (found->label() == label) return found;
    return nullptr;
  };

  panel->clearButton()->press();
  BrindleDialog* dialog = question();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Clear drawings?"));
  QStringList texts;
  for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Every drawing on this scene is erased, everyone's."))) << texts.join("|").toStdString();
  QTest::mouseClick(button(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kit.stack().current()->isDialog(); }, 3000));
  // One more turn of the event loop after the dialog has gone, so an edit committed late would be
  // in the log before it is checked.
  QTest::qWait(1);
  EXPECT_TRUE(t.edits.empty()) << "cancelling leaves every drawing";

  panel->clearButton()->press();
  dialog = question();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(button(dialog, QStringLiteral("Clear")), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !t.edits.empty(); }, 3000));
  // Comparing the whole list also shows that the cancelled round added nothing and the yes
  // committed just once.
  EXPECT_EQ(t.edits, std::vector<std::string>{"DrawingClear()"});
}

}  // namespace
}  // namespace app
