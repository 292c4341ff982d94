/*
 * Plays a GM and a player at two tables on one local service and follows the player's profile
 * changes across to the GM's side. The player renames and picks a colour through the profile
 * controller; the test then waits for the GM's table to take up both, reads the GM's member list
 * and sends a ping from the player. What crosses between the tables arrives in its own time, so it
 * is polled for with a time limit instead of being checked at once.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/profile/profile_controller.h"
#include "vtt_app/tabletop/activity/activity_colors.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// The player renames and picks a table colour; the GM's table hears of it and names and colours the
// player's pings, rulers and cursor anew, and the GM's member list shows the new record.
TEST(ProfileAtTwoTables, ARenameAndANewTableColourReachTheOtherTable) {
  // Declared first and so destroyed last, after the tables and the service.
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  testing_support::TwoTables tables(local.url(), QSize(1024, 640));
  await(tables.open(QStringLiteral("Crossroads")), 20s);
  await(tables.gmTable->movePlayersTo(*tables.scene));
  // The player's table must show the scene before anything is pinged on it.
  ASSERT_TRUE(waitUntil([&] { return tables.playerTable->shownScene().has_value(); }, 10s));
  SceneTableScreen& gm = *tables.gmTable;
  ASSERT_TRUE(waitUntil([&] { return gm.nameOf("dev-player") == "Pat"; }, 10s));
  // With no colour chosen yet, the colour is the one derived from the user's id; this is the state
  // the change must replace.
  EXPECT_EQ(gm.game().activity().colourOf("dev-player"), ActivityColors::of("dev-player"));

  // Held to the end of the test, as the provider is disposed once nobody watches it.
  platform::Subscription watching = tables.player.listen(profileProvider, [](const auto&) {});
  ProfileController& profile = tables.player.read(profileProvider.notifier());
  // The profile is loaded before it is changed.
  await(tables.player.read(profileProvider.future()));
  await(profile.rename(QStringLiteral("Wren")));
  await(profile.setTableColor(QStringLiteral("teal")));

  ASSERT_TRUE(waitUntil([&] { return gm.nameOf("dev-player") == "Wren"; }, 10s));
  // Teal's stored name must arrive as this opaque colour on the GM's table.
  ASSERT_TRUE(waitUntil([&] { return gm.game().activity().colourOf("dev-player") == QColor::fromRgba(0xFF4DB6AC); }, 10s));
  const std::vector<CampaignMember> members = await(tables.gm.read(membersProvider(tables.campaign->id()).future()));
  const auto player = std::find_if(members.begin(), members.end(),
                                   [](const CampaignMember& m) { return m.userId() == QStringLiteral("dev-player"); });
  ASSERT_NE(player, members.end());
  EXPECT_EQ(player->displayName(), "Wren");
  EXPECT_EQ(player->tableColor(), QString("teal"));

  // The player's ping on the GM's table, in the player's colour.
  const auto pinged = [&] {
    for (const Ping& ping : gm.game().activity().pings()) {
      if (ping.userId == "dev-player") return true;
    }
    return false;
  };
  // The fixed pauses serve only the pictures, so a run without a snapshot folder skips them.
  const bool pictures = !testing_support::snapshotFolder().isEmpty();
  if (pictures) QTest::qWait(1500);  // the map drawn first
  // The point is worked out with the GM's camera, so the ping lands at (400, 300) in the GM's
  // view, wherever the player is looking.
  tables.playerTable->game().ping(gm.game().tabletopCamera().state().screenToWorld(tabletop::ScreenPoint(400, 300)));
  ASSERT_TRUE(waitUntil(pinged, 10s));
  if (pictures) QTest::qWait(300);
  testing_support::saveSnapshot(tables.gmWindow.window(), QStringLiteral("profile-teal-ping"));
}

}  // namespace
}  // namespace app
