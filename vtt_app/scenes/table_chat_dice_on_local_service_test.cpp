// The live table's Chat tab and its floating dice panel: the GM rolls from the dice panel and the player's
// chat tab shows the roll.
#include <gtest/gtest.h>

#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/chat/chat_panel.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/dice/dice_panel.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_character_views.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/panels/floating_layer.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Sends one roll the whole way: from the GM's dice panel to the local service, then into the log
// that the player's chat tab reads.
TEST(TableChatAndDice, TheDicePanelRollsIntoTheChatTab) {
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  testing_support::TwoTables tables(local.url(), QSize(1280, 720));
  await(tables.open(QStringLiteral("Crossroads")));
  await(tables.gmTable->movePlayersTo(*tables.scene));
  // The player's table follows the move in its own time, so the reference below is bound only once
  // the pointer is set and a scene is shown.
  ASSERT_TRUE(waitUntil([&] { return tables.playerTable && tables.playerTable->shownScene().has_value(); }));
  SceneTableScreen& gm = *tables.gmTable;
  SceneTableScreen& player = *tables.playerTable;

  player.showTab(QStringLiteral("Chat"), false);
  // The cast gives null for a missing panel and for one of another type, so the wait ends only on
  // a real ChatPanel.
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<ChatPanel*>(player.sidebar().panelOf(QStringLiteral("Chat"))) != nullptr; }));
  auto* chat = qobject_cast<ChatPanel*>(player.sidebar().panelOf(QStringLiteral("Chat")));
  EXPECT_NE(chat->rollVisibilityMenu(), nullptr);

  gm.toggleDice();
  ASSERT_TRUE(waitUntil([&] { return gm.floatingLayer().frameOf(QStringLiteral("dice")) != nullptr; }));
  // The frame only wraps the panel, so the panel is searched for among its descendants.
  auto* dice = gm.floatingLayer().frameOf(QStringLiteral("dice"))->findChild<DicePanel*>();
  ASSERT_NE(dice, nullptr);
  // The panel rolls while syncing too, but the service takes a roll only once the session is live.
  const QString campaign = tables.campaign->id();
  ASSERT_TRUE(waitUntil([&] {
    return dice->canRoll() && gm.container().read(campaignSessionProvider(campaign))->status()->value() == RealtimeStatus::live;
  }));
  QTest::mouseClick(dice->findChild<QWidget*>(QStringLiteral("dice-d12")), Qt::LeftButton);
  // The log is read anew at each poll and may have no value yet, so the loop tests it before
  // asking its size.
  ASSERT_TRUE(waitUntil([&] {
    const auto& log = player.container().read(chatLogProvider(campaign)).value();
    for (std::size_t i = 0; log && i < log->entries().size(); ++i) {
      // Matches the expression, not the total, which differs from roll to roll. Entries without a
      // roll are passed over.
      if (log->entries()[i].roll() && log->entries()[i].roll()->expression() == "1d12") return true;
    }
    return false;
  }));
  // Handles the events still pending, so the snapshots show the tables after the roll.
  QCoreApplication::processEvents();
  testing_support::saveSnapshot(player.tableView(), QStringLiteral("table-chat-tab"));
  testing_support::saveSnapshot(gm.tableView(), QStringLiteral("table-dice-panel"));
}

}  // namespace
}  // namespace app
