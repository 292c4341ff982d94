#include "vtt_app/tabletop/tabletop_screen/layers_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/table_layers.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

// The GM's layers button and the working pill in a shown window, with one player to see as.
struct LayersPanelFixture {
  LayersPanelFixture() : kit({900, 760}, ReduceMotion::on) {
    auto page = std::make_unique<QWidget>();
    button = new LayersButton(game, {{"p1", QStringLiteral("Ada")}}, page.get());
    button->move(560, 16);
    pill = new WorkingPill(*game.layers(), page.get());
    pill->move(560, 60);
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page), RouteSettings{QStringLiteral("layers"), {}}));
    QTest::qWait(20);
  }

  TableLayers& layers() { return *game.layers(); }
  LayersPanel* open() {
    button->popover().open();
    QTest::qWait(50);
    return button->popover().surface()->findChild<LayersPanel*>(QStringLiteral("layers-panel"));
  }

  TabletopGame game;
  KitTestWindow kit;
  LayersButton* button = nullptr;
  WorkingPill* pill = nullptr;
};

TEST(LayersButtonTest, TheDotShowsWhileLayersAreOffOrTheGmSeesAsAPlayer) {
  LayersPanelFixture fixture;
  EXPECT_EQ(fixture.button->button().toolTip(), QStringLiteral("Layers (Alt+1–9)"));
  EXPECT_FALSE(fixture.button->dotShown());
  EXPECT_TRUE(fixture.button->button().accessibleDescription().isEmpty());
  fixture.layers().setShown(LayerRow::grid, false);
  EXPECT_TRUE(fixture.button->dotShown());
  EXPECT_EQ(fixture.button->button().accessibleDescription(), QStringLiteral("Some layers are off"));
  fixture.layers().showAll();
  fixture.layers().setShown(LayerRow::walls, true);
  EXPECT_FALSE(fixture.button->dotShown());
  fixture.game.vision().viewingAs.set("p1");
  EXPECT_TRUE(fixture.button->dotShown());
}

TEST(LayersPanelTest, RowsSeeAsAndShowAllEditTheLayerView) {
  LayersPanelFixture fixture;
  LayersPanel* panel = fixture.open();
  ASSERT_TRUE(panel);
  for (const char* row : {"map", "grid", "fog"}) {
    EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("layer-lock-") + QLatin1String(row))) << row;
    EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("layer-name-") + QLatin1String(row))) << row;
  }
  auto* eye = panel->findChild<BrindleIconButton*>(QStringLiteral("layer-eye-walls"));
  EXPECT_EQ(eye->toolTip(), QStringLiteral("Show with every tool"));
  QTest::mouseClick(eye, Qt::LeftButton);
  EXPECT_TRUE(fixture.layers().shows(LayerRow::walls));
  EXPECT_EQ(eye->toolTip(), QStringLiteral("Show only with its tool"));
  QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("layer-lock-tokens")), Qt::LeftButton);
  EXPECT_TRUE(fixture.layers().locked(LayerRow::tokens));
  EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("layer-row-tokens"))->accessibleName(),
            QStringLiteral("Tokens, shown, locked, layer 1"));

  // Alt+3 with the panel focused hides drawings, as on the table.
  panel->setFocus();
  QTest::keyClick(panel, Qt::Key_3, Qt::AltModifier);
  EXPECT_FALSE(fixture.layers().shows(LayerRow::drawings));

  fixture.layers().setFog(FogShow::off);
  fixture.game.vision().viewingAs.set("p1");
  auto* fog = panel->findChild<BrindleSelect*>(QStringLiteral("layers-fog-view"));
  EXPECT_EQ(fog->shownText(), QStringLiteral("As players see"));
  EXPECT_EQ(fog->toolTip(), QStringLiteral("Seeing as Ada"));
  EXPECT_FALSE(fog->isEnabledPress());
  testing_support::saveSnapshot(fixture.kit.window(), QStringLiteral("layers-panel-open"));
  QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("layers-show-all")), Qt::LeftButton);
  EXPECT_EQ(fixture.game.vision().viewingAs.value(), std::nullopt);
  EXPECT_FALSE(fixture.layers().changed());
  EXPECT_EQ(fog->shownText(), QStringLiteral("Dimmed"));
}

TEST(WorkingPillTest, NamesTheWorkingLayerAndClickingTheLabelAgainOrThePillLeavesIt) {
  LayersPanelFixture fixture;
  EXPECT_TRUE(fixture.pill->isHidden());
  LayersPanel* panel = fixture.open();
  auto* name = panel->findChild<QWidget*>(QStringLiteral("layer-name-props"));
  QTest::mouseClick(name, Qt::LeftButton);
  EXPECT_EQ(fixture.layers().focus(), LayerRow::props);
  EXPECT_TRUE(fixture.pill->isVisible());
  EXPECT_EQ(fixture.pill->text(), QStringLiteral("Working on Props · Esc"));
  EXPECT_EQ(fixture.pill->toolTip(), QStringLiteral("Stop working on Props"));
  EXPECT_EQ(name->toolTip(), QStringLiteral("Stop working on Props"));
  fixture.button->popover().close();
  QTest::qWait(300);
  testing_support::saveSnapshot(fixture.kit.window(), QStringLiteral("working-pill"));
  QTest::mouseClick(fixture.pill, Qt::LeftButton);
  EXPECT_EQ(fixture.layers().focus(), std::nullopt);
  EXPECT_TRUE(fixture.pill->isHidden());
  fixture.layers().setFocus(LayerRow::tokens);
  fixture.open();
  QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("layer-name-tokens")), Qt::LeftButton);
  EXPECT_EQ(fixture.layers().focus(), std::nullopt);
}

}  // namespace
}  // namespace app
