#include "vtt_app/tabletop/drawing/drawing_strip.h"

#include <gtest/gtest.h>

#include <QTest>

#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/drawing/drawing_style_controls.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/draw_tool.h"
#include "vtt_app/tabletop/tools/drawer_strip.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"

namespace app {
namespace {

std::unique_ptr<TabletopGame> drawStripGame(bool gm) {
  return std::make_unique<TabletopGame>(TabletopGameOptions{
      .gm = gm, .scene = std::make_shared<SceneStore>(DemoScenes::village()), .userId = gm ? "gm" : "p1"});
}

TEST(DrawingStripTest, APlayerGetsKindAndColourAndTheGmAlsoWhoSeesIt) {
  auto player = drawStripGame(false);
  std::vector<QWidget*> playerViews = drawingStrip(*player);
  EXPECT_EQ(playerViews.size(), 2u);
  for (QWidget* view : playerViews) delete view;

  auto gm = drawStripGame(true);
  QWidget host;
  std::vector<QWidget*> views = drawingStrip(*gm);
  ASSERT_EQ(views.size(), 3u);
  for (QWidget* view : views) view->setParent(&host);
  EXPECT_EQ(views[0]->objectName(), QStringLiteral("strip-draw-kind"));
  EXPECT_EQ(views[0]->toolTip(), QStringLiteral("What to draw"));
  EXPECT_EQ(views[2]->objectName(), QStringLiteral("strip-draw-visibility"));
  ASSERT_TRUE(host.findChild<DrawingColourDot*>());
  EXPECT_EQ(host.findChild<DrawingColourDot*>()->dot().objectName(), QStringLiteral("strip-draw-colour"));
}

TEST(DrawingStripTest, AChoiceWhileErasingSetsTheDrawToolAndSwitchesToIt) {
  auto game = drawStripGame(true);
  QWidget host;
  std::vector<QWidget*> views = drawingStrip(*game);
  for (QWidget* view : views) view->setParent(&host);
  game->tools().activate("erase");
  auto* colour = host.findChild<DrawingColourDot*>();
  auto* blue = colour->swatches().findChild<DrawingSwatch*>(QStringLiteral("drawing-colour-Blue"));
  ASSERT_TRUE(blue);
  blue->press();
  EXPECT_EQ(game->drawTool().color.value(), 0xFF1976D2u);
  EXPECT_EQ(game->tools().activeId(), "draw");
  QTest::qWait(1);  // the old dot goes after its pick
  ASSERT_EQ(host.findChildren<DrawingColourDot*>().size(), 1u);
  EXPECT_EQ(host.findChild<DrawingColourDot*>()->dot().toolTip(), QStringLiteral("Blue: click to change"));

  game->tools().activate("erase");
  game->drawTool().kind.set(tabletop::DrawingKind::rect);
  EXPECT_EQ(static_cast<BrindleSelect*>(views[0])->value().toInt(), tabletop::indexOf(tabletop::DrawingKind::rect));
}

TEST(DrawingStripTest, InTheDrawerStripANarrowWindowDropsControls) {
  auto game = drawStripGame(true);
  QWidget host;
  auto* strip = new DrawerStrip({.tool = &game->drawTool(), .home = game->tools().tools().front().get(),
                                 .controls = drawingStrip(*game)},
                                &host);
  for (const int width : {300, 900}) {
    host.resize(width, 60);
    strip->setGeometry(0, 0, width, DrawerStrip::stripHeight);
    host.show();
    QTest::qWait(10);
    EXPECT_EQ(strip->hidesControls(), width == 300) << width;
  }
}

}  // namespace
}  // namespace app
