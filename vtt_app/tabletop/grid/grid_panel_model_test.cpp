/*
 * Checks the grid panel's rules on a real scene store without any widgets. Each test builds a
 * store, puts a model on it, calls the setters and reads the result back through grid(), so it
 * sees what reached the store. The steps within a test build on one another, because refused input
 * has to leave the value that the step before it committed.
 */
#include "vtt_app/tabletop/grid/grid_panel_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {
namespace {

// The default grid is the baseline for the tests here: its cell size is 70 and it is visible.
tabletop::SceneModel gridScene(const std::string& id = "s1") {
  return tabletop::SceneModel(id, "Scene", tabletop::WorldRect::fromLTWH(0, 0, 1400, 1400),
                              tabletop::GridConfiguration());
}

TEST(GridPanelModel, TypedNumbersCommitOnlyWithinTheirFieldsRange) {
  SceneStore store(gridScene());
  GridPanelModel panel(store);
  EXPECT_FALSE(panel.setCellSize("3"));
  EXPECT_EQ(panel.grid()->cellSize(), 70);
  EXPECT_TRUE(panel.setCellSize("4"));
  EXPECT_EQ(panel.grid()->cellSize(), 4);
  // Covers each way to be refused: above the range, not finite, empty and not a number. "1e9" does
  // parse, but lies beyond 10000.
  for (const char* refused : {"10001", "nan", "inf", "", "seventy", "1e9"})
    EXPECT_FALSE(panel.setCellSize(refused)) << refused;
  EXPECT_TRUE(panel.setOffsetX("-5"));
  EXPECT_EQ(panel.grid()->origin().x(), -5) << "typed offsets are stored as typed";
  EXPECT_FALSE(panel.setOffsetY("1000001"));
  EXPECT_FALSE(panel.setDistance("0.001"));
  EXPECT_TRUE(panel.setDistance("1.5"));
  EXPECT_EQ(panel.grid()->distancePerCell(), 1.5);
  EXPECT_TRUE(panel.setUnit("  m "));
  EXPECT_EQ(panel.grid()->unit(), "m");
  EXPECT_FALSE(panel.setUnit("   "));
  // This text has 17 units, one over the limit; the next has exactly 16 and shows that the limit
  // is inclusive.
  EXPECT_FALSE(panel.setUnit("seventeen letters"));
  EXPECT_TRUE(panel.setUnit("sixteen letters!"));
}

TEST(GridPanelModel, SliderNudgesAndSwitchesWriteTheStore) {
  SceneStore store(gridScene());
  GridPanelModel panel(store);
  EXPECT_EQ(GridPanelModel::sliderValueOf(400), 300);
  EXPECT_EQ(GridPanelModel::sliderValueOf(4), 10);
  panel.setCellSizeFromSlider(120);
  EXPECT_EQ(panel.grid()->cellSize(), 120);
  // A cell of 70 and an offset of 69.5 put the next nudge just past the cell's edge: 70.5 wraps to
  // 0.5. Upwards, 0 - 1 wraps to 69.
  panel.setCellSize("70");
  panel.setOffsetX("69.5");
  panel.nudge(1, 0);
  EXPECT_DOUBLE_EQ(panel.grid()->origin().x(), 0.5) << "a nudge wraps into [0, cell size)";
  panel.nudge(0, -1);
  EXPECT_DOUBLE_EQ(panel.grid()->origin().y(), 69);
  panel.setSnap(false);
  panel.setType(tabletop::GridType::none);
  panel.setDiagonalRule(tabletop::DiagonalRule::alternating);
  EXPECT_FALSE(panel.grid()->snap());
  EXPECT_EQ(panel.grid()->type(), tabletop::GridType::none);
  EXPECT_EQ(panel.grid()->diagonalRule(), tabletop::DiagonalRule::alternating);
}

TEST(GridPanelModel, ResetGoesBackToTheFirstShownGridKeepingVisibility) {
  SceneStore store(gridScene());
  auto initial = std::make_shared<GridPanelModel::InitialGrids>();
  GridPanelModel panel(store, initial);
  EXPECT_FALSE(panel.canReset());
  store.update(
      [](const tabletop::SceneModel& s) { return s.copyWith({.grid = s.grid().copyWith({.visible = false})}); });
  EXPECT_FALSE(panel.canReset()) << "hiding the grid alone never enables the reset";
  panel.setCellSize("80");
  EXPECT_TRUE(panel.canReset());
  // The comparison is by value, not by history, so typing the first size again turns the reset
  // off.
  panel.setCellSize("70");
  EXPECT_FALSE(panel.canReset());
  panel.setCellSize("90");
  panel.reset();
  EXPECT_EQ(panel.grid()->cellSize(), 70);
  EXPECT_FALSE(panel.grid()->visible());

  // The host's map outlives the panel: a new panel keeps the first grid.
  GridPanelModel again(store, initial);
  // Both models share the store and the map, so an edit through one is seen by the other, which
  // compares 50 with the recorded 70.
  panel.setCellSize("50");
  EXPECT_TRUE(again.canReset());

  // A store built without a scene: the setters refuse even a valid number, and a nudge returns
  // before it touches an origin.
  SceneStore empty;
  GridPanelModel none(empty);
  EXPECT_EQ(none.grid(), std::nullopt);
  EXPECT_FALSE(none.setCellSize("50"));
  none.nudge(1, 1);
  EXPECT_FALSE(none.canReset());
}

TEST(GridPanelModel, NumbersAndHintsReadAsShown) {
  EXPECT_EQ(GridPanelModel::shownNumber(72.5), "72.5");
  EXPECT_EQ(GridPanelModel::shownNumber(70), "70");
  EXPECT_EQ(GridPanelModel::shownNumber(1.23456), "1.23");
  EXPECT_EQ(GridPanelModel::shownNumber(-0.001), "0");
  EXPECT_EQ(GridPanelModel::alignHint(1), "Drag a box from corner to corner of one cell of the map's grid.");
  EXPECT_EQ(GridPanelModel::alignHint(3), QString::fromUtf8("Drag a box over a block of 3×3 cells of the map's grid."));
}

}  // namespace
}  // namespace app
