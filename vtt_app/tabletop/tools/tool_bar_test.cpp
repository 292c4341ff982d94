#include "vtt_app/tabletop/tools/tool_bar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <algorithm>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/ui/brindle_button.h"

namespace app {
namespace {

// The names of the bar's views top to bottom: tool buttons, dividers and the host's views.
QStringList toolBarOrder(const ToolBar& bar) {
  std::vector<std::pair<int, QString>> placed;
  for (QWidget* child : bar.findChildren<QWidget*>()) {
    const QString name = child->objectName();
    if (!name.startsWith(QStringLiteral("tool-")) && !name.startsWith(QStringLiteral("host-"))) continue;
    if (name == QStringLiteral("tool-bar")) continue;
    placed.emplace_back(child->mapTo(&bar, QPoint(0, 0)).y(), name == QStringLiteral("tool-bar-divider") ? "|" : name);
  }
  std::sort(placed.begin(), placed.end());
  QStringList order;
  for (const auto& [y, name] : placed) order << name;
  return order;
}

QWidget* toolBarHostView(const QString& name) {
  auto* view = new QWidget;
  view->setObjectName(name);
  view->setFixedSize(40, 40);
  return view;
}

struct ToolBarFixture {
  explicit ToolBarFixture(bool gm, bool trailing)
      : game(TabletopGameOptions{
            .gm = gm, .scene = std::make_shared<SceneStore>(DemoScenes::village()), .userId = gm ? "gm" : "p1"}) {
    ToolBarOptions options{.beforeGmTools = {toolBarHostView(QStringLiteral("host-dice"))},
                           .leading = toolBarHostView(QStringLiteral("host-rail"))};
    if (trailing) options.trailing = {toolBarHostView(QStringLiteral("host-note"))};
    bar = new ToolBar(game.tools(), std::move(options), &host);
    bar->resize(ToolBar::barWidth, 900);
    host.resize(200, 900);
    host.show();
    (void)QTest::qWaitForWindowExposed(&host);
  }
  TabletopGame game;
  QWidget host;
  ToolBar* bar = nullptr;
};

TEST(ToolBarTest, APlayersBarEndsWithTheHostsViewsAndTheGmsSetsItsToolsApart) {
  ToolBarFixture player(false, false);
  EXPECT_EQ(toolBarOrder(*player.bar).join(' '),
            "host-rail tool-select tool-pan tool-measure tool-draw host-dice");
  testing_support::saveSnapshot(*player.bar, QStringLiteral("tool-bar-player"));

  ToolBarFixture gm(true, true);
  QStringList expected{"host-rail", "tool-select", "tool-pan", "tool-measure", "tool-draw", "host-dice", "|"};
  for (const auto& tool : gm.game.tools().tools())
    if (tool->gmTool()) expected << QStringLiteral("tool-") + QString::fromStdString(tool->id());
  expected << "|" << "host-note";
  EXPECT_EQ(toolBarOrder(*gm.bar), expected);
  EXPECT_EQ(gm.bar->width(), ToolBar::barWidth);
  EXPECT_EQ(gm.bar->buttonOf("pan")->toolTip(), QStringLiteral("Pan (H)"));
}

TEST(ToolBarTest, PressingTheLitActiveToolGoesBackToTheFirstAndAnUnlitOneActivatesIt) {
  ToolBarFixture gm(true, false);
  ToolController& tools = gm.game.tools();
  BrindleIconButton* wall = gm.bar->buttonOf("wall");
  ASSERT_TRUE(wall);
  QTest::mouseClick(wall, Qt::LeftButton);
  EXPECT_EQ(tools.activeId(), "wall");
  EXPECT_TRUE(wall->isSelected());
  QTest::mouseClick(wall, Qt::LeftButton);
  EXPECT_EQ(tools.activeId(), "select");
  EXPECT_FALSE(wall->isSelected());
  EXPECT_TRUE(gm.bar->buttonOf("select")->isSelected());
  QTest::mouseClick(wall, Qt::LeftButton);
  EXPECT_EQ(tools.activeId(), "wall");

  // The bar's own fill stands behind an unlit button: the scroll area's content must not claim to paint
  // it, or the window keeps whatever was there before (an old lit look).
  const QImage drawn = gm.bar->grab().toImage();
  const QPoint corner = gm.bar->buttonOf("select")->mapTo(gm.bar, QPoint(2, 2));
  EXPECT_EQ(drawn.pixelColor(corner * drawn.devicePixelRatio()).rgba(), 0xFF211D1Au);
}

}  // namespace
}  // namespace app
