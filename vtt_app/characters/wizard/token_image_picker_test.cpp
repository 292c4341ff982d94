/*
 * Drives the token image picker in a test window against a local service, so that uploads,
 * listings and deletes travel as real requests. The fixture signs a user in, pushes a page that
 * hosts the pickers and replaces the file chooser with a queue of prepared answers; what the
 * pickers report back is collected in a list. The tests press the picker's own buttons and tiles
 * and then wait for an effect, since the work runs asynchronously. They cover an upload that is
 * then picked, a file refused for its size before it is sent, and a delete that the service turns
 * down.
 */
#include "vtt_app/characters/wizard/token_image_picker.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <deque>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/assets/token_image_tile.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Gail signed in on the local service, a page for the picker, a cache in a temporary folder and the file
// chooser played by the test.
class TokenImagePickerOnLocalService : public ::testing::Test {
 protected:
  // The order matters: the service has to run before its URL goes into the override, the auth
  // state has to load before the notifier signs in, and the page comes last, so a picker opens for
  // a signed-in user.
  TokenImagePickerOnLocalService() : kit({900, 600}, ReduceMotion::on) {
    EXPECT_TRUE(local.start());
    const QString root = folder.path() + QStringLiteral("/cache");
    // Each call takes one answer from the front of the queue. An empty queue gives nullopt, the
    // same as a cancelled chooser, so a test cancels by queueing nothing.
    PickTokenImage pick = [this]() -> QCoro::Task<std::optional<QString>> {
      std::optional<QString> next = picks.empty() ? std::nullopt : picks.front();
      if (!picks.empty()) picks.pop_front();
      co_return next;
    };
    // Tokens stay in memory and cached pictures go into the temporary folder, so one run leaves
    // nothing behind for the next.
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(serverUrlProvider, local.url()),
        platform::override(refreshTokenStoreProvider,
                           std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
        platform::override(pickTokenImageProvider, pick),
        platform::override(assetCacheRootProvider, DirectoryAssetSource::RootResolver([root]() -> QCoro::Task<QString> {
                             co_return root;
                           }))});
    await(container->read(authProvider.future()));
    await(container->read(authProvider.notifier()).signInDev("Gail"));
    host = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(host)));
  }
  // Members are destroyed in reverse order of declaration, so the container goes before the
  // window. Taking the routes off here lets the pickers leave while the container they were given
  // still exists.
  ~TokenImagePickerOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  // Several pickers can stand on the host at once. They all report into the same list, so a test
  // compares its size before and after or looks at the last entry.
  TokenImagePicker* openPicker(std::optional<QString> campaignId = std::nullopt,
                               std::optional<QString> imageId = std::nullopt) {
    auto* picker = new TokenImagePicker(*container, {.campaignId = campaignId,
                                                     .label = QStringLiteral("Token image"),
                                                     .help = QStringLiteral("Shown on your tokens on the table."),
                                                     .imageId = imageId,
                                                     .onPicked = [this](std::optional<QString> id) { picked.push_back(id); }},
                                        host);
    picker->setGeometry(16, 16, 700, 300);
    picker->show();
    return picker;
  }
  QString pictureFile(const char* name, QColor colour) {
    const QString path = folder.path() + QLatin1Char('/') + QLatin1String(name);
    EXPECT_TRUE(testing_support::writeTestFile(path, testing_support::encodedImage(
                                                         testing_support::filledImage(40, 30, colour), "PNG")));
    return path;
  }
  QString toastText() {
    const BrindleToast* toast = BrindleToast::current(host);
    return toast ? toast->message() : QString();
  }
  // Counts what the service has received since it started. A listing counts as well as an upload,
  // because both have /assets in their path; each match adds 1 and each other request 0.
  std::size_t assetRequests() {
    std::size_t count = 0;
    for (const auto& request : local.service().requests()) count += request.path.contains(QStringLiteral("/assets"));
    return count;
  }
  // Uploads a picture through a picker and gives its new id.
  QString uploaded(TokenImagePicker* picker, const char* name) {
    picks.push_back(pictureFile(name, Qt::red));
    // Taken before the press because the list may already hold earlier picks: with one entry
    // there, the wait ends at two. It also waits for isUploading to turn false, so the caller gets
    // back a picker that is ready again.
    const std::size_t before = picked.size();
    picker->findChild<BrindleButton*>(QStringLiteral("token-image-upload"))->press();
    EXPECT_TRUE(waitUntil([&] { return picked.size() > before && !picker->isUploading(); }));
    return picked.back().value_or(QString());
  }
  Route* dialogRoute() { return kit.stack().current()->isDialog() ? kit.stack().current() : nullptr; }

  testing_support::LocalService local;
  QTemporaryDir folder;
  KitTestWindow kit;
  std::unique_ptr<platform::ProviderContainer> container;
  // Owned by its route once pushed; kept here as the parent of the pickers and the place to look
  // for a toast.
  QWidget* host = nullptr;
  std::deque<std::optional<QString>> picks;
  // The reported ids in order; nullopt stands for the choice of no picture.
  std::vector<std::optional<QString>> picked;
};

TEST_F(TokenImagePickerOnLocalService, UploadsListsAndPicksAPicture) {
  TokenImagePicker* picker = openPicker();
  ASSERT_TRUE(waitUntil([&] { return picker->findChild<BrindleButton*>(QStringLiteral("token-image-upload")); }));
  const QString id = uploaded(picker, "wolf.png");
  ASSERT_FALSE(id.isEmpty());
  EXPECT_TRUE(waitUntil([&] { return picker->listed() == std::vector<QString>{id}; }));
  // The test plays the owner here: the picker reported the new id, and the owner hands it back as
  // the current one.
  picker->setImageId(id);
  auto* tile = picker->findChild<TokenImageTile*>(QStringLiteral("token-image-") + id);
  ASSERT_NE(tile, nullptr);
  EXPECT_TRUE(tile->isSelected());
  EXPECT_EQ(tile->deleteButton(), nullptr);  // the current picture cannot be deleted
  // The tile is looked up again on each try, so a tile replaced in the meantime is not read
  // through an old pointer.
  EXPECT_TRUE(waitUntil([&] {
    auto* now = picker->findChild<TokenImageTile*>(QStringLiteral("token-image-") + id);
    return now && now->picture() == TokenImageTile::Picture::shown;
  }));
  // A second picker reads the picture from the cache and offers to delete it once it is not current.
  TokenImagePicker* other = openPicker(std::nullopt, QStringLiteral("elsewhere-id"));
  // The list holds just the one uploaded id, while shownTokenImages gives what is to be shown: the
  // current id is missing from the list, so it is put in front and makes two entries.
  EXPECT_TRUE(waitUntil([&] { return other->listed() == std::vector<QString>{id}; }));
  EXPECT_EQ(shownTokenImages(QStringLiteral("elsewhere-id"), other->listed()),
            (std::vector<QString>{QStringLiteral("elsewhere-id"), id}));  // the unlisted current one first
  const auto elsewhere = [&] { return other->findChild<TokenImageTile*>(QStringLiteral("token-image-elsewhere-id")); };
  ASSERT_NE(elsewhere(), nullptr);
  EXPECT_TRUE(elsewhere()->isSelected());
  EXPECT_EQ(elsewhere()->deleteButton(), nullptr);
  // It cannot be read from this scope: the error icon, and it can still be chosen.
  EXPECT_TRUE(waitUntil([&] { return elsewhere()->picture() == TokenImageTile::Picture::failed; }));
  elsewhere()->press();
  EXPECT_EQ(picked.back(), std::optional<QString>(QStringLiteral("elsewhere-id")));
  EXPECT_NE(other->findChild<TokenImageTile*>(QStringLiteral("token-image-") + id)->deleteButton(), nullptr);
  other->findChild<TokenImageTile*>(QStringLiteral("token-image-none"))->press();
  EXPECT_EQ(picked.back(), std::nullopt);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("token-image-picker"));
}

TEST_F(TokenImagePickerOnLocalService, RefusesAFileOverTheLimitBeforeAnyRequest) {
  TokenImagePicker* picker = openPicker();
  // The first listing must be counted before the upload is tried. Otherwise the later check for
  // exactly one request could not tell a late listing from an upload that was sent.
  ASSERT_TRUE(waitUntil([&] { return !picker->listed().size() && assetRequests() == 1; }));
  const QString big = folder.path() + QStringLiteral("/huge.png");
  QFile file(big);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // This makes a file of 25 * 1048576 = 26214400 bytes with no picture data in it, so its size
  // alone has to cause the refusal.
  ASSERT_TRUE(file.resize(qint64{25} * 1048576));
  file.close();
  picks.push_back(big);
  picker->findChild<BrindleButton*>(QStringLiteral("token-image-upload"))->press();
  ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), QStringLiteral("The file is bigger than 20 MB"));
  EXPECT_EQ(assetRequests(), 1u);  // the listing only
  EXPECT_TRUE(picked.empty());
  // Cancelling the chooser changes nothing.
  picker->findChild<BrindleButton*>(QStringLiteral("token-image-upload"))->press();
  // The queue is empty, so the chooser gives nullopt. Nothing happens that could be waited for,
  // and a fixed pause gives an unwanted request or pick time to show up.
  QTest::qWait(50);
  EXPECT_TRUE(picked.empty());
  EXPECT_EQ(assetRequests(), 1u);
}

TEST_F(TokenImagePickerOnLocalService, ARefusedDeleteIsToastedAndTheListStays) {
  const Campaign campaign = await(container->read(campaignRepositoryProvider)->create("Moonfall"));
  TokenImagePicker* picker = openPicker(campaign.id());
  ASSERT_TRUE(waitUntil([&] { return picker->findChild<BrindleButton*>(QStringLiteral("token-image-upload")); }));
  const QString id = uploaded(picker, "bear.png");
  ASSERT_TRUE(waitUntil([&] { return picker->listed().size() == 1; }));
  // A character of the campaign shows it.
  const auto characters = container->read(characterRepositoryProvider);
  Character hero = await(characters->create(campaign.id(), QStringLiteral("Bryn"), rules::CharacterBuild()));
  await(characters->update(hero.copyWith({.tokenImageId = [id] { return std::optional<QString>(id); }})));
  // This picker was opened without a current image and was not given one after the upload, so the
  // tile has a delete button to press.
  picker->findChild<TokenImageTile*>(QStringLiteral("token-image-") + id)->deleteButton()->press();
  BrindleDialog* question = nullptr;
  // The assignment inside the condition keeps the dialog that the last, successful try found.
  ASSERT_TRUE(waitUntil([&] { return dialogRoute() && (question = dialogRoute()->page()->findChild<BrindleDialog*>()); }));
  EXPECT_EQ(question->titleLabel()->text(), QStringLiteral("Delete this image?"));
  testing_support::saveSnapshot(kit.window(), QStringLiteral("token-image-delete-question"));
  BrindleButton* yes = nullptr;
  for (BrindleButton* button : question->findChildren<BrindleButton*>()) {
    if (button->label() == QStringLiteral("Delete")) yes = button;
  }
  ASSERT_NE(yes, nullptr);
  yes->press();
  ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), QStringLiteral("A character in this campaign shows that image."));
  EXPECT_EQ(picker->listed(), std::vector<QString>{id});
}

}  // namespace
}  // namespace app::characters
