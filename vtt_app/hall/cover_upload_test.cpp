/*
 * Drives the cover dialog end to end against a service running locally, with the file chooser
 * replaced by a task that answers with a generated picture. Pressing the choose button sends that
 * picture through the upload, and the test then checks the campaign as the repository lists it,
 * the files in the asset cache and the picture in the dialog. The order of the setup matters:
 * sign-in comes before the campaign is created, and the campaign list is loaded before the dialog
 * opens on it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/hall/cover.h"
#include "vtt_app/hall/cover_picker.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The cover dialog with its real upload: Gail's campaign on the local service, a cache in a temporary folder.
TEST(CoverUploadOnLocalService, ChoosingAPictureUploadsItsCoverAndShowsIt) {
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  // Holds both the picture and the cache. Declared before the container, it is destroyed after it,
  // so the folder outlasts the container that uses it.
  QTemporaryDir folder;
  const QString root = folder.filePath(QStringLiteral("cache"));
  const QString chosen = folder.filePath(QStringLiteral("harbour_at_dusk.png"));
  // The picture is 4:3, so the 1280 by 720 image found in the cache later must be a converted
  // cover and not the chosen file itself.
  ASSERT_TRUE(testing_support::writeTestFile(
      chosen, testing_support::encodedImage(testing_support::filledImage(1600, 1200, QColor(40, 70, 120)), "PNG")));
  PickCoverImage pick = [chosen]() -> QCoro::Task<std::optional<QString>> { co_return chosen; };
  platform::ProviderContainer container(std::vector<platform::Override>{
      platform::override(serverUrlProvider, local.url()),
      platform::override(refreshTokenStoreProvider,
                         std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
      platform::override(pickCoverImageProvider, pick),
      platform::override(assetCacheRootProvider, DirectoryAssetSource::RootResolver([root]() -> QCoro::Task<QString> {
                           co_return root;
                         }))});
  await(container.read(authProvider.future()));
  await(container.read(authProvider.notifier()).signInDev("Gail"));
  const Campaign campaign = await(container.read(campaignRepositoryProvider)->create("Moonfall"));
  KitTestWindow kit({900, 600}, ReduceMotion::on);
  auto* host = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(host)));
  platform::Subscription watch = container.listen(campaignsProvider, [](const auto&) {});
  ASSERT_TRUE(waitUntil([&] { return container.read(campaignsProvider).hasValue(); }));

  // Detached because the task completes when the dialog closes; awaiting it here would block
  // before any button could be pressed.
  platform::detach(showCoverPicker(host, container, campaign), "cover", {});
  CoverPicker* picker = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (picker = kit.window().findChild<CoverPicker*>()) != nullptr; }));
  ASSERT_TRUE(picker->chooseButton()->isVisible());
  picker->chooseButton()->press();
  // Checked without a wait: the replaced chooser answers without suspending, so the dialog has to
  // be busy by the time the press returns.
  ASSERT_TRUE(picker->isBusy());
  EXPECT_EQ(picker->chooseButton()->label(), QStringLiteral("Uploading…"));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("cover-picker-real-upload"));
  // A failed upload ends the busy state too, so the error is checked separately.
  ASSERT_TRUE(waitUntil([&] { return !picker->isBusy(); }));
  EXPECT_FALSE(picker->error().has_value());

  // The campaign's cover is the new asset, which this device holds in its cache and never downloads.
  const std::optional<Campaign> saved = [&]() -> std::optional<Campaign> {
    for (const Campaign& each : await(container.read(campaignRepositoryProvider)->list()))
      if (each.id() == campaign.id()) return each;
    return std::nullopt;
  }();
  ASSERT_TRUE(saved && saved->coverAssetId());
  const QString assetId = *saved->coverAssetId();
  QFile image(root + QLatin1Char('/') + assetId + QStringLiteral("/image"));
  ASSERT_TRUE(image.open(QIODevice::ReadOnly));
  EXPECT_EQ(MapTiler::sizeOf(image.readAll()), QSize(1280, 720));
  // Exactly one folder, named after the new asset, may exist. Hidden entries are listed too, so a
  // leftover folder with a dot name would fail the check.
  EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{assetId});
  EXPECT_TRUE(picker->removeButton()->isVisible());
  // The dialog shows it from its signed address.
  EXPECT_TRUE(waitUntil([&] { return picker->cover() && picker->cover()->hasPicture(); }));
  QTest::qWait(200);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("cover-picker-real-upload-done"));
  picker->doneButton()->press();
  while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
}

}  // namespace
}  // namespace app
