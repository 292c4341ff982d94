// The GM's grid align tool as the table's input reaches it.
#include "vtt_app/tabletop/tools/grid_align_tool.h"

#include <gtest/gtest.h>

#include "tabletop_core/grid_types.h"
#include "vtt_app/tabletop/tools/tool_table_testing.h"

namespace app {
namespace {

using tabletop::GridConfiguration;
using tabletop::WorldPoint;
using testing_tools::ToolTable;

// Only the grid type changes; the village's cell size and origin stay, so a fit has to replace
// them as well.
tabletop::SceneModel gridlessVillage() {
  const tabletop::SceneModel village = DemoScenes::village();
  return village.copyWith({.grid = village.grid().copyWith({.type = tabletop::GridType::none})});
}

// Picks the tool through its shortcut, as a GM would. The checks are EXPECT because ASSERT returns
// from the function, which a constructor does not allow.
struct AlignTable : ToolTable {
  explicit AlignTable(std::optional<tabletop::SceneModel> scene = DemoScenes::village()) : ToolTable(true, scene) {
    EXPECT_TRUE(down(Qt::Key_G));
    EXPECT_EQ(game->tools().activeId(), "align");
    EXPECT_EQ(game->activeToolId()->value(), "align") << "what the grid panel's align controls follow";
  }
  GridAlignTool& align() { return *game->gridAlignTool(); }
  const GridConfiguration& grid() const { return scene().grid(); }
};

TEST(GridAlignToolTest, ABoxOverOneSquareTurnsOnASquareGridOnAGridlessScene) {
  AlignTable t(gridlessVillage());
  // A box of 70 by 70 whose corner is reduced to an origin within one cell: 1015 - 14 × 70 = 35,
  // while 30 is already below 70.
  t.dragOut({1015, 30}, {1085, 100});
  EXPECT_EQ(t.grid().type(), tabletop::GridType::square);
  EXPECT_NEAR(t.grid().cellSize(), 70, 1e-6);
  EXPECT_NEAR(t.grid().origin().x(), 35, 1e-6);
  EXPECT_NEAR(t.grid().origin().y(), 30, 1e-6);
}

TEST(GridAlignToolTest, ABoxTooFarFromSquareForTheCountIsRefusedWithTheHint) {
  AlignTable t;
  t.align().count->set(3);
  const GridConfiguration before = t.grid();
  // Three squares per side make this 70 by 100 per cell, too far from square. The later 210 by 240
  // box gives 70 by 80, which is accepted at the mean of 75.
  t.dragOut({0, 0}, {210, 300});
  EXPECT_EQ(t.refusal(), "Drag a box over 3 × 3 squares printed on the map");
  EXPECT_EQ(t.grid(), before);
  t.dragOut({0, 0}, {210, 240});
  EXPECT_NEAR(t.grid().cellSize(), 75, 1e-6);
}

TEST(GridAlignToolTest, EscDuringTheDragLeavesTheGrid) {
  AlignTable t;
  const GridConfiguration before = t.grid();
  t.press({10, 10});
  t.drag({100, 100});
  EXPECT_TRUE(t.down(Qt::Key_Escape));
  // The release after Esc finds no preview and returns before any fit is made.
  t.release({100, 100});
  EXPECT_EQ(t.grid(), before);
  EXPECT_EQ(t.align().preview(), nullptr);
}

TEST(GridAlignToolTest, APreviewThatFitsShowsGridLinesBeyondTheBoxAndOneThatDoesNotOnlyTheBox) {
  AlignTable t;
  t.press({0, 0});
  t.drag({70, 70});
  // The pointer stays good for the second paint because a further drag only moves the end of the
  // same preview; a new press would replace it.
  auto* preview = const_cast<GridAlignPreview*>(t.align().preview());
  ToolTable::paint(*preview);
  // The box grown by a cell each way: lines at -70, 0, 70 and 140 on both axes.
  EXPECT_EQ(preview->linesDrawn(), 8);
  t.drag({70, 200});
  ToolTable::paint(*preview);
  EXPECT_EQ(preview->linesDrawn(), 0);
}

TEST(GridAlignToolTest, TheHintFollowsTheCount) {
  AlignTable t;
  EXPECT_EQ(t.align().statusHint().text, "Drag a box over one square printed on the map");
  // Copied before the change, since only a growing revision tells listeners to read the hint
  // again.
  int revisions = t.align().hintRevision.value();
  t.align().count->set(4);
  EXPECT_GT(t.align().hintRevision.value(), revisions);
  EXPECT_EQ(t.align().statusHint().text, "Drag a box over 4 × 4 squares printed on the map");
}

}  // namespace
}  // namespace app
