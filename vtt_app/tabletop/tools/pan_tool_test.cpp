#include "vtt_app/tabletop/tools/pan_tool.h"

#include <gtest/gtest.h>

#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {
namespace {

TablePointerEvent panPointer(double x, double y, Qt::MouseButtons buttons, QPointF delta = {}) {
  return {.pointer = 1, .position = QPointF(x, y), .delta = delta, .button = Qt::NoButton, .buttons = buttons};
}

TEST(PanToolTest, APrimaryDragMovesTheMapWithThePointerUnderTheGrabbingHand) {
  TabletopGame game;
  game.resize({800, 600});
  ToolController& tools = game.tools();
  tools.activate("pan");
  ToolContext& context = game.toolContext();
  EXPECT_EQ(context.cursor.value(), Qt::OpenHandCursor);
  TabletopCamera& camera = game.tabletopCamera();
  const tabletop::WorldPoint start = camera.state().position();
  const double zoom = camera.state().zoom();

  tools.pointerDown(panPointer(400, 300, Qt::LeftButton));
  EXPECT_EQ(context.cursor.value(), Qt::ClosedHandCursor);
  tools.pointerMove(panPointer(420, 290, Qt::LeftButton, {20, -10}));
  EXPECT_NEAR(camera.state().position().x(), start.x() - 20 / zoom, 1e-9);
  EXPECT_NEAR(camera.state().position().y(), start.y() + 10 / zoom, 1e-9);
  tools.pointerUp(panPointer(420, 290, Qt::NoButton));
  EXPECT_EQ(context.cursor.value(), Qt::OpenHandCursor);

  // Another button drags nothing.
  const tabletop::WorldPoint after = camera.state().position();
  tools.pointerDown(panPointer(400, 300, Qt::RightButton));
  tools.pointerMove(panPointer(450, 300, Qt::RightButton, {50, 0}));
  EXPECT_EQ(camera.state().position(), after);
  tools.pointerUp(panPointer(450, 300, Qt::NoButton));

  // Switching tools mid-drag ends it.
  tools.pointerDown(panPointer(400, 300, Qt::LeftButton));
  auto& pan = static_cast<PanTool&>(tools.active());
  EXPECT_TRUE(pan.dragging());
  tools.activate("select");
  EXPECT_FALSE(pan.dragging());
}

TEST(PanToolTest, ItsTooltipNamesItsKeyAndItsHintSaysSpacePansWithAnyTool) {
  TabletopGame game;
  const TabletopTool& pan = *game.tools().tool("pan");
  EXPECT_EQ(pan.tooltip(), QStringLiteral("Pan (H)"));
  EXPECT_EQ(pan.icon(), icons::panTool);
  EXPECT_FALSE(pan.gmTool());
  EXPECT_TRUE(pan.onToolBar());
  EXPECT_EQ(pan.statusHint(), (StatusHint{QStringLiteral("Drag to move the map · scroll to zoom"),
                                          {{QStringLiteral("Space"), QStringLiteral("pans with any tool")}}}));
}

}  // namespace
}  // namespace app
