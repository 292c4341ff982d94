#include "vtt_app/tabletop/vision/vision_panel.h"

#include <gtest/gtest.h>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/tools/tool_panel_testing.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"

namespace app {
namespace {

using tabletop::SceneLight;
using tabletop::SceneVision;
using tabletop::VisionMode;
using testing_panels::PanelTable;
using testing_panels::panelScene;
using testing_panels::segmentNamed;

tabletop::SceneModel visionScene(VisionMode mode, bool exploration) {
  return panelScene({.fog = tabletop::FogModel(false),
                     .vision = SceneVision({.mode = mode, .light = SceneLight::dim, .exploration = exploration})});
}

TEST(VisionPanelTest, ManualVisionDisablesAllButTheFogSwitchAndNoSceneDisablesThatToo) {
  PanelTable table(visionScene(VisionMode::manual, true));
  VisionPanel* panel = table.host(new VisionPanel(table.game));
  EXPECT_FALSE(panel->partyVisionRow().isEnabled());
  EXPECT_FALSE(panel->lightControl().isEnabledControl());
  EXPECT_EQ(panel->lightControl().selected().toInt(), static_cast<int>(SceneLight::dim));
  EXPECT_FALSE(panel->explorationRow().isEnabled());
  EXPECT_TRUE(panel->forgetButton().isVisibleTo(panel)) << "exploration is on, in either mode";
  ASSERT_TRUE(panel->fogRow().isEnabled());
  panel->fogRow().press();
  EXPECT_TRUE(table.scene().fog().enabled());
  EXPECT_TRUE(panel->fogRow().value());

  PanelTable empty(std::nullopt);
  VisionPanel* none = empty.host(new VisionPanel(empty.game));
  EXPECT_FALSE(none->partyVisionRow().value());
  EXPECT_EQ(none->lightControl().selected().toInt(), static_cast<int>(SceneLight::bright));
  EXPECT_FALSE(none->explorationRow().value());
  EXPECT_FALSE(none->forgetButton().isVisibleTo(none));
  EXPECT_FALSE(none->fogRow().isEnabled());
  EXPECT_FALSE(none->fogRow().value());
  testing_support::saveSnapshot(*none, QStringLiteral("vision-panel-no-scene"));
}

TEST(VisionPanelTest, EachChangeGoesToTheGameAsTheShownSettingsWithOneFieldChanged) {
  PanelTable table(visionScene(VisionMode::dynamic, false));
  std::vector<SceneVision> sent;
  table.game.onSetVision = [&](const SceneVision& vision) { sent.push_back(vision); };
  VisionPanel* panel = table.host(new VisionPanel(table.game));
  testing_support::saveSnapshot(*panel, QStringLiteral("vision-panel-dynamic"));
  panel->partyVisionRow().press();
  segmentNamed(panel->lightControl(), QStringLiteral("Dark"))->press();
  panel->explorationRow().press();
  ASSERT_EQ(sent.size(), 3u);
  const SceneVision shown = table.scene().vision();
  EXPECT_EQ(sent[0], shown.copyWith({.partyVision = true}));
  EXPECT_EQ(sent[1], shown.copyWith({.light = SceneLight::dark}));
  EXPECT_EQ(sent[2], shown.copyWith({.exploration = true}));
  EXPECT_FALSE(panel->forgetButton().isVisibleTo(panel)) << "exploration is still off on the scene";
}

TEST(VisionPanelTest, ForgettingExploredAreasAsksAndDecliningChangesNothing) {
  PanelTable table(visionScene(VisionMode::dynamic, true));
  int resets = 0;
  table.game.onResetExplored = [&] { ++resets; };
  VisionPanel* panel = table.host(new VisionPanel(table.game));
  ASSERT_TRUE(panel->forgetButton().isVisibleTo(panel));
  EXPECT_EQ(panel->forgetButton().objectName(), QStringLiteral("reset-explored"));
  panel->forgetButton().press();
  BrindleDialog* dialog = table.openDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Forget explored areas?"));
  ASSERT_TRUE(table.answer(QStringLiteral("Cancel")));
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(table.storeChanges, 0);
  panel->forgetButton().press();
  ASSERT_TRUE(table.answer(QStringLiteral("Forget")));
  EXPECT_EQ(resets, 1);

  table.store->update([](const auto& s) {
    return s.copyWith({.vision = s.vision().copyWith({.exploration = false})});
  });
  EXPECT_FALSE(panel->forgetButton().isVisibleTo(panel));
}

}  // namespace
}  // namespace app
