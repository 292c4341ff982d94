#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "testing/await.h"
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

// The share of the player's frame, between the fractions `from` and `to` of its width, that shows the
// village's grass, as the table paints it.
double seenGrassShare(TabletopGame& game, double from = 0, double to = 1) {
  QImage frame(game.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  if (frame.isNull()) return 0;
  if (!game.rendersWholeFrame()) frame.fill(Qt::black);
  QPainter painter(&frame);
  game.render(painter);
  painter.end();
  int grass = 0;
  int looked = 0;
  for (int y = 0; y < frame.height(); y += 4) {
    for (int x = static_cast<int>(from * frame.width()); x < static_cast<int>(to * frame.width()); x += 4) {
      ++looked;
      const QColor pixel = frame.pixelColor(x, y);
      grass += pixel.green() > 90 && pixel.green() > pixel.red() + 20 && pixel.green() > pixel.blue() + 20 ? 1 : 0;
    }
  }
  return looked == 0 ? 0 : grass / double(looked);
}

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
  // The seen tiles are drawn: the grass of the west part shows, once they have faded in.
  EXPECT_TRUE(waitUntil([&] { return seenGrassShare(tables.playerTable->game()) > 0.15; }, 10s));
  EXPECT_EQ(seenGrassShare(tables.playerTable->game(), 0.85, 0.95), 0) << "the east has not been seen";

  // Who asked for what: the player only for seen copies of the map, the GM only for the map's own files.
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
  // The sample's picture on the table is a handout asset the player reads whole; the map is never read so.
  const std::optional<QString> mapAsset = tables.gmTable->shownScene() ? tables.gmTable->shownScene()->mapAssetId() : std::nullopt;
  ASSERT_TRUE(mapAsset.has_value());
  std::size_t gmFiles = 0;
  for (const auto& request : local.service().requests()) {
    if (!request.path.endsWith("/files") || !request.path.contains("/assets/" + *mapAsset)) continue;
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
