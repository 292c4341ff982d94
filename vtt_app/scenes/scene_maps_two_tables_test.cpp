// Maps that the GM gives a scene at the live table reach the player's table through the local service's
// seen copy: an uploaded picture, its replacement and a Universal VTT import.
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "vtt_app/realtime/command_outcome.h"
#include "vtt_app/realtime/realtime_client.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "testing/two_tables.h"
#include "testing/uvtt_files.h"
#include "tabletop_core/fog_edit.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book_pages/book_block_fields.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/handouts/handout_repository.h"
#include "vtt_app/packs/pack_providers.h"
#include "vtt_app/packs/pack_repository.h"
#include "vtt_app/scenes/map_loader.h"
#include "vtt_app/scenes/scene_repository.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/uvtt_import_dialog.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/maps/tiled_map.h"
#include "vtt_protocol/adapters/fog_wire.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Generous, so that a loaded machine stays green.
constexpr auto mapsBound = 20s;

// The share of the table's frame whose pixels are close to `colour`, as the table paints it.
double sceneMapsShareOf(TabletopGame& game, const QColor& colour) {
  QImage frame(game.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  if (frame.isNull()) return 0;
  if (!game.rendersWholeFrame()) frame.fill(Qt::black);
  QPainter painter(&frame);
  game.render(painter);
  painter.end();
  int close = 0;
  int looked = 0;
  for (int y = 0; y < frame.height(); y += 6) {
    for (int x = 0; x < frame.width(); x += 6) {
      ++looked;
      const QColor pixel = frame.pixelColor(x, y);
      close += std::abs(pixel.red() - colour.red()) < 16 && std::abs(pixel.green() - colour.green()) < 16 &&
                       std::abs(pixel.blue() - colour.blue()) < 16
                   ? 1
                   : 0;
    }
  }
  return looked == 0 ? 0 : close / double(looked);
}

// The table's tiled map, when it draws one.
const TiledMap* sceneMapsTiledMap(SceneTableScreen& table) {
  const SceneBridge* bridge = table.game().tabletopWorld().bridge();
  return bridge ? dynamic_cast<const TiledMap*>(bridge->mapComponent()) : nullptr;
}

// The GM's and the player's tables on a new scene "Crossroads", the players moved there; the GM's map card
// picks `picked`.
class SceneMapsAtTwoTables : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(local.start());
    std::vector<platform::Override> gmOverrides;
    gmOverrides.push_back(platform::override(
        mapFileChooserProvider, MapFileChooser([this](FileTypeGroup) -> QCoro::Task<std::optional<QString>> {
          co_return picked;
        })));
    tables = std::make_unique<testing_support::TwoTables>(local.url(), QSize(1280, 720),
                                                          std::vector<platform::Override>{}, std::move(gmOverrides));
    await(tables->open(QStringLiteral("Crossroads")), mapsBound);
    await(tables->gmTable->movePlayersTo(*tables->scene), mapsBound);
    ASSERT_TRUE(waitUntil([&] { return player().shownScene() && player().shownScene()->id() == tables->scene->id(); },
                          mapsBound));
  }

  SceneTableScreen& gm() { return *tables->gmTable; }
  SceneTableScreen& player() { return *tables->playerTable; }

  // The GM sends a fog edit on the scene, once their table is live (a command sent while it connects is
  // refused as "NOT_CONNECTED").
  void sendFog(const tabletop::FogEdit& edit) {
    ASSERT_TRUE(waitUntil([&] { return gm().session().status()->value() == RealtimeStatus::live; }, mapsBound));
    const protocol::WireCommand command = protocol::FogWire::command(edit);
    const auto outcome = await(gm().session().command(QString::fromStdString(command.type), command.payload, {},
                                                      tables->scene->id()), mapsBound);
    EXPECT_TRUE(std::holds_alternative<CommandAcked>(outcome)) << toString(outcome).toStdString();
  }

  // The GM uploads a picture of one colour as the scene's map; the new map's asset id.
  QString uploadMap(const QString& name, const QColor& colour, QSize size = {700, 490}) {
    picked = folder.filePath(name);
    EXPECT_TRUE(testing_support::filledImage(size.width(), size.height(), colour).save(picked, "PNG"));
    const std::optional<std::string> before = gm().game().scene().value()->mapAssetId();
    gm().mapLoader()->uploadMap();
    EXPECT_TRUE(waitUntil([&] {
      const std::optional<std::string> now = gm().game().scene().value()->mapAssetId();
      return now && now != before && !gm().mapLoader()->busy();
    }, mapsBound));
    EXPECT_FALSE(gm().mapLoader()->error()) << gm().mapLoader()->error()->toStdString();
    const std::string asset = gm().game().scene().value()->mapAssetId().value_or(std::string());
    // The scene's settings reach the service after the table's save pause.
    EXPECT_TRUE(waitUntil([&] {
      for (const base::Json& scene : local.scenes(tables->campaign->id()))
        if (scene["id"] == tables->scene->id().toStdString()) return scene["mapAssetId"] == asset;
      return false;
    }, mapsBound));
    return QString::fromStdString(asset);
  }

  // How often the player's table asked for the seen manifest of `assetId`.
  std::size_t manifestRequests(const QString& assetId) {
    std::size_t count = 0;
    for (const auto& request : local.service().requests())
      count += request.path.endsWith(QStringLiteral("/map/manifest")) && request.query.contains(assetId) ? 1 : 0;
    return count;
  }

  testing_support::EventDrain drain;
  testing_support::LocalService local;
  QTemporaryDir folder;
  QString picked;
  std::unique_ptr<testing_support::TwoTables> tables;
};

// The players' copy of an upload is made with the upload, so the player's table asks for it once, is never
// told to wait ("map.preparing", which it would ask again after 2 s), and paints the map's pixels; a
// replacement takes the old map's place on the player's table. (The player's camera keeps the scene's first
// bounds, so the small map covers only a part of the frame.)
TEST_F(SceneMapsAtTwoTables, AnUploadedMapAndItsReplacementReachThePlayersTable) {
  const QColor red(200, 40, 40);
  const QString first = uploadMap(QStringLiteral("red.png"), red);
  ASSERT_FALSE(first.isEmpty());
  EXPECT_TRUE(waitUntil([&] { return sceneMapsShareOf(player().game(), red) > 0.01; }, mapsBound));
  EXPECT_EQ(manifestRequests(first), 1u);

  const QColor blue(40, 60, 200);
  const QString second = uploadMap(QStringLiteral("blue.png"), blue);
  ASSERT_FALSE(second.isEmpty());
  EXPECT_NE(second, first);
  EXPECT_TRUE(waitUntil([&] { return sceneMapsShareOf(player().game(), blue) > 0.01 && sceneMapsShareOf(player().game(), red) == 0; },
                        mapsBound));
  EXPECT_EQ(manifestRequests(second), 1u);
}

// With the fog up, the players' copy holds only the level-0 tiles the fog reveals some part of: none at
// first, then the one a revealed room lies on; a coarser tile over it comes black where they have not seen,
// and the tiles beside it are refused.
TEST_F(SceneMapsAtTwoTables, ThePlayersCopyHoldsOnlyWhatTheFogLetsThemSee) {
  sendFog(tabletop::FogEnable(true));
  const QColor red(200, 40, 40);
  // 2048-pixel tiles: three columns at level 0, two at level 1 and one at level 2.
  const QString map = uploadMap(QStringLiteral("wide.png"), red, {5000, 1000});
  ASSERT_FALSE(map.isEmpty());
  const auto seenTiles = [&]() -> std::optional<std::size_t> {
    const TiledMap* tiled = sceneMapsTiledMap(player());
    if (!tiled || tiled->mapAssetId() != map.toStdString() || !tiled->view() || tiled->view()->map() != map.toStdString())
      return std::nullopt;
    return tiled->view()->tiles().size() + (tiled->view()->all() ? 1000 : 0);
  };
  ASSERT_TRUE(waitUntil([&] { return seenTiles() == 0u; }, mapsBound));

  sendFog(tabletop::FogAdd({tabletop::FogRegion(
      "fog-0", tabletop::FogOperation::reveal, tabletop::FogRect(tabletop::WorldRect::fromLTRB(100, 100, 600, 500)))}));
  ASSERT_TRUE(waitUntil([&] { return seenTiles() == 1u; }, mapsBound));
  const tabletop::SeenMapView view = *sceneMapsTiledMap(player())->view();
  ASSERT_EQ(view.tiles().count({0, 0}), 1u);
  const std::int64_t rev = view.tiles().at({0, 0});
  const std::shared_ptr<ApiClient> api = tables->player.read(apiClientProvider);
  const QString base = "api/campaigns/" + tables->campaign->id() + "/scenes/" + tables->scene->id() + "/map/tiles/";
  const auto tile = [&](const QString& name) {
    return base + name + "?asset=" + map + "&rev=" + QString::number(rev);
  };
  QImage preview;
  ASSERT_TRUE(preview.loadFromData(await(api->getBytes(tile(QStringLiteral("2/0_0.png"))), mapsBound)));
  ASSERT_EQ(preview.width(), 1250);
  // Level 0's first column is 2048 of 5000 pixels: 512 of the preview's 1250.
  EXPECT_EQ(preview.pixelColor(200, 100), red);
  EXPECT_EQ(preview.pixelColor(900, 100), QColor(Qt::black));
  EXPECT_THROW(await(api->getBytes(tile(QStringLiteral("0/1_0.png"))), mapsBound), ApiProblem);
}

// A Universal VTT file's picture is the scene's map on the player's table too: its seen copy is read and its
// tiles are drawn (the import turns dynamic vision on, so the player, without a token, sees it dark).
TEST_F(SceneMapsAtTwoTables, AnImportedUniversalVttMapReachesThePlayersTable) {
  testing_support::UvttFileSpec spec;
  const std::string text = testing_support::uvttFileText(spec);
  const MapLoader::Reader reader = [text]() -> QCoro::Task<std::string> { co_return text; };
  MapLoader* loader = gm().mapLoader();
  platform::detach(loader->runImportFrom(&gm(), QStringLiteral("keep.uvtt"), reader), "Importing", {});
  UvttImportDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    dialog = gm().window()->findChild<UvttImportDialog*>();
    return dialog && dialog->isVisible();
  }, mapsBound));
  dialog->importButton().press();
  ASSERT_TRUE(waitUntil([&] { return loader->outcome().has_value() && !loader->busy(); }, mapsBound));
  ASSERT_FALSE(loader->error()) << loader->error()->toStdString();
  const std::optional<std::string> asset = gm().game().scene().value()->mapAssetId();
  ASSERT_TRUE(asset.has_value());
  EXPECT_TRUE(waitUntil([&] {
    const TiledMap* map = sceneMapsTiledMap(player());
    if (!map || map->mapAssetId() != *asset || !map->image() || !map->sceneId()) return false;
    const std::vector<tabletop::TileId> held = map->heldTiles();
    return std::any_of(held.begin(), held.end(), [&](const tabletop::TileId& tile) { return map->fadeOf(tile) > 0; });
  }, mapsBound));
  EXPECT_EQ(sceneMapsTiledMap(player())->image()->width(), 1000);
  EXPECT_EQ(manifestRequests(QString::fromStdString(*asset)), 1u);
}

// A Pack exported from the campaign carries its scene's map and its handout's picture: imported into a new
// campaign, and in a campaign made from it, the scene has a copy of the map and the handout its picture; the
// GM's table in the new campaign draws the map.
TEST_F(SceneMapsAtTwoTables, AnExportedPackBringsItsMapAndItsHandoutsPictureIntoANewCampaignAndOneMadeFromIt) {
  local.setPackWorkTime(0ms);
  local.setPackCreateTime(0ms);
  const QColor red(200, 40, 40);
  const QString map = uploadMap(QStringLiteral("red.png"), red);
  ASSERT_FALSE(map.isEmpty());
  platform::ProviderContainer& container = tables->gm;
  const QString campaignId = tables->campaign->id();
  const QString picturePath = folder.filePath(QStringLiteral("letter.png"));
  const QByteArray picture = testing_support::encodedImage(testing_support::filledImage(64, 48, QColor(20, 160, 90)), "PNG");
  ASSERT_TRUE(testing_support::writeTestFile(picturePath, picture));
  const QString pictureId = await(container.read(handoutUploadProvider(campaignId))(picturePath, {}), mapsBound);
  const std::shared_ptr<HandoutRepository> handouts = container.read(handoutRepositoryProvider);
  const Handout letter = await(handouts->addHandout(campaignId), mapsBound);
  await(handouts->changeHandout(campaignId, letter.id(), QStringLiteral("The letter"), QString(), pictureId, false), mapsBound);

  const std::shared_ptr<const PackRepository> packs = container.read(packRepositoryProvider);
  const auto finished = [&](PackJob job) {
    EXPECT_TRUE(waitUntil([&] {
      job = await(packs->job(job.id), mapsBound);
      return job.ended();
    }, mapsBound));
    EXPECT_EQ(job.state, PackJobState::succeeded) << (job.error ? job.error->detail().toStdString() : std::string());
    return job;
  };
  const PackJob exported = finished(await(packs->exportPack(campaignId, QStringLiteral("Crossroads pack"), {tables->scene->id()}), mapsBound));
  ASSERT_TRUE(exported.packId.has_value());

  // Imported into a new campaign, and a campaign made from the Pack.
  const Campaign second = await(container.read(campaignsProvider.notifier()).create(QStringLiteral("Second")), mapsBound);
  PackImportChoices choices;
  choices.scenes = {QStringLiteral("scene-1")};
  choices.extras = {QStringLiteral("handout-1")};
  finished(await(packs->importInto(second.id(), *exported.packId, choices), mapsBound));
  const PackJob made = finished(await(packs->createCampaign(*exported.packId, QStringLiteral("Third")), mapsBound));
  ASSERT_TRUE(made.campaignId.has_value());
  std::vector<SceneInfo> scenes;
  for (const QString& broughtTo : {second.id(), *made.campaignId}) {
    SCOPED_TRACE(broughtTo.toStdString());
    scenes = await(container.read(sceneRepositoryProvider)->list(broughtTo), mapsBound);
    ASSERT_EQ(scenes.size(), 1u);
    const tabletop::SceneModel brought = scenes.front().toModel();
    ASSERT_TRUE(brought.mapAssetId().has_value());
    EXPECT_NE(QString::fromStdString(*brought.mapAssetId()), map) << "a copy of the campaign's own";
    EXPECT_EQ(brought.bounds().width(), 700);
    const std::vector<Handout> broughtHandouts = await(handouts->handouts(broughtTo), mapsBound);
    ASSERT_EQ(broughtHandouts.size(), 1u);
    ASSERT_TRUE(broughtHandouts.front().imageAssetId().has_value());
    const HandoutImageKey key{*broughtHandouts.front().imageAssetId(), broughtTo};
    EXPECT_EQ(await(container.read(handoutImageProvider(key).future()), mapsBound), picture);
  }
  scenes = await(container.read(sceneRepositoryProvider)->list(second.id()), mapsBound);

  // The GM's table in the new campaign draws the map.
  auto* home = new QWidget;
  tables->gmWindow.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
  Route* route = container.read(openTableProvider)(home, container, second, scenes.front());
  ASSERT_NE(route, nullptr);
  auto* table = static_cast<SceneTableScreen*>(route->page());
  EXPECT_TRUE(waitUntil([&] { return sceneMapsShareOf(table->game(), red) > 0.01; }, mapsBound));
  PageStack::of(table)->removeRoute(*route);
}

}  // namespace
}  // namespace app
