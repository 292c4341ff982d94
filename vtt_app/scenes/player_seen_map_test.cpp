#include <gtest/gtest.h>

#include <QGuiApplication>

#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/maps/tiled_map.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

const TiledMap* seenTiledMapOf(SceneTableScreen* table) {
  if (!table) return nullptr;
  const SceneBridge* bridge = table->game().tabletopWorld().bridge();
  return bridge ? dynamic_cast<const TiledMap*>(bridge->mapComponent()) : nullptr;
}

TEST(PlayerSeenMapOnLocalService, ThePlayersTableDrawsTheSeenTilesAndNeverAsksForTheMapsOwnFiles) {
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  local.addSample();
  testing_support::TwoTables tables(local.url());
  await(tables.openSample(), 20s);
  const QString seenPrefix = "/api/campaigns/" + tables.campaign->id() + "/scenes/";
  const auto seenTileRequests = [&] {
    std::size_t count = 0;
    for (const auto& request : local.service().requests())
      count += request.path.startsWith(seenPrefix) && request.path.contains("/map/tiles/") ? 1 : 0;
    return count;
  };
  const TiledMap* gmMap = nullptr;
  const TiledMap* playerMap = nullptr;
  // The service prepares the players' copy first: two "map.preparing" answers, 2 s apart.
  ASSERT_TRUE(waitUntil(
      [&] {
        gmMap = seenTiledMapOf(tables.gmTable);
        playerMap = seenTiledMapOf(tables.playerTable);
        return gmMap && playerMap && !gmMap->heldTiles().empty() && !playerMap->heldTiles().empty() &&
               seenTileRequests() > 0;
      },
      20s));
  EXPECT_EQ(gmMap->sceneId(), std::nullopt) << "the GM reads the full map";
  ASSERT_TRUE(playerMap->sceneId().has_value());
  ASSERT_TRUE(playerMap->image().has_value());
  EXPECT_EQ(playerMap->image()->width(), 1400);

  // Who asked for what: the player only for seen copies, the GM only for the map's own files.
  std::optional<QByteArray> playerSignIn;
  std::size_t seenTiles = 0;
  for (const auto& request : local.service().requests()) {
    if (!request.path.startsWith(seenPrefix) || !request.path.contains("/map/")) continue;
    playerSignIn = request.header("Authorization");
    if (request.path.contains("/map/tiles/")) {
      ++seenTiles;
      EXPECT_TRUE(request.query.endsWith("&rev=1")) << request.query.toStdString();
    }
  }
  ASSERT_TRUE(playerSignIn.has_value());
  EXPECT_GT(seenTiles, 0u);
  std::size_t gmFiles = 0;
  for (const auto& request : local.service().requests()) {
    if (!request.path.endsWith("/files") || !request.path.contains("/assets/")) continue;
    EXPECT_NE(request.header("Authorization"), playerSignIn) << "the player asked for " << request.path.toStdString();
    ++gmFiles;
  }
  EXPECT_GT(gmFiles, 0u);

  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    ASSERT_TRUE(waitUntil([&] { return tables.playerPaints() > 2; }));
    testing_support::saveSnapshot(tables.playerWindow.window(), QStringLiteral("player-seen-map"));
  }
}

}  // namespace
}  // namespace app
