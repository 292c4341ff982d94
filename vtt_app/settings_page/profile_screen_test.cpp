/*
 * Drives the profile page in a test window against a local service and checks both what the page
 * shows and which requests the service got. The fixture signs Pat in, opens the page and goes on
 * once the name field shows; a test then presses widgets found by their object names and polls
 * with waitUntil, since the answers arrive through the event loop. The file chooser is replaced
 * through its provider, so a test sets chosen before it presses the change button.
 */
#include "vtt_app/settings_page/profile_screen.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "testing/local_service_users.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/profile/profile_controller.h"
#include "vtt_app/settings_page/photo_crop.h"
#include "vtt_app/tabletop/activity/activity_colors.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/route.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The kit dialog around `inside`.
QWidget* profileCropDialogBox(QWidget* inside) {
  // The walk starts at the widget itself, so a dialog passed in is its own answer; null when no
  // dialog encloses it.
  QWidget* box = inside;
  while (box && !qobject_cast<BrindleDialog*>(box)) box = box->parentWidget();
  return box;
}


class ProfilePageTest : public testing_support::LocalServiceUsers {
 protected:
  ProfilePageTest() : kit({1000, 900}, ReduceMotion::on) {}

  std::vector<platform::Override> moreOverrides() override {
    // The lambda reads chosen when the page asks for a file, not when the override is made, so a
    // test may set it up to the press.
    return {platform::override(photoFileChooserProvider, PhotoFileChooser([this](QWidget*, FileTypeGroup types) -> QCoro::Task<std::optional<QString>> {
                                 askedTypes = types.extensions;
                                 std::optional<QString> path = chosen;  // a copy: the promise moves what it is given
                                 co_return path;
                               }))};
  }
  platform::ProviderContainer& pat() { return signedIn("Pat"); }
  // Returns once the loaded profile has brought the name field up, so it is of no use to a test
  // whose profile fails to load. EXPECT stands here because ASSERT cannot leave a function that
  // returns a value.
  ProfileScreen* open() {
    ProfileScreen::open(&kit.stack(), pat());
    page = kit.window().findChild<ProfileScreen*>();
    EXPECT_TRUE(waitUntil([&] { return page->nameField()->isVisibleTo(page); }));
    return page;
  }
  std::size_t patches() { return local.service().requests("PATCH", "/api/me").size(); }
  BrindleButton* button(const char* key) { return page->findChild<BrindleButton*>(QString::fromLatin1(key)); }
  // isVisibleTo leaves the window's own state out of the answer. The key must name an existing
  // widget, hidden or not, as the result of the search is used unchecked.
  bool shown(const char* key) { return page->findChild<QWidget*>(QString::fromLatin1(key))->isVisibleTo(page); }
  BrindlePress* swatch(std::string_view name) {
    return page->findChild<BrindlePress*>(QStringLiteral("profile.color.") + QString::fromUtf8(name.data(), qsizetype(name.size())));
  }
  // The crop dialog on screen; a closed one may wait to be deleted.
  PhotoCropDialog* cropBody() {
    for (auto* shown : kit.window().findChildren<PhotoCropDialog*>()) {
      if (Route::of(shown) && Route::of(shown)->isActive()) return shown;
    }
    return nullptr;
  }
  // A real key event, not a call of commitName(), so the way from Enter to the commit is tested
  // too.
  void commitByEnter() {
    page->nameField()->setFocus();
    QTest::keyClick(page->nameField(), Qt::Key_Return);
  }
  void snapshot(const char* name) {
    QTest::qWait(400);
    testing_support::saveSnapshot(kit.window(), QString::fromLatin1(name));
  }

  KitTestWindow kit;
  ProfileScreen* page = nullptr;
  std::optional<QString> chosen;
  QStringList askedTypes;
};

TEST_F(ProfilePageTest, FollowsTheProfilesNameUnlessTheUserIsEditingIt) {
  open();
  EXPECT_EQ(page->nameField()->text(), "Pat");
  EXPECT_FALSE(shown("profile.name.provider")) << "the name is still the provider's";
  EXPECT_FALSE(shown("profile.photo.remove")) << "no uploaded photo";
  snapshot("profile-initial");

  page->nameField()->setText("  Pat  ");
  commitByEnter();
  // A request that must not come gives nothing to wait for; the fixed pause lets a stray one reach
  // the service before the count.
  QTest::qWait(50);
  EXPECT_EQ(patches(), 0u) << "spaces around the unchanged name send nothing";

  page->nameField()->setText("Wren");
  commitByEnter();
  ASSERT_TRUE(waitUntil([&] { return !page->isSavingName() && shown("profile.name.provider"); }));
  EXPECT_EQ(patches(), 1u);
  EXPECT_EQ(button("profile.name.provider")->label(), "Use my Discord name (Pat)");
  snapshot("profile-provider");

  // A change made elsewhere replaces the field, unless the user has typed over it.
  page->nameField()->setText("Wren the Bold");
  // The field holds "Wren the Bold" while the last name known from the service is "Wren", so it
  // counts as edited and the new name leaves it alone.
  await(pat().read(profileProvider.notifier()).rename("Wren Again"));
  EXPECT_EQ(page->nameField()->text(), "Wren the Bold");

  // With the service's present name in the field nothing counts as edited, so the provider's name
  // may replace the text.
  page->nameField()->setText("Wren Again");
  button("profile.name.provider")->press();
  ASSERT_TRUE(waitUntil([&] { return page->nameField()->text() == "Pat"; })) << "the provider's name comes back";
  EXPECT_FALSE(shown("profile.name.provider"));
}

TEST_F(ProfilePageTest, ARefusedNameShowsItsProblemAndTheTableColourIsRinged) {
  open();
  const QColor hashed = ActivityColors::of("dev-pat");
  // No colour has been picked yet, so the ring belongs on the one derived from the user's id and
  // on no other swatch.
  for (const TableColor& colour : ActivityColors::palette()) {
    EXPECT_EQ(*swatch(colour.name)->semantics()->selected, QColor::fromRgba(colour.argb) == hashed) << colour.name;
  }
  page->nameField()->setText("   ");
  commitByEnter();
  ASSERT_TRUE(waitUntil([&] { return page->nameProblem().has_value(); }));
  EXPECT_EQ(*page->nameProblem(), "A display name is 1 to 32 characters.");
  EXPECT_TRUE(shown("profile.name.problem"));
  EXPECT_EQ(page->nameField()->maxLength(), 32);
  snapshot("profile-name-problem");

  // Back to the stored name first: a commit of it sends nothing, so the last PATCH is the
  // colour's.
  page->nameField()->setText("Pat");
  swatch("teal")->press();
  ASSERT_TRUE(waitUntil([&] { return *swatch("teal")->semantics()->selected; }));
  EXPECT_EQ(local.service().requests("PATCH", "/api/me").back().json(), base::Json({{"tableColor", "teal"}}));
}

TEST_F(ProfilePageTest, ChangesThePhotoThroughTheCropDialogWithTheSizeAskedFirst) {
  QTemporaryDir folder;
  const QString path = folder.filePath("exact.png");
  QByteArray bytes = testing_support::encodedImage(testing_support::filledImage(64, 48, Qt::darkGreen), "PNG");
  // Pads the small picture to exactly photoFileLimit bytes, the largest size taken; the one byte
  // appended further down makes it too large.
  bytes.append(QByteArray(photoFileLimit - bytes.size(), '\0'));  // trailing bytes the decoder ignores
  ASSERT_TRUE(testing_support::writeTestFile(path, bytes));
  chosen = path;
  open();

  button("profile.photo.change")->press();
  ASSERT_TRUE(waitUntil([&] { return cropBody() && cropBody()->crop().has_value(); })) << "a file of exactly 5 MiB is taken";
  EXPECT_EQ(askedTypes, (QStringList{"png", "jpg", "jpeg", "webp"}));
  profileCropDialogBox(cropBody())->findChild<BrindleButton*>("crop.save")->press();
  ASSERT_TRUE(waitUntil([&] { return cropBody() == nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return shown("profile.photo.remove"); }));
  EXPECT_EQ(decodePhoto(local.photoOf("dev-pat")).size(), QSize(256, 256));
  snapshot("profile-photo");

  bytes.append('\0');
  ASSERT_TRUE(testing_support::writeTestFile(path, bytes));
  button("profile.photo.change")->press();
  // The dialog opens for the oversized file as well, but shows the problem in place of a crop.
  ASSERT_TRUE(waitUntil([&] { return cropBody() != nullptr; }));
  EXPECT_EQ(cropBody()->problem(), QString("That file is over 5 MB. Pick a smaller picture."));
  profileCropDialogBox(cropBody())->findChild<BrindleButton*>("crop.cancel")->press();
  ASSERT_TRUE(waitUntil([&] { return cropBody() == nullptr; }));

  button("profile.photo.remove")->press();
  ASSERT_TRUE(waitUntil([&] { return !shown("profile.photo.remove"); }));
  EXPECT_TRUE(local.photoOf("dev-pat").isEmpty());
}

TEST_F(ProfilePageTest, AProfileThatCannotLoadOffersTryAgain) {
  platform::ProviderContainer& container = pat();
  // Set after the sign-in and before the page opens, so the failure meets the page's profile and
  // not the sign-in.
  local.service().on("GET", "/api/me", testing_support::Reply::problem(503, "UNAVAILABLE", "The profiles are resting."));
  ProfileScreen::open(&kit.stack(), container);
  page = kit.window().findChild<ProfileScreen*>();
  BrindleButton* retry = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    retry = button("profile.retry");
    return retry && retry->isVisibleTo(page);
  }));
  QStringList problems;
  for (auto* line : page->findChildren<PanelProblem*>()) {
    if (line->isVisibleTo(page)) problems << line->text();
  }
  EXPECT_EQ(problems, QStringList{"The profiles are resting."});
  EXPECT_FALSE(page->nameField()->isVisibleTo(page));
  snapshot("profile-error");
}

}  // namespace
}  // namespace app
