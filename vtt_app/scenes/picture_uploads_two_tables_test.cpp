#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/cover_images.h"
#include "vtt_app/assets/asset_sources.h"
#include "vtt_app/assets/scene_uploads.h"
#include "vtt_app/hall/cover.h"
#include "vtt_app/hall/cover_picker.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

platform::Override cacheRootAt(const QString& root) {
  return platform::override(assetCacheRootProvider, DirectoryAssetSource::RootResolver([root]() -> QCoro::Task<QString> {
                              co_return root;
                            }));
}

QByteArray cachedFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The GM uploads a cover and a token picture; the player, with a cache of their own, sees both: the cover on
// the hall's card, the picture on the table's token.
TEST(PictureUploadsAtTwoTables, ThePlayerSeesTheGmsUploadsThroughTheirOwnCache) {
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  QTemporaryDir folder;
  const QString gmRoot = folder.filePath(QStringLiteral("gm-cache"));
  const QString playerRoot = folder.filePath(QStringLiteral("player-cache"));
  testing_support::TwoTables tables(local.url(), QSize(1024, 640), {cacheRootAt(playerRoot)}, {cacheRootAt(gmRoot)});
  await(tables.open(QStringLiteral("Crossroads")), 20s);
  await(tables.gmTable->movePlayersTo(*tables.scene));
  ASSERT_TRUE(waitUntil([&] { return tables.playerTable->shownScene().has_value(); }, 10s));
  ASSERT_TRUE(waitUntil([&] { return tables.gmTable->session().online()->value().contains("dev-player"); }, 10s));
  const QString campaignId = tables.campaign->id();

  // The cover, through the cover dialog's upload, saved as the campaign's.
  const QString coverFile = folder.filePath(QStringLiteral("harbour.png"));
  ASSERT_TRUE(testing_support::writeTestFile(
      coverFile, testing_support::encodedImage(testing_support::filledImage(1600, 900, QColor(30, 60, 110)), "PNG")));
  platform::Subscription holding = tables.gm.listen(coverUploadProvider(campaignId), [](const CoverUpload&) {});
  const CoverUpload upload = tables.gm.read(coverUploadProvider(campaignId));
  const QString cover = await(upload(coverFile, [](double) {}));
  await(tables.gm.read(campaignsProvider.notifier()).setCover(*tables.campaign, cover));

  // The token picture, uploaded into the GM's cache and shown on a token of the scene.
  const QString tokenFile = folder.filePath(QStringLiteral("grey_wolf.png"));
  const QByteArray wolf = testing_support::encodedImage(testing_support::filledImage(200, 200, QColor(120, 120, 130)), "PNG");
  ASSERT_TRUE(testing_support::writeTestFile(tokenFile, wolf));
  SceneUploads uploads(campaignId, tables.gm.read(assetRepositoryProvider), tables.gm.read(httpClientProvider),
                       tables.gm.read(campaignAssetsProvider(campaignId)));
  const QString picture = await(uploads.uploadTokenImage(tokenFile));
  EXPECT_EQ(cachedFile(gmRoot + QLatin1Char('/') + picture + QStringLiteral("/image")), wolf);
  EXPECT_FALSE(QFile::exists(playerRoot + QLatin1Char('/') + picture));
  const std::optional<tabletop::TokenModel> added = tables.gmTable->game().addToken();
  ASSERT_TRUE(added.has_value());
  const tabletop::TokenModel shown = added->copyWith({.name = std::string("Wolf"), .imageAssetId = picture.toStdString()});
  tables.gmTable->game().commitTokens(
      tabletop::TokenCommit(tabletop::TokenCommitKind::edit, {tabletop::TokenChange(*added, shown)}));

  // The player's table reads the picture into the player's own cache.
  ASSERT_TRUE(waitUntil([&] { return cachedFile(playerRoot + QLatin1Char('/') + picture + QStringLiteral("/image")) == wolf; },
                        10s));
  QTest::qWait(300);
  testing_support::saveSnapshot(tables.playerWindow.window(), QStringLiteral("player-table-uploaded-token"));

  // The player's hall card shows the cover from its signed address.
  await(tables.player.read(campaignsProvider.notifier()).refresh());
  std::optional<Campaign> seen;
  for (const Campaign& each : *tables.player.read(campaignsProvider).value())
    if (each.id() == campaignId) seen = each;
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->coverAssetId(), std::optional<QString>(cover));
  CampaignCover card(tables.player.read(coverImagesProvider), *seen, 40);
  card.resize(320, 180);
  ASSERT_TRUE(waitUntil([&] { return card.hasPicture(); }, 10s));
  // The GM's cache holds both uploads as they went up; nothing of the player's is there.
  QStringList expected{cover, picture};
  expected.sort();
  EXPECT_EQ(QDir(gmRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expected);
}

}  // namespace
}  // namespace app
