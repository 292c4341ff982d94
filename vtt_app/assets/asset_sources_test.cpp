/*
 * Runs the shared sources against a local service with real uploads, downloads and a cache folder
 * on disk. Pictures are uploaded past the cache, then read through the providers, and the
 * service's request log shows how often addresses were asked for. Deleting an asset's cache folder
 * between reads forces the next read to download, which tells kept addresses from fresh ones.
 */
#include "vtt_app/assets/asset_sources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/assets/asset_uploader.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_repository.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Gail signed in on the local service, with one campaign and a cache root in a temporary folder.
class AssetSourcesOnLocalService : public ::testing::Test {
 protected:
  // The order matters: the overrides must be in place before the first provider is read, the
  // stored sign-in is settled before Gail signs in, and the campaign is created last because it
  // needs her account.
  AssetSourcesOnLocalService() {
    EXPECT_TRUE(local.start());
    const QString root = folder.path() + QStringLiteral("/cache");
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(serverUrlProvider, local.url()),
        platform::override(refreshTokenStoreProvider,
                           std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
        platform::override(assetCacheRootProvider, DirectoryAssetSource::RootResolver([root]() -> QCoro::Task<QString> {
                             co_return root;
                           }))});
    await(container->read(authProvider.future()));
    await(container->read(authProvider.notifier()).signInDev("Gail"));
    campaignId = await(container->read(campaignRepositoryProvider)->create("Moonfall")).id();
  }

  // A token picture uploaded straight through the uploader, so the cache does not hold it.
  QString uploadedPicture(bool homebrew, const QByteArray& bytes) {
    // Each upload gets a numbered folder of its own, since the uploader sends everything it finds
    // there and an earlier picture must not go along.
    const QString work = folder.path() + QStringLiteral("/work-") + QString::number(++uploads);
    EXPECT_TRUE(testing_support::writeTestFile(work + QStringLiteral("/image"), bytes));
    const AssetUploader uploader(container->read(homebrew ? homebrewAssetRepositoryProvider : assetRepositoryProvider),
                                 container->read(httpClientProvider));
    return await(uploader.uploadFolder(homebrew ? QString() : campaignId, work, AssetKind::token, 4, 4, std::nullopt));
  }
  // Counts the requests whose path ends in "<assetId>/files". The argument may carry more of the
  // path in front, such as "homebrew/assets/<id>", to pin down the scope as well.
  std::size_t fileListRequests(const QString& assetId) {
    std::size_t count = 0;
    for (const auto& request : local.service().requests()) {
      // The condition is added as 0 or 1.
      count += request.method == "GET" && request.path.endsWith(assetId + QStringLiteral("/files"));
    }
    return count;
  }
  QByteArray tokenBytes(const TokenImageKey& key) { return await(container->read(tokenImageBytesProvider(key).future())); }

  testing_support::LocalService local;
  QTemporaryDir folder;
  std::unique_ptr<platform::ProviderContainer> container;
  QString campaignId;
  int uploads = 0;
};

TEST_F(AssetSourcesOnLocalService, TokenPicturesAreReadThroughTheirScopesSharedSource) {
  // Two colours, so a picture read through the wrong scope would show up as different bytes.
  const QByteArray red = testing_support::encodedImage(testing_support::filledImage(4, 4, Qt::red), "PNG");
  const QByteArray blue = testing_support::encodedImage(testing_support::filledImage(4, 4, Qt::blue), "PNG");
  const QString campaignPicture = uploadedPicture(false, red);
  const QString homebrewPicture = uploadedPicture(true, blue);

  EXPECT_EQ(tokenBytes({campaignPicture, campaignId}), red);
  EXPECT_EQ(tokenBytes({homebrewPicture, std::nullopt}), blue);
  // Each scope's picture is asked of its own resource, and only there.
  EXPECT_EQ(fileListRequests(QStringLiteral("campaigns/") + campaignId + QStringLiteral("/assets/") + campaignPicture), 1u);
  EXPECT_EQ(fileListRequests(QStringLiteral("homebrew/assets/") + homebrewPicture), 1u);
  // The upload did not touch the cache, so this file can only come from the read above.
  EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/cache/") + campaignPicture + QStringLiteral("/image")));

  // The token reads hold the campaign's source: every reader of the campaign gets that one object, so a
  // second reader of an asset asks nothing more.
  const std::shared_ptr<RemoteAssetSource> shared = container->read(campaignAssetsProvider(campaignId));
  tabletop::AssetKey image(campaignPicture.toStdString(), "image");
  const QString cached = folder.path() + QStringLiteral("/cache/") + campaignPicture;
  // With the folder gone the bytes must be downloaded again, while the count below stays at 1
  // because the source still has the addresses from the first read.
  ASSERT_TRUE(QDir(cached).removeRecursively());
  EXPECT_EQ(await(shared->read(image)), red);
  EXPECT_EQ(fileListRequests(campaignPicture), 1u);  // its addresses are still good
  EXPECT_EQ(container->read(campaignAssetsProvider(campaignId)), shared);
}

TEST_F(AssetSourcesOnLocalService, ASourceNobodyWatchesIsDisposed) {
  // A weak pointer watches the source without keeping it alive; a shared one here would make the
  // wait below fail.
  std::weak_ptr<RemoteAssetSource> gone;
  {
    // The inner block ends both the subscription and the local shared pointer, the two things in
    // this test that keep the source.
    platform::Subscription page =
        container->listen(campaignAssetsProvider(campaignId), [](const std::shared_ptr<RemoteAssetSource>&) {});
    const std::shared_ptr<RemoteAssetSource> first = container->read(campaignAssetsProvider(campaignId));
    EXPECT_EQ(container->read(campaignAssetsProvider(campaignId)), first);
    // Sources are kept per campaign id, so another id must give another object.
    EXPECT_NE(container->read(campaignAssetsProvider(QStringLiteral("other"))), first);
    gone = first;
  }
  // Waits instead of checking once, so the disposal may also come a little after the subscription
  // ends.
  EXPECT_TRUE(waitUntil([&] { return gone.expired(); }));
  std::weak_ptr<RemoteAssetSource> homebrew;
  {
    platform::Subscription page =
        container->listen(homebrewAssetsProvider, [](const std::shared_ptr<RemoteAssetSource>&) {});
    homebrew = container->read(homebrewAssetsProvider);
    EXPECT_FALSE(homebrew.expired());
  }
  EXPECT_TRUE(waitUntil([&] { return homebrew.expired(); }));
}

TEST_F(AssetSourcesOnLocalService, ShortLivedAddressesAreAskedForAgainAndExpiredOnesRefused) {
  const QByteArray red = testing_support::encodedImage(testing_support::filledImage(4, 4, Qt::red), "PNG");
  const QByteArray blue = testing_support::encodedImage(testing_support::filledImage(4, 4, Qt::blue), "PNG");
  const QString first = uploadedPicture(false, red);
  // One picture goes to the campaign and two to homebrew, so the sums expected below are one red
  // picture under the campaign id and two blue ones under the empty id.
  uploadedPicture(true, blue);
  uploadedPicture(true, blue);
  // What the service counts of each user's uploads, by scope.
  EXPECT_EQ(local.uploadedBytesOf(*signedInUserId(*container)),
            (std::map<QString, std::int64_t>{{QString(), 2 * blue.size()}, {campaignId, red.size()}}));
  EXPECT_TRUE(local.uploadedBytesOf(QStringLiteral("nobody")).empty());

  // Addresses good for 30 s are used at once but not kept: each read asks again.
  local.setAssetAddressSeconds(30);
  // The same source serves all three reads below, so the repeated requests come from the age of
  // the addresses and not from a new source.
  const std::shared_ptr<RemoteAssetSource> source = container->read(campaignAssetsProvider(campaignId));
  tabletop::AssetKey image(first.toStdString(), "image");
  EXPECT_EQ(await(source->read(image)), red);
  ASSERT_TRUE(QDir(folder.path() + QStringLiteral("/cache/") + first).removeRecursively());
  EXPECT_EQ(await(source->read(image)), red);
  // One request for each of the two reads; had the addresses been kept, this would be 1.
  EXPECT_EQ(fileListRequests(first), 2u);

  // Addresses that have expired already are refused by the storage, also the fresh ones after the 403.
  local.setAssetAddressSeconds(-5);
  ASSERT_TRUE(QDir(folder.path() + QStringLiteral("/cache/") + first).removeRecursively());
  // Caught by hand so that the message can be compared: it names the asset, the file and the
  // status, but not the address.
  try {
    await(source->read(image));
    ADD_FAILURE() << "an expired address was taken";
  } catch (const std::exception& error) {
    EXPECT_EQ(std::string(error.what()), "Downloading " + first.toStdString() + "/image failed (HTTP 403)");
  }
  // The failed read added two requests to the 2 from before: one for its first addresses and one
  // more after the 403. It then gave up instead of asking on.
  EXPECT_EQ(fileListRequests(first), 4u);
}

}  // namespace
}  // namespace app
