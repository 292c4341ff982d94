// The GM's fog tool as the table's input reaches it.
#include "vtt_app/tabletop/tools/fog_tool.h"

#include <gtest/gtest.h>

#include "tabletop_core/fog_edit.h"
#include "vtt_app/tabletop/tools/tool_table_testing.h"

namespace app {
namespace {

using tabletop::FogOperation;
using tabletop::WorldPoint;
using tabletop::WorldRect;
using testing_tools::ToolTable;

// `before` is a default member initializer, so it is set once the ToolTable base is built and
// ahead of the constructor body and the first gesture. added() is whatever lies past that index,
// which holds only while gestures append regions and remove none.
struct FogTable : ToolTable {
  explicit FogTable(FogBrush brush) {
    game->tools().activate("fog");
    fog().brush.set(brush);
  }
  FogTool& fog() { return *game->fogTool(); }
  const tabletop::FogRegionList& regions() const { return scene().fog().regions(); }
  std::size_t before = regions().size();
  std::vector<tabletop::FogRegion> added() const {
    return {regions().begin() + static_cast<std::ptrdiff_t>(before), regions().end()};
  }
};

// With cells of 70, the snapped click at (100, 120) falls in the cell from 70 to 140 on both axes.
// With Alt, a square one cell wide is centred on the pointer instead: 100 - 35 = 65 on the left
// and 120 - 35 = 85 on top.
TEST(FogToolTest, ARectangleClickRevealsTheCellOnASnappingGridElseASquareAroundThePointer) {
  FogTable t(FogBrush::rectangle);
  t.dragOut({100, 120}, {100, 120});
  t.dragOut({100, 120}, {100, 120}, Qt::AltModifier);
  // The copy stays in a local because `free` points into one of its regions; added() builds a new
  // vector on each call.
  const std::vector<tabletop::FogRegion> added = t.added();
  ASSERT_EQ(added.size(), 2U);
  EXPECT_EQ(added[0].operation(), FogOperation::reveal);
  EXPECT_EQ(added[0].shape(), tabletop::FogShape(tabletop::FogRect(WorldRect::fromLTRB(70, 70, 140, 140))));
  const auto* free = added[1].shape().as<tabletop::FogRect>();
  ASSERT_NE(free, nullptr);
  EXPECT_NEAR(free->rect().left(), 65, 1e-6);
  EXPECT_NEAR(free->rect().top(), 85, 1e-6);
  EXPECT_NEAR(free->rect().width(), 70, 1e-6);
}

// The radius goes to the nearest whole cell but not below one: 2.4 cells give 2 × 70 = 140, and
// 0.4 gives 70 rather than 0. The click at (143, 138) shows the centre snapping too, to the grid
// corner at (140, 140).
TEST(FogToolTest, CirclesSnapToWholeCellsAndAClickGivesOneCellsRadius) {
  FogTable t(FogBrush::circle);
  t.dragOut({140, 140}, {140 + 2.4 * 70, 140});
  t.dragOut({140, 140}, {140 + 0.4 * 70, 140});
  t.dragOut({143, 138}, {143, 138});
  ASSERT_EQ(t.added().size(), 3U);
  EXPECT_EQ(t.added()[0].shape(), tabletop::FogShape(tabletop::FogCircle({140, 140}, 140)));
  EXPECT_EQ(t.added()[1].shape(), tabletop::FogShape(tabletop::FogCircle({140, 140}, 70)));
  EXPECT_EQ(t.added()[2].shape(), tabletop::FogShape(tabletop::FogCircle({140, 140}, 70)));
}

TEST(FogToolTest, AThinUnsnappedBoxIsRefusedAndASnappedOneCoversItsRow) {
  FogTable t(FogBrush::rectangle);
  // One screen pixel in world units, so the box is 100 by 2 pixels at whatever zoom the table
  // opens with. Without Alt the same thin box grows to the full row from 70 to 140.
  const double px = 1 / t.zoom();
  t.dragOut({100, 100}, {100 + 100 * px, 100 + 2 * px}, Qt::AltModifier);
  EXPECT_EQ(t.refusal(), "Drag a wider box, or click for a square");
  EXPECT_TRUE(t.added().empty());
  t.dragOut({100, 100}, {100 + 100 * px, 100 + 2 * px});
  const std::vector<tabletop::FogRegion> added = t.added();
  ASSERT_EQ(added.size(), 1U);
  const WorldRect& row = added[0].shape().as<tabletop::FogRect>()->rect();
  EXPECT_EQ(row.top(), 70);
  EXPECT_EQ(row.height(), 70);
}

TEST(FogToolTest, XSwapsRevealAndHideShiftXDoesNothingAndEscDropsTheGesture) {
  FogTable t(FogBrush::rectangle);
  EXPECT_TRUE(t.down(Qt::Key_X));
  EXPECT_EQ(t.fog().operation.value(), FogOperation::hide);
  t.down(Qt::Key_X, Qt::ShiftModifier);
  EXPECT_EQ(t.fog().operation.value(), FogOperation::hide);
  t.press({0, 0});
  t.drag({300, 300});
  EXPECT_TRUE(t.down(Qt::Key_Escape));
  // The pointer is still down after Esc, so this release has to find no gesture and commit
  // nothing.
  t.release({300, 300});
  EXPECT_TRUE(t.added().empty());
  // Read ahead of the drag, since the commit uses this id up. With no `idSource` set, the new
  // region must carry it.
  const std::string next = t.scene().fog().nextId();
  t.dragOut({0, 0}, {300, 300});
  ASSERT_EQ(t.added().size(), 1U);
  EXPECT_EQ(t.added()[0].operation(), FogOperation::hide);
  EXPECT_EQ(t.added()[0].id(), next);
}

// The press and 510 drags give 511 points, and the release repeats the last position without
// adding one. The first region takes 500, and the second starts again from the 500th so the sweep
// has no gap: 1 shared point + 11 left = 12.
TEST(FogToolTest, ALongBrushStrokeCommitsOneRegionPerFiveHundredPoints) {
  FogTable t(FogBrush::brush);
  t.fog().size.set(0.01);  // a thin brush: the screen step decides
  // The counter lives in the lambda, so the ids also show that each region asks for its own: the
  // second one gets "uuid-1".
  t.fog().idSource = [n = 0]() mutable { return "uuid-" + std::to_string(n++); };
  // Five screen pixels in world units, which keeps the number of points the same at any zoom.
  const double step = 5 / t.zoom();
  t.press({0, 0});
  for (int i = 1; i <= 510; ++i) t.drag({i * step, 0});
  t.release({510 * step, 0});
  const std::vector<tabletop::FogRegion> added = t.added();
  ASSERT_EQ(added.size(), 2U);
  const auto* first = added[0].shape().as<tabletop::FogStroke>();
  const auto* second = added[1].shape().as<tabletop::FogStroke>();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->points().size(), FogTool::maxStrokePoints);
  EXPECT_EQ(second->points().front(), first->points().back());
  EXPECT_EQ(second->points().size(), 12U);
  EXPECT_EQ(added[1].id(), "uuid-1");
}

TEST(FogToolTest, ThePreviewIsGoldForRevealAndBlueForHide) {
  FogTable t(FogBrush::rectangle);
  const auto edgeColour = [&t] {
    // World units straight onto the image: the box's left edge runs down x = 10.
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Without a preview the image stays transparent and the colour check fails instead of
    // crashing. The cast is needed because preview() hands out a const pointer while render() is
    // not const.
    if (t.fog().preview() != nullptr) const_cast<FogShapePreview*>(t.fog().preview())->render(painter);
    painter.end();
    return image.pixel(10, 30);
  };
  // Alt keeps the corner at (10, 10). A snapped box would have its edge on a grid line, away from
  // the sampled pixel.
  t.press({10, 10}, Qt::AltModifier);
  t.drag({50, 50}, Qt::AltModifier);
  EXPECT_EQ(edgeColour(), FogTool::revealColor);
  // A preview gets its operation when it is constructed and has no setter for it, so the gold
  // gesture is ended here and a new press makes the blue one.
  t.down(Qt::Key_Escape);
  t.release({50, 50}, Qt::AltModifier);
  t.down(Qt::Key_X);
  t.press({10, 10}, Qt::AltModifier);
  t.drag({50, 50}, Qt::AltModifier);
  EXPECT_EQ(edgeColour(), FogTool::hideColor);
}

TEST(FogToolTest, TheHintNamesTheOperationAndTheClick) {
  FogTable t(FogBrush::rectangle);
  EXPECT_EQ(t.fog().statusHint().toString(),
            "Drag to reveal a rectangle · click for one cell [X: reveal/hide, Alt: no snap]");
  t.fog().brush.set(FogBrush::circle);
  t.fog().operation.set(FogOperation::hide);
  EXPECT_EQ(t.fog().statusHint().text, "Drag from the centre to hide a circle · click for a 5 ft radius");
}

TEST(FogToolTest, OnlyTheGmHasTheFogAndAlignTools) {
  ToolTable player(false);
  EXPECT_EQ(player.game->fogTool(), nullptr);
  std::vector<std::string> ids;
  ToolTable gm;
  for (const auto& tool : gm.game->tools().tools()) ids.push_back(tool->id());
  // The comparison covers order as well as content, so adding or moving a tool means changing this
  // list.
  EXPECT_EQ(ids,
            (std::vector<std::string>{"select", "pan", "measure", "draw", "erase", "fog", "wall", "light", "spawn", "align"}));
}

}  // namespace
}  // namespace app
