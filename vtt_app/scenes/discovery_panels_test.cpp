/*
 * Checks the discovery and grid cards, and the rule behind them, on a test table whose scene can
 * be read back after each press. HookedTable notes what the game is asked to send and also applies
 * it to the store, so a press runs the full circle: tile, chooseDiscovery, hook, store, refresh.
 * The circle closes within the press, which is why the checks follow without a wait. Tests with no
 * scene cover the empty state of both cards.
 */
#include "vtt_app/scenes/discovery_panels.h"

#include <gtest/gtest.h>

#include "tabletop_core/fog_edit.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/tools/tool_panel_testing.h"
#include "vtt_app/tabletop/vision/vision_panel.h"
#include "vtt_app/ui/brindle_row.h"

namespace app {
namespace {

using tabletop::SceneVision;
using tabletop::VisionMode;
using testing_panels::panelScene;
using testing_panels::PanelTable;

tabletop::SceneModel discoveryScene(VisionMode mode, bool fog) {
  return panelScene({.fog = tabletop::FogModel(fog), .vision = SceneVision({.mode = mode})});
}

// Records what reaches the game's hooks, as "vision <mode>" or the fog edit, and applies it as the live
// table's handlers would.
struct HookedTable : PanelTable {
  explicit HookedTable(tabletop::SceneModel scene) : PanelTable(std::move(scene)) {
    // Applying the change matters as much as noting it: the panel follows the store, so without
    // the update no tile would change after a press.
    game.onSetVision = [this](const SceneVision& vision) {
      sent.push_back(vision.mode() == VisionMode::dynamic ? "vision dynamic" : "vision manual");
      store->update([&vision](const tabletop::SceneModel& s) { return s.copyWith({.vision = vision}); });
    };
    game.onCommitFog = [this](const tabletop::FogEdit& edit) {
      sent.push_back(edit.toString());
      store->update([&edit](const tabletop::SceneModel& s) { return s.copyWith({.fog = edit.applyTo(s.fog())}); });
    };
  }
  // In order of arrival, so a test can also see that vision is sent before fog.
  std::vector<std::string> sent;
};

TEST(ChooseDiscovery, SendsOnlyWhatTheSceneDoesNotMatchYet) {
  struct Case {
    const char* name;
    VisionMode mode;
    bool fog;
    PrepDiscovery choice;
    std::vector<std::string> sent;
    PrepDiscovery after;
  };
  // The first three cases each need a change; the last three choose what the scene already is and
  // must send nothing.
  const std::vector<Case> cases = {
      {"vision keeps the fog on",
       VisionMode::manual,
       true,
       PrepDiscovery::vision,
       {"vision dynamic"},
       PrepDiscovery::vision},
      {"fog over vision",
       VisionMode::dynamic,
       false,
       PrepDiscovery::fog,
       {"vision manual", "FogEnable(true)"},
       PrepDiscovery::fog},
      {"everything turns both off",
       VisionMode::dynamic,
       true,
       PrepDiscovery::everything,
       {"vision manual", "FogEnable(false)"},
       PrepDiscovery::everything},
      {"vision again", VisionMode::dynamic, false, PrepDiscovery::vision, {}, PrepDiscovery::vision},
      {"fog again", VisionMode::manual, true, PrepDiscovery::fog, {}, PrepDiscovery::fog},
      {"everything again", VisionMode::manual, false, PrepDiscovery::everything, {}, PrepDiscovery::everything},
  };
  for (const Case& c : cases) {
    // A new table for each case, so the list of sent changes starts empty.
    HookedTable table(discoveryScene(c.mode, c.fog));
    chooseDiscovery(table.game, c.choice);
    EXPECT_EQ(table.sent, c.sent) << c.name;
    EXPECT_EQ(discoveryOf(table.scene()), c.after) << c.name;
    // Choosing vision must leave the fog as the case set it, on or off; the mode alone wouldn't
    // show that.
    if (c.choice == PrepDiscovery::vision) EXPECT_EQ(table.scene().fog().enabled(), c.fog) << c.name;
  }
  PanelTable empty(std::nullopt);
  chooseDiscovery(empty.game, PrepDiscovery::fog);
  // chooseDiscovery returns before it reaches a hook when there is no scene, so the store sees no
  // change.
  EXPECT_EQ(empty.storeChanges, 0);
}

TEST(DiscoveryPanelTest, FollowsTheSceneAndShowsWhatBelongsUnderTheChoice) {
  HookedTable table(discoveryScene(VisionMode::manual, false));
  std::vector<PrepDiscovery> chosen;
  // Notes the choice and also carries it out, so the test can tell a tap that ran the action from
  // one that changed the scene.
  DiscoveryPanel* panel = table.host(new DiscoveryPanel(table.game, [&](PrepDiscovery discovery) {
    chosen.push_back(discovery);
    chooseDiscovery(table.game, discovery);
  }));
  DiscoveryChoices& choices = panel->choices();
  // Manual vision without fog reads as everything, whatever the guide has recorded.
  EXPECT_TRUE(choices.tile(PrepDiscovery::everything).selected());
  EXPECT_FALSE(choices.tile(PrepDiscovery::vision).selected());
  EXPECT_EQ(panel->findChild<VisionPanel*>(), nullptr);
  EXPECT_EQ(choices.tile(PrepDiscovery::fog).objectName(), QStringLiteral("discovery-fog"));

  choices.tile(PrepDiscovery::fog).press();
  EXPECT_TRUE(table.scene().fog().enabled());
  EXPECT_TRUE(choices.tile(PrepDiscovery::fog).selected());
  auto* hint = panel->findChild<QLabel*>(QStringLiteral("discovery-fog-hint"));
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->text(), QStringLiteral("Draw and reveal fog with the Fog tool (F)."));

  choices.tile(PrepDiscovery::vision).press();
  EXPECT_TRUE(choices.tile(PrepDiscovery::vision).selected());
  EXPECT_FALSE(choices.tile(PrepDiscovery::fog).selected());
  EXPECT_TRUE(choices.tile(PrepDiscovery::vision).semantics()->selected.value_or(false));
  VisionPanel* vision = panel->findChild<VisionPanel*>();
  ASSERT_NE(vision, nullptr);
  // The fog was switched on by the tile pressed before, and the vision panel's own row must still
  // show it on.
  EXPECT_TRUE(vision->fogRow().value()) << "choosing vision left the fog on";
  // The hint is deleted during the refresh itself, so it can't be found any more, even though the
  // event loop hasn't run since.
  EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("discovery-fog-hint")), nullptr);

  // A token move changes the store but keeps the vision panel.
  table.store->update(
      [](const tabletop::SceneModel& s) { return s.copyWith({.grid = s.grid().copyWith({.visible = false})}); });
  // The grid change above stands for any store change that leaves the way of discovery alone. The
  // pointer must be the same, as a rebuilt panel would lose whatever state the old one held.
  EXPECT_EQ(panel->findChild<VisionPanel*>(), vision);

  // The current choice still runs the action, and changes nothing on the table.
  table.sent.clear();
  choices.tile(PrepDiscovery::vision).press();
  EXPECT_EQ(chosen.back(), PrepDiscovery::vision);
  EXPECT_TRUE(table.sent.empty());
  // Gives the layout a turn of the event loop, so the positions read below are the final ones.
  QTest::qWait(5);
  EXPECT_TRUE(vision->isVisible());
  // Strictly greater, because the card keeps its bottom margin under the vision panel.
  EXPECT_GT(panel->height(), vision->y() + vision->height()) << "the card grew to hold the vision panel";
  testing_support::saveSnapshot(*panel, QStringLiteral("discovery-panel-vision"));
}

TEST(DiscoveryPanelTest, WithoutASceneNothingIsSelectedAndTheGridSwitchIsOff) {
  PanelTable empty(std::nullopt);
  // A null action is accepted; the tiles check for it when tapped.
  DiscoveryPanel* panel = empty.host(new DiscoveryPanel(empty.game, nullptr));
  for (const DiscoveryChoice& choice : discoveryChoices()) EXPECT_FALSE(panel->choices().tile(choice.value).selected());
  EXPECT_EQ(panel->findChild<VisionPanel*>(), nullptr);
  EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("discovery-fog-hint")), nullptr);
  GridForPlayersPanel* grid = empty.host(new GridForPlayersPanel(empty.game));
  EXPECT_FALSE(grid->gridSwitch().value());
  // Switched off is also what a hidden grid looks like, so the row must be disabled as well to
  // show that there is nothing to set.
  EXPECT_FALSE(grid->gridSwitch().isEnabled());
  testing_support::saveSnapshot(*panel, QStringLiteral("discovery-panel-no-scene"));
  testing_support::saveSnapshot(*grid, QStringLiteral("grid-for-players-no-scene"));
}

TEST(GridForPlayersPanelTest, TheSwitchSetsTheGridsVisibleFlagInTheStore) {
  PanelTable table;
  GridForPlayersPanel* panel = table.host(new GridForPlayersPanel(table.game));
  BrindleToggleRow& row = panel->gridSwitch();
  EXPECT_EQ(row.objectName(), QStringLiteral("grid-for-players"));
  EXPECT_TRUE(row.value());
  EXPECT_EQ(row.focusPolicy(), Qt::NoFocus);
  row.press();
  EXPECT_FALSE(table.scene().grid().visible());
  EXPECT_FALSE(row.value());
  // Checked again after the press, because the refresh it causes sets the row's value, enabled
  // state and handler anew.
  EXPECT_EQ(row.focusPolicy(), Qt::NoFocus);
  row.press();
  EXPECT_TRUE(table.scene().grid().visible());
  // Two presses, two changes: the refresh that follows each one sets the row's value without
  // writing to the store again.
  EXPECT_EQ(table.storeChanges, 2);
}

}  // namespace
}  // namespace app
