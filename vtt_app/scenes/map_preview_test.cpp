// Maps through the campaign's real uploads on the local service: the loader's upload and the shipped
// sample's import reach the service as tiled maps, and another device's preview reads only the manifest
// and the coarsest tile.
#include "vtt_app/scenes/map_preview.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

#include "base/uuid.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/assets/asset_sources.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/scenes/map_loader.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Gail signed in on the local service with one campaign; each device a cache root of its own.
class MapsOnLocalService : public ::testing::Test {
 protected:
  // Uses EXPECT because the ASSERT macros return from the function, which a constructor doesn't
  // allow. The stored sign-in is awaited before the new one, and the campaign comes last as it
  // needs a signed-in user.
  MapsOnLocalService() {
    EXPECT_TRUE(local.start());
    container = deviceWithCache(QStringLiteral("/gm-cache"));
    await(container->read(authProvider.future()));
    await(container->read(authProvider.notifier()).signInDev("Gail"));
    campaignId = await(container->read(campaignRepositoryProvider)->create("Moonfall")).id();
  }

  // A device is a container with its own cache folder and an in-memory token store. Two of them
  // share only the service, so what one uploaded can reach the other only from there.
  std::unique_ptr<platform::ProviderContainer> deviceWithCache(const QString& name) {
    // The resolver runs after this function has returned, so it captures the path by value.
    const QString root = folder.path() + name;
    return std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(serverUrlProvider, local.url()),
        platform::override(refreshTokenStoreProvider,
                           std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
        platform::override(assetCacheRootProvider, DirectoryAssetSource::RootResolver([root]() -> QCoro::Task<QString> {
                             co_return root;
                           }))});
  }

  // A loader over a table of its own, uploading through the campaign's real uploads.
  std::shared_ptr<MapLoader> loaderOver(TabletopGame& game, std::optional<QString> file) {
    // The uploads get the same cache that the campaign's assets are read through in this
    // container.
    std::shared_ptr<RemoteAssetSource> cache = container->read(campaignAssetsProvider(campaignId));
    std::optional<MapUploadWork> uploads = container->read(tableMapUploadsProvider)(campaignId, cache);
    EXPECT_TRUE(uploads);
    // No file plays a cancelled chooser. The dialog accepts at once, with the file's own scale and
    // a fresh id for each part.
    MapLoaderOptions options{.uploads = *uploads,
                             .chooseFile = [file](FileTypeGroup) -> QCoro::Task<std::optional<QString>> { co_return file; },
                             .importDialog = [](QWidget*, UvttImportInputs inputs) -> QCoro::Task<std::optional<UvttImportChoice>> {
                               co_return UvttImportChoice{.replace = true,
                                                          .scene = inputs.file.toScene(false, inputs.feetPerCell,
                                                                                       [] { return base::newUuid(); }),
                                                          .setVision = true};
                             }};
    return std::make_shared<MapLoader>(game, std::move(options));
  }

  // Counts requests whose path contains the asset id, each adding 0 or 1. Comparing two counts
  // shows whether a step went to the service at all.
  std::size_t requestsFor(const QString& assetId) {
    std::size_t count = 0;
    for (const auto& request : local.service().requests()) count += request.path.contains(assetId);
    return count;
  }

  // The service and the folder are declared before the container, so they are still there while it
  // is destroyed.
  testing_support::LocalService local;
  QTemporaryDir folder;
  std::unique_ptr<platform::ProviderContainer> container;
  QString campaignId;
};

TEST_F(MapsOnLocalService, AnUploadedMapsPreviewIsItsCoarsestTileSharedByEveryReader) {
  const QString path = folder.path() + QStringLiteral("/cave.png");
  // Here the picture must be a real file, as the real upload decodes and tiles it.
  ASSERT_TRUE(testing_support::writeTestFile(
      path, testing_support::encodedImage(testing_support::filledImage(1600, 900, Qt::darkGreen), "PNG")));
  TabletopGame game({.scene = std::make_shared<SceneStore>(tabletop::SceneModel(
                         "s1", "Cave", tabletop::WorldRect::fromLTRB(0, 0, 2800, 2100), tabletop::GridConfiguration()))});
  const std::shared_ptr<MapLoader> loader = loaderOver(game, path);
  // Can be awaited to the end, because nothing holds this upload back.
  await(loader->runUploadMap());
  ASSERT_FALSE(loader->error()) << loader->error()->toStdString();
  const std::optional<std::string> assetId = game.scene().value()->mapAssetId();
  ASSERT_TRUE(assetId);
  // The bounds went from 2800 by 2100 to the picture's own pixels.
  EXPECT_EQ(game.scene().value()->bounds(), tabletop::WorldRect::fromLTRB(0, 0, 1600, 900));

  // A device that never saw the upload reads the preview from the service.
  const std::unique_ptr<platform::ProviderContainer> other = deviceWithCache(QStringLiteral("/other-cache"));
  await(other->read(authProvider.future()));
  await(other->read(authProvider.notifier()).signInDev("Gail"));
  const MapPreviewKey key{.assetId = QString::fromStdString(*assetId), .campaignId = campaignId};
  // Stands for a first thumbnail on screen and stays open to the end of the test, so the second
  // one joins a value in use.
  platform::Subscription first = other->listen(mapPreviewProvider(key), [](const platform::AsyncValue<QByteArray>&) {});
  const QByteArray preview = await(other->read(mapPreviewProvider(key).future()));
  QImage picture;
  ASSERT_TRUE(picture.loadFromData(preview));
  // At full size the picture is 1600 wide and would fail this, so the preview has to come from a
  // coarser level.
  EXPECT_LE(std::max(picture.width(), picture.height()), 1024);
  // A second thumbnail of the map shares the value and asks nothing more.
  const std::size_t asked = requestsFor(key.assetId);
  platform::Subscription second = other->listen(mapPreviewProvider(key), [](const platform::AsyncValue<QByteArray>&) {});
  EXPECT_EQ(await(other->read(mapPreviewProvider(key).future())), preview);
  // An unchanged count proves the second reader was served from the shared value.
  EXPECT_EQ(requestsFor(key.assetId), asked);
  // Only the manifest and the one tile came down.
  QStringList cached;
  // The cache keeps an asset's files in a folder named after its id, so what lies there is what
  // this device downloaded.
  QDirIterator files(folder.path() + QStringLiteral("/other-cache/") + key.assetId, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) cached << QDir(folder.path() + QStringLiteral("/other-cache/") + key.assetId).relativeFilePath(files.next());
  // The directory order isn't fixed; sorting keeps the failure message below stable.
  cached.sort();
  EXPECT_EQ(cached.size(), 2) << cached.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(cached.contains(QStringLiteral("manifest.json")));
}

TEST_F(MapsOnLocalService, TheShippedSampleImportsEndToEnd) {
  TabletopGame game({.scene = std::make_shared<SceneStore>(tabletop::SceneModel(
                         "s1", "Cave", tabletop::WorldRect::fromLTRB(0, 0, 2800, 2100), tabletop::GridConfiguration()))});
  // Without a file to choose, so the import can only come from the shipped sample.
  const std::shared_ptr<MapLoader> loader = loaderOver(game, std::nullopt);
  QWidget context;
  await(loader->runUseSample(&context));
  ASSERT_TRUE(loader->outcome());
  // Checks just the start, since the counts and the time taken follow.
  EXPECT_TRUE(loader->outcome()->startsWith(QStringLiteral("Imported sample_map.uvtt: "))) << loader->outcome()->toStdString();
  // Taken after the import is over, because it refers to the store's current scene.
  const tabletop::SceneModel& scene = *game.scene().value();
  EXPECT_TRUE(scene.mapAssetId());
  // The cell size of 48 and the 5 lights belong to the shipped sample, so replacing that file
  // means changing them too.
  EXPECT_EQ(scene.grid().cellSize(), 48);
  EXPECT_EQ(scene.lights()->size(), 5u);
  EXPECT_FALSE(scene.walls()->empty());
  EXPECT_EQ(scene.vision().mode(), tabletop::VisionMode::dynamic);
}

// Needs no service: the source reads straight from a folder in which each asset id is a subfolder.
TEST(MapPreviews, AManifestOfAnotherVersionIsAnErrorNotACrash) {
  QTemporaryDir folder;
  // An object, so it passes the first check and is refused by the manifest's own reader.
  ASSERT_TRUE(testing_support::writeTestFile(folder.filePath("m1/manifest.json"),
                                             QByteArray(R"({"version":2,"width":10,"height":10})")));
  // An array, so it is refused before that reader is called.
  ASSERT_TRUE(testing_support::writeTestFile(folder.filePath("m2/manifest.json"), QByteArray("[1]")));
  const QString root = folder.path();
  auto source = std::make_shared<DirectoryAssetSource>([root]() -> QCoro::Task<QString> { co_return root; });
  // Both refusals surface as the same exception type when the task is awaited, so a caller needs
  // to handle only one for a bad manifest.
  EXPECT_THROW(await(mapPreviewOf(source, QStringLiteral("m1"))), base::FormatError);
  EXPECT_THROW(await(mapPreviewOf(source, QStringLiteral("m2"))), base::FormatError);
}

}  // namespace
}  // namespace app
