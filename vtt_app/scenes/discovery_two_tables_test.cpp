#include <gtest/gtest.h>

#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/discovery_panels.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/ui/brindle_row.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// The GM's Scene tab cards reach the player's table: choosing Vision turns dynamic vision on there and
// keeps the fog as it was; the grid switch hides the grid from the player.
TEST(DiscoveryAtTwoTables, TheGmsChoicesInTheSceneTabReachThePlayersTable) {
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  testing_support::TwoTables tables(local.url());
  await(tables.open(QStringLiteral("Crossroads")), 20s);
  await(tables.gmTable->movePlayersTo(*tables.scene));
  ASSERT_TRUE(waitUntil([&] { return tables.playerTable->shownScene().has_value(); }, 10s));
  const auto playerScene = [&]() -> const std::optional<tabletop::SceneModel>& {
    return tables.playerTable->game().scene().value();
  };
  ASSERT_TRUE(waitUntil([&] { return playerScene().has_value(); }, 10s));
  const bool fogBefore = playerScene()->fog().enabled();

  ASSERT_TRUE(waitUntil([&] { return tables.gmTable->game().scene().value().has_value(); }, 10s));
  // A choice made before the GM's session is live is refused as not connected.
  ASSERT_TRUE(
      waitUntil([&] { return tables.gmTable->session().status()->value() == RealtimeStatus::live; }, 10s));
  tables.gmTable->showTab(QStringLiteral("Scene"), false);
  DiscoveryPanel* discovery = nullptr;
  // The cards have no meta-object of their own: found by their key.
  ASSERT_TRUE(waitUntil([&] {
    discovery = dynamic_cast<DiscoveryPanel*>(tables.gmTable->findChild<QWidget*>(QStringLiteral("discovery-panel")));
    return discovery != nullptr;
  }));
  discovery->choices().tile(PrepDiscovery::vision).press();
  EXPECT_TRUE(discovery->choices().tile(PrepDiscovery::vision).selected());
  ASSERT_TRUE(
      waitUntil([&] { return playerScene() && playerScene()->vision().mode() == tabletop::VisionMode::dynamic; }, 10s));
  EXPECT_EQ(playerScene()->fog().enabled(), fogBefore);
  QTest::qWait(300);  // the tiles' fill has settled
  testing_support::saveSnapshot(tables.gmTable->sidebar(), QStringLiteral("scene-tab-discovery-vision"));

  auto* grid =
      dynamic_cast<GridForPlayersPanel*>(tables.gmTable->findChild<QWidget*>(QStringLiteral("grid-for-players-panel")));
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(grid->gridSwitch().value());
  grid->gridSwitch().press();
  EXPECT_FALSE(tables.gmTable->game().scene().value()->grid().visible());
  EXPECT_TRUE(waitUntil([&] { return playerScene() && !playerScene()->grid().visible(); }, 10s));
}

}  // namespace
}  // namespace app
