#include <gtest/gtest.h>

#include <QScrollArea>
#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_realtime_service.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/presence_bar.h"
#include "vtt_app/realtime/brindle_connection_badge.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/scripted_table_testing.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/scenes/table_undo/table_undo.h"
#include "vtt_app/scenes/table_undo/undo_buttons.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/grid/grid_panel.h"
#include "vtt_app/tabletop/panels/floating_layer.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/tabletop/tools/drawer_strip.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Tall stand-in panels for the wall and light tools, whose own panels live elsewhere; each drawer's strip
// is one label.
std::shared_ptr<const ToolDrawerTable> pageTestDrawers() {
  ToolDrawerTable table = standardToolDrawers();
  for (const char* id : {"wall", "light"}) {
    table[id] = ToolDrawerEntry{.panels =
                                    [](const ToolDrawerInputs&) -> std::vector<QWidget*> {
                                      auto* tall = new QWidget;
                                      tall->setMinimumHeight(2000);
                                      return {tall};
                                    },
                                .strip = [](TabletopGame&) -> std::vector<QWidget*> { return {new QWidget}; }};
  }
  return std::make_shared<const ToolDrawerTable>(std::move(table));
}

// The GM signed in on the local service with a campaign of scenes A, B and C; tables open the way the home
// page opens them. The realtime side is scripted to send no SESSION: the players' tables here are the GM's own
// campaign seen as a player, and a real SESSION would give them the GM's role, which reopens the page.
class SceneTablePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(local.start());
    answerTableConnections(realtime);
    container = std::make_unique<platform::ProviderContainer>(tableTestOverrides(
        local.url(), {platform::override(tableSidebarStoreProvider, std::shared_ptr<SidebarStore>(sidebarStore)),
                      platform::override(toolDrawerTableProvider, pageTestDrawers())}));
    GmTableCampaign made = signInTheGmWithScenes(*container, holding);
    gmCampaign = made.campaign;
    scene = std::move(made.scenes);
    home = new QWidget;
    kit->stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
  }

  void TearDown() override {
    if (table) kit->stack().removeRoute(*Route::of(table));
    EXPECT_TRUE(waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return table.isNull();
    }));
    holding.clear();
  }

  Campaign playerCampaign() const { return playerViewOf(*gmCampaign); }

  SceneTableScreen& open(const Campaign& campaign, std::optional<SceneInfo> start) {
    Route* route = container->read(openTableProvider)(home, *container, campaign, std::move(start));
    table = static_cast<SceneTableScreen*>(route->page());
    EXPECT_TRUE(waitUntil([&] { return table->isVisible() && table->sidebar().shown().has_value(); }));
    QTest::qWait(250);  // the route's entrance settles
    return *table;
  }

  double insetLeft() { return table->game().tabletopCamera().insets().left(); }
  double insetRight() { return table->game().tabletopCamera().insets().right(); }

  testing_support::LocalService local;
  testing_support::EventDrain drain;
  testing_support::TestRealtimeService realtime{local.service()};
  std::shared_ptr<MemorySidebarStore> sidebarStore = std::make_shared<MemorySidebarStore>();
  std::unique_ptr<platform::ProviderContainer> container;
  std::vector<platform::Subscription> holding;
  std::optional<Campaign> gmCampaign;
  std::vector<SceneInfo> scene;
  std::unique_ptr<KitTestWindow> kit = std::make_unique<KitTestWindow>(QSize(1280, 720), ReduceMotion::on);
  QWidget* home = nullptr;
  QPointer<SceneTableScreen> table;
};

TEST_F(SceneTablePageTest, TheGmsTopBarPicksScenesUndoesAndMovesThePlayersHere) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  EXPECT_NE(gm.findChild<BrindleScreen*>(), nullptr);
  EXPECT_FALSE(gm.tableView().standAlone());
  auto* name = gm.findChild<BrindleTopBarTitle*>(QStringLiteral("table-campaign-name"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("Ash"));
  EXPECT_NE(gm.page().topBar()->findChild<PresenceBar*>(), nullptr);
  EXPECT_NE(gm.page().topBar()->findChild<BrindleConnectionBadge*>(QStringLiteral("table-connection")), nullptr);
  EXPECT_EQ(gm.sceneName(), nullptr);

  // The picker lists the scenes and holds the one on the table; the players are on none yet.
  BrindleSelect& picker = *gm.scenePicker();
  ASSERT_TRUE(waitUntil([&] { return picker.menu().entries().size() == 3; }));
  EXPECT_EQ(picker.value(), QVariant(scene[0].id()));
  EXPECT_EQ(picker.chosen()->icon, std::nullopt);
  EXPECT_EQ(picker.focusPolicy(), Qt::NoFocus);
  BrindleButton& move = *gm.movePlayersButton();
  EXPECT_TRUE(move.isVisible());
  EXPECT_EQ(move.toolTip(), QStringLiteral("Put the players on A"));
  EXPECT_EQ(move.focusPolicy(), Qt::NoFocus);

  // An empty history: both disabled, the tooltips name only the keys; then "Add walls" is next.
  TableUndoButtons& undo = gm.undoButtons();
  EXPECT_EQ(undo.undoButton().toolTip(), QStringLiteral("Undo (Ctrl+Z)"));
  EXPECT_EQ(undo.redoButton().toolTip(), QStringLiteral("Redo (Ctrl+Shift+Z)"));
  EXPECT_FALSE(undo.undoButton().isEnabledPress());
  EXPECT_EQ(undo.undoButton().focusPolicy(), Qt::NoFocus);
  gm.undo().history().record(scene[0].id().toStdString(),
                             UndoEntry("Add walls", UndoChanges{.fogEnabled = ChangePair<bool>(false, true)}));
  EXPECT_EQ(undo.undoButton().toolTip(), QStringLiteral("Undo Add walls (Ctrl+Z)"));
  EXPECT_TRUE(undo.undoButton().isEnabledPress());
  EXPECT_FALSE(undo.redoButton().isEnabledPress());
  testing_support::saveSnapshot(*gm.page().topBar(), QStringLiteral("table-top-bar-gm"));

  // On the players' scene the button goes, and the picker's item carries the players mark.
  move.press();
  ASSERT_TRUE(waitUntil([&] { return !move.isVisible(); }));
  EXPECT_EQ(gm.activeSceneId(), scene[0].id());
  ASSERT_NE(picker.chosen(), nullptr);
  EXPECT_EQ(picker.chosen()->icon, std::optional<char32_t>(icons::players));
  EXPECT_EQ(picker.chosen()->tooltip, QStringLiteral("The players are here"));

  // Picking another scene switches the table to it; the history of A is not B's.
  QTest::mouseClick(&picker, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return picker.menu().list() != nullptr; }));
  picker.menu().list()->pickShown(1);
  ASSERT_TRUE(waitUntil([&] { return gm.shownScene() && gm.shownScene()->id() == scene[1].id(); }));
  EXPECT_EQ(picker.value(), QVariant(scene[1].id()));
  EXPECT_TRUE(move.isVisible());
  EXPECT_EQ(move.toolTip(), QStringLiteral("Put the players on B"));
  EXPECT_EQ(undo.undoButton().toolTip(), QStringLiteral("Undo (Ctrl+Z)"));
}

TEST_F(SceneTablePageTest, APlayerSeesTheScenesNameOrNoSceneAndTheWaitingView) {
  SceneTableScreen& player = open(playerCampaign(), std::nullopt);
  EXPECT_EQ(player.scenePicker(), nullptr);
  EXPECT_EQ(player.movePlayersButton(), nullptr);
  ASSERT_NE(player.sceneName(), nullptr);
  EXPECT_EQ(player.sceneName()->text(), QStringLiteral("No scene"));
  EXPECT_TRUE(player.waiting());
  auto* waitingView = player.findChild<QWidget*>(QStringLiteral("waiting-for-the-gm"));
  ASSERT_NE(waitingView, nullptr);
  EXPECT_TRUE(waitingView->isVisible());
  EXPECT_FALSE(player.undoMade());
  EXPECT_EQ(player.undoButtons().undoButton().toolTip(), QStringLiteral("Undo (Ctrl+Z)"));
  testing_support::saveSnapshot(*player.page().topBar(), QStringLiteral("table-top-bar-player"));
  testing_support::saveSnapshot(player, QStringLiteral("table-waiting"));

  await(player.switchTo(scene[2]));
  EXPECT_EQ(player.sceneName()->text(), QStringLiteral("C"));
  EXPECT_FALSE(player.waiting());
  EXPECT_FALSE(waitingView->isVisible());
}

TEST_F(SceneTablePageTest, TheTabsByRoleAndTheOpenPanelIsTheTablesRightInset) {
  sidebarStore->bytes = QByteArray("open\nScene");
  SceneTableScreen& player = open(playerCampaign(), scene[0]);
  std::vector<QString> labels;
  for (const SidebarTab& tab : player.tabs()) labels.push_back(tab.label);
  EXPECT_EQ(labels, (std::vector<QString>{"Chat", "Party", "Library", "Journal"}));
  // The GM's "Scene" is read on a player's table: Chat shows, and the file keeps "Scene".
  EXPECT_EQ(player.shownTab(), QStringLiteral("Chat"));
  EXPECT_EQ(player.sidebarController().tab(), QStringLiteral("Scene"));
  EXPECT_EQ(insetRight(), TableSidebar::panelWidth);

  // Chat arriving while another tab shows counts up; showing Chat clears it.
  player.showTab(QStringLiteral("Party"), false);
  EXPECT_EQ(player.shownTab(), QStringLiteral("Party"));
  EXPECT_EQ(sidebarStore->bytes, QByteArray("open\nScene"));
  player.unreadChat().set(3);
  ASSERT_TRUE(player.sidebar().stripTab(QStringLiteral("Chat"))->unreadBadge()->isShown());
  player.pressTab(QStringLiteral("Chat"));
  EXPECT_EQ(player.unreadChat().value(), 0);
  EXPECT_FALSE(player.sidebar().stripTab(QStringLiteral("Chat"))->unreadBadge()->isShown());

  // Closing the panel gives its room back to the map; the panel itself is never made again.
  QWidget* chatPanel = player.sidebar().panelOf(QStringLiteral("Chat"));
  player.togglePanel();
  EXPECT_EQ(insetRight(), 0);
  EXPECT_EQ(player.shownTab(), std::nullopt);
  player.togglePanel();
  EXPECT_EQ(insetRight(), TableSidebar::panelWidth);
  EXPECT_EQ(player.sidebar().panelOf(QStringLiteral("Chat")), chatPanel);
  await(player.sidebarController().saved());
  EXPECT_EQ(sidebarStore->bytes, QByteArray("open\nChat"));

  // Toggling the dice twice leaves it docked; the floating layer over the table shows no panel of its own.
  player.toggleDice();
  EXPECT_TRUE(player.floating().floats(tabletop::FloatingKind::dice));
  player.toggleDice();
  EXPECT_FALSE(player.floating().floats(tabletop::FloatingKind::dice));
  EXPECT_TRUE(player.floatingLayer().frames().empty());
  EXPECT_TRUE(player.tableView().isAncestorOf(&player.floatingLayer()));
}

TEST_F(SceneTablePageTest, TheGmsTabsAddBookAndScene) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  std::vector<QString> labels;
  for (const SidebarTab& tab : gm.tabs()) labels.push_back(tab.label);
  EXPECT_EQ(labels, (std::vector<QString>{"Chat", "Party", "Library", "Journal", "Book", "Scene"}));
  EXPECT_NE(gm.findChild<SidebarStripTab*>(QStringLiteral("sidebar-tab-Scene")), nullptr);
}

TEST_F(SceneTablePageTest, TheAlignToolsDrawerHoldsTheGridPanelAndDoneGoesBackToSelect) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  EXPECT_FALSE(gm.drawerOpen());
  EXPECT_EQ(insetLeft(), 0);
  gm.game().tools().activate("align");
  ASSERT_NE(gm.toolDrawer(), nullptr);
  ToolDrawer& drawer = *gm.toolDrawer();
  EXPECT_EQ(drawer.objectName(), QStringLiteral("tool-drawer-align"));
  EXPECT_EQ(drawer.foldButton(), nullptr);
  EXPECT_EQ(drawer.doneButton().toolTip(), QStringLiteral("Back to Select (V)"));
  EXPECT_EQ(drawer.doneButton().focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(insetLeft(), ToolDrawer::drawerWidth);
  auto* grid = drawer.findChild<GridPanel*>();
  ASSERT_NE(grid, nullptr);
  EXPECT_NE(grid->alignControls(), nullptr);
  QTest::qWait(300);  // the slide settles
  testing_support::saveSnapshot(gm, QStringLiteral("tool-drawer-align"));

  drawer.doneButton().press();
  EXPECT_EQ(gm.game().tools().activeId(), "select");
  EXPECT_EQ(gm.toolDrawer(), nullptr);
  EXPECT_EQ(insetLeft(), 0);
}

TEST_F(SceneTablePageTest, EachToolsDrawerStartsAtTheTopAndAFoldedOneStandsAsItsStrip) {
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  TabletopGame& game = gm.game();
  game.tools().activate("wall");
  ASSERT_NE(gm.toolDrawer(), nullptr);
  auto* wallScroll = gm.toolDrawer()->findChild<QScrollArea*>();
  ASSERT_NE(wallScroll, nullptr);
  gm.toolDrawer()->panels().scrollTo(600);
  EXPECT_EQ(gm.toolDrawer()->panels().scrolled(), 600);

  // From the wall tool to the light tool: the light tool's drawer, scrolled to the top.
  game.tools().activate("light");
  ASSERT_NE(gm.toolDrawer(), nullptr);
  EXPECT_EQ(gm.toolDrawer()->objectName(), QStringLiteral("tool-drawer-light"));
  EXPECT_EQ(gm.toolDrawer()->panels().scrolled(), 0);

  // Folded, the drawer gives way to its strip; unfolding brings it back; another tool ends the strip.
  ASSERT_NE(gm.toolDrawer()->foldButton(), nullptr);
  EXPECT_EQ(gm.toolDrawer()->foldButton()->toolTip(), QStringLiteral("Fold to a strip"));
  gm.toolDrawer()->foldButton()->press();
  EXPECT_TRUE(game.drawerFolded(QStringLiteral("light")));
  EXPECT_EQ(gm.toolDrawer(), nullptr);
  EXPECT_EQ(insetLeft(), 0);
  ASSERT_NE(gm.drawerStrip(), nullptr);
  EXPECT_EQ(gm.drawerStrip()->objectName(), QStringLiteral("drawer-strip-light"));
  EXPECT_EQ(game.tabletopCamera().insets().top(), TabletopScreen::drawerStripHeight);
  gm.drawerStrip()->unfoldButton().press();
  EXPECT_FALSE(game.drawerFolded(QStringLiteral("light")));
  EXPECT_EQ(gm.drawerStrip(), nullptr);
  ASSERT_NE(gm.toolDrawer(), nullptr);
  gm.toolDrawer()->foldButton()->press();
  game.tools().activate("select");
  EXPECT_EQ(gm.drawerStrip(), nullptr);
  EXPECT_EQ(game.tabletopCamera().insets().top(), 0);

  // The drawing tools' strip stands in for their folded drawer.
  game.setDrawerFolded(QStringLiteral("draw"), true);
  game.tools().activate("draw");
  ASSERT_NE(gm.drawerStrip(), nullptr);
  EXPECT_EQ(gm.drawerStrip()->objectName(), QStringLiteral("drawer-strip-draw"));
  EXPECT_EQ(gm.toolDrawer(), nullptr);
  QTest::qWait(300);
  testing_support::saveSnapshot(gm, QStringLiteral("drawer-strip-draw"));
}

}  // namespace
}  // namespace app
