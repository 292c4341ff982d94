/*
 * Runs the account section and the deletion dialog in a test window against a local service, and
 * checks their wording, their button states and what is left on disk after a deletion. The fixture
 * answers the storage and preview requests from two members, so a test first assigns the reply and
 * then places the section, opens the dialog or invalidates a provider. Answers arrive
 * asynchronously, so a test waits for a text or button that marks the new state before it checks
 * the rest. Widgets are found by object name.
 */
#include "vtt_app/settings_page/account_section.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QTest>
#include <map>

#include "testing/local_service_users.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/assets/asset_cache_index.h"
#include "vtt_app/book/support_file.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/settings_page/account_providers.h"
#include "vtt_app/settings_page/settings_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::Reply;
using testing_support::waitUntil;

// The kit dialog around `inside`.
QWidget* accountDialogBox(QWidget* inside) {
  // The cancel and delete buttons are handed to the dialog's body from outside, so the tests
  // search from the surrounding kit dialog, not from the body. The result is null when no ancestor
  // is a BrindleDialog.
  QWidget* box = inside;
  while (box && !qobject_cast<BrindleDialog*>(box)) box = box->parentWidget();
  return box;
}


class AccountSectionTest : public testing_support::LocalServiceUsers {
 protected:
  AccountSectionTest() : kit({1000, 800}, ReduceMotion::on) {
    // The handlers read the members at each request, so assigning storageReply or previewReply in
    // the middle of a test changes the next answer without registering a handler again.
    local.service().on("GET", "/api/me/storage", [this](const testing_support::RecordedRequest&) { return storageReply; });
    local.service().on("GET", "/api/me/deletion", [this](const testing_support::RecordedRequest&) { return previewReply; });
  }

  // The layout makes the section a child of the holder, and the holder goes to the route.
  // `section` is therefore a plain pointer that is good only while that route lives.
  void place(platform::ProviderContainer& container) {
    auto holder = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(holder.get());
    column->setContentsMargins(40, 24, 40, 24);
    section = new AccountSection(container);
    column->addWidget(section);
    holder->setAutoFillBackground(true);
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(holder), RouteSettings{"settings", {}}));
  }
  QStringList texts(QWidget* in) {
    QStringList all;
    for (QLabel* label : in->findChildren<QLabel*>()) {
      // isVisibleTo asks whether the label would show if the window did. Labels under a hidden
      // parent are left out, so a text in the list is one the user could see at this moment.
      if (label->isVisibleTo(&kit.window()) && !label->text().isEmpty()) all << label->text();
    }
    return all;
  }
  QStringList sectionTexts() { return texts(section); }
  // Gives null when there is no such button, which the tests also use to check that a button is
  // absent.
  BrindleButton* button(QWidget* in, const char* key) { return in->findChild<BrindleButton*>(QString::fromLatin1(key)); }
  // Needs place() to have run, because it goes through `section` without a check.
  QString firstRow() { return section->findChild<SettingsRow*>("settings.account.who")->titleLabel()->text(); }
  // The dialog on screen; a closed one may wait to be deleted.
  DeleteAccountDialog* dialog() {
    for (auto* shown : kit.window().findChildren<DeleteAccountDialog*>()) {
      if (Route::of(shown) && Route::of(shown)->isActive()) return shown;
    }
    return nullptr;
  }
  void openDeletion(platform::ProviderContainer& container, const QString& name) {
    // Tests that open the dialog directly have placed no page, so an empty one goes beneath it.
    // With a page already on the stack nothing is added.
    if (kit.stack().routes().empty()) {
      kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{"under", {}}));
    }
    // The task ends only when the dialog closes, so it is detached. Awaiting it here would keep
    // the test from ever pressing a button.
    platform::detach(showDeleteAccountDialog(&kit.stack(), container, name), "deletion dialog", {});
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
  }
  void snapshot(QWidget& widget, const char* name) {
    // Lets the event loop run for 400 ms so that pending layout and painting are done before the
    // picture is taken.
    QTest::qWait(400);
    testing_support::saveSnapshot(widget, QString::fromLatin1(name));
  }

  // Holds an entry for each part of the preview. The player counts 0, 1 and 3 cover the wording
  // without a count, the singular and the plural. The uploads are 5872026 bytes, which divided by
  // 1048576 gives 5.6 MB.
  static base::Json fullPreview() {
    return {{"gmCampaigns", {{{"name", "Moor"}, {"playerCount", 0}}, {{"name", "Fen"}, {"playerCount", 1}}, {{"name", "Tor"}, {"playerCount", 3}}}},
            {"memberCampaigns", {{{"name", "Heath"}}}},
            {"charactersPassed", {{{"name", "Wren"}, {"campaignName", "Heath"}, {"toGm", "Gail"}}}},
            {"homebrewEntries", 1},
            {"characters", {"Brannoc Vell"}},
            {"uploadsBytes", 5872026}};
  }

  // Derived members are destroyed before the base fixture's, so the window goes first, and with it
  // the widgets that hold a reference to a container and their subscriptions.
  KitTestWindow kit;
  AccountSection* section = nullptr;
  Reply storageReply = Reply::json({{"totalBytes", 0}, {"campaigns", base::Json::array()}, {"homebrewBytes", 0}});
  Reply previewReply = Reply::json(fullPreview());
};

// Takes one section through four answers in turn (nothing uploaded, some uploads, a failure, and
// recovery by the retry button) to show that it follows the provider without being placed again.
TEST_F(AccountSectionTest, StorageWordsTheTotalsAndListsEveryCampaign) {
  storageReply = Reply::json({{"totalBytes", 0},
                              {"campaigns", {{{"campaignId", "c1"}, {"name", "Moor"}, {"bytes", 0}, {"limitBytes", nullptr}}}},
                              {"homebrewBytes", 0}});
  platform::ProviderContainer& pat = signedIn("Pat");
  place(pat);
  // Storage and profile are separate requests that may finish in either order, so the wait covers
  // both. Without the second condition the check of the first row could still see the loading
  // text.
  ASSERT_TRUE(waitUntil([&] {
    return sectionTexts().contains("You haven’t uploaded anything yet.") && firstRow() != "Signed in";
  }));
  EXPECT_TRUE(sectionTexts().contains("Moor"));
  EXPECT_TRUE(sectionTexts().contains("0 bytes"));
  EXPECT_FALSE(sectionTexts().contains("Homebrew")) << "no homebrew bytes, no line";
  EXPECT_EQ(firstRow(), "Signed in as Pat");
  ASSERT_TRUE(waitUntil([&] { return button(section, "settings.connectedApps") != nullptr; })) << "the service offers them";

  // The total is 5873562 bytes, which still rounds to 5.6 MB. The limit of 1073741824 bytes is 1
  // GB and 1536 bytes are 1.5 KB. The null limit above gave a bare "0 bytes", while a number adds
  // the "of 1 GB".
  storageReply = Reply::json({{"totalBytes", 5872026 + 1536},
                              {"campaigns", {{{"campaignId", "c1"}, {"name", "Sample campaign"}, {"bytes", 5872026},
                                              {"limitBytes", 1073741824}}}},
                              {"homebrewBytes", 1536}});
  // A new reply alone changes nothing on screen. Invalidating the provider makes it ask the
  // service again.
  pat.invalidate(storageProvider);
  ASSERT_TRUE(waitUntil([&] { return sectionTexts().contains("5.6 MB of 1 GB"); }));
  EXPECT_TRUE(sectionTexts().contains("You’ve uploaded 5.6 MB."));
  EXPECT_TRUE(sectionTexts().contains("Homebrew"));
  EXPECT_TRUE(sectionTexts().contains("1.5 KB"));
  snapshot(kit.window(), "account-storage");

  storageReply = Reply::problem(503, "UNAVAILABLE", "Storage figures are resting.");
  pat.invalidate(storageProvider);
  ASSERT_TRUE(waitUntil([&] { return button(section, "settings.storage.retry") != nullptr; }));
  EXPECT_TRUE(sectionTexts().contains("Storage figures are resting."));
  snapshot(kit.window(), "account-error");
  // The good reply has to be in place before the press, since the press is what sends the next
  // request.
  storageReply = Reply::json({{"totalBytes", 0}, {"campaigns", base::Json::array()}, {"homebrewBytes", 0}});
  button(section, "settings.storage.retry")->press();
  ASSERT_TRUE(waitUntil([&] { return sectionTexts().contains("You haven’t uploaded anything yet."); }));
}

// The silent replies keep profile and storage in their loading state. Deletion has to wait because
// its dialog compares the typed text with the profile's display name.
TEST_F(AccountSectionTest, WhileTheProfileLoadsTheRowSaysSignedInAndDeletionWaits) {
  platform::ProviderContainer& pat = signedIn("Pat");
  local.setMcpOffered(false);
  local.service().on("GET", "/api/me", Reply::silent());
  storageReply = Reply::silent();
  place(pat);
  // Nothing is going to change on screen that could be waited for, so the test gives the section a
  // fixed time instead.
  QTest::qWait(100);
  EXPECT_EQ(firstRow(), "Signed in");
  EXPECT_FALSE(button(section, "settings.delete")->isEnabledPress());
  EXPECT_TRUE(sectionTexts().contains("Adding up your uploads…"));
  EXPECT_EQ(button(section, "settings.connectedApps"), nullptr) << "no assistant connections on this service";
  snapshot(kit.window(), "account-loading");
}

// Until the preview has arrived the user can't know what would be deleted, so neither the name
// field nor the delete button may be usable, while cancelling must still work.
TEST_F(AccountSectionTest, WhileThePreviewLoadsOnlyCancelWorks) {
  platform::ProviderContainer& pat = signedIn("Pat");
  previewReply = Reply::silent();
  openDeletion(pat, "Pat");
  EXPECT_FALSE(dialog()->nameField()->isVisibleTo(dialog())) << "no name field before the preview";
  EXPECT_FALSE(button(accountDialogBox(dialog()), "delete.confirm")->isEnabledPress());
  snapshot(*accountDialogBox(dialog()), "delete-loading");
  button(accountDialogBox(dialog()), "delete.cancel")->press();
  ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
}

TEST_F(AccountSectionTest, TheDeletionDialogWordsThePreviewAndTakesTheNameInAnyCase) {
  platform::ProviderContainer& pat = signedIn("Pat");
  openDeletion(pat, "Pat");
  ASSERT_TRUE(waitUntil([&] { return dialog()->nameField()->isVisibleTo(dialog()); }));
  const QStringList shown = texts(dialog());
  for (const char* line : {"This can’t be undone.", "Deleted for everyone", "· Moor", "· Fen (1 player)", "· Tor (3 players)",
                           "You leave", "· Heath", "Your characters are deleted", "· Brannoc Vell",
                           "Your characters pass to the GM", "· Wren in Heath, to Gail", "Deleted", "· 1 homebrew entry",
                           "· Your uploads (5.6 MB)", "Type Pat to confirm"}) {
    EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line;
  }
  // The preview is ready here but the field is empty, so this shows that the name alone holds the
  // button back.
  EXPECT_FALSE(button(accountDialogBox(dialog()), "delete.confirm")->isEnabledPress());
  snapshot(*accountDialogBox(dialog()), "delete-preview");

  // Refused by the service: the reason under the field, and the typed text sent as it stands.
  dialog()->nameField()->setText("  pAT ");
  EXPECT_TRUE(button(accountDialogBox(dialog()), "delete.confirm")->isEnabledPress());
  // The delay of 1500 ms keeps the deletion running while the busy label, the disabled cancel, the
  // Escape key and the snapshot with its own 400 ms wait are gone through.
  local.service().on("DELETE", "/api/me", Reply::problem(400, "VALIDATION_FAILED", "Type your display name to confirm.").after(std::chrono::milliseconds(1500)));
  button(accountDialogBox(dialog()), "delete.confirm")->press();
  ASSERT_TRUE(waitUntil([&] { return dialog()->isDeleting(); }));
  EXPECT_EQ(button(accountDialogBox(dialog()), "delete.confirm")->label(), "Deleting…");
  EXPECT_FALSE(button(accountDialogBox(dialog()), "delete.cancel")->isEnabledPress());
  // Escape must not close the dialog during a deletion. The wait below would fail if it had,
  // because dialog() would then be null.
  QTest::keyClick(dialog(), Qt::Key_Escape);
  snapshot(*accountDialogBox(dialog()), "delete-deleting");
  ASSERT_TRUE(waitUntil([&] { return dialog() && !dialog()->isDeleting(); })) << "nothing closed it meanwhile";
  EXPECT_EQ(dialog()->errorText(), "Type your display name to confirm.");
  EXPECT_EQ(local.service().requests("DELETE", "/api/me").back().json(), base::Json({{"confirmName", "  pAT "}}));
  snapshot(*accountDialogBox(dialog()), "delete-refused");
}

// What this computer keeps for Pat's campaign and for Gail's, and the cached pictures each of them read.
TEST_F(AccountSectionTest, ADeletionRemovesTheAccountsLocalDataAndAFailedOneRemovesNothing) {
  platform::ProviderContainer& pat = signedIn("Pat");
  platform::ProviderContainer& gail = signedIn("Gail");
  const std::string pats = testing_support::await(pat.read(campaignRepositoryProvider)->create("Heath")).id().toStdString();
  const std::string gails = testing_support::await(gail.read(campaignRepositoryProvider)->create("Moor")).id().toStdString();
  // Read before the deletion, since afterwards Pat's container has no signed-in user to ask.
  const std::string patId = signedInUserId(pat)->toStdString(), gailId = signedInUserId(gail)->toStdString();
  const QDir support(SupportJsonFile::supportFolder());
  const QDir cache(support.filePath("asset-cache"));
  const auto both = [&](const base::Json& value) { return base::Json{{pats, value}, {gails, value}}; };
  const auto text = [](const base::Json& value) { return QByteArray::fromStdString(value.dump()); };
  // One picture was read by Pat, one by Gail and one by both. Deleting Pat must remove the first
  // with its file, leave the second, and only strike Pat from the users of the third, so three
  // entries become two.
  const base::Json cacheIndex = {{"assets",
                                  {{"pats", {{"bytes", 1}, {"lastUse", 1}, {"users", {patId}}}},
                                   {"gails", {{"bytes", 1}, {"lastUse", 1}, {"users", {gailId}}}},
                                   {"shared", {{"bytes", 1}, {"lastUse", 1}, {"users", {gailId, patId}}}}}}};
  const QString indexFile = QStringLiteral("asset-cache/") + AssetCacheIndex::fileName;
  // The map keeps the exact bytes written, which later serve both to show that a failed deletion
  // touched nothing and to work out what should remain.
  std::map<QString, QByteArray> files{
      {"run_guide.json", text(both({{"closed", true}}))},
      {"prep_guide.json", text(both({{"s1", {{"closed", true}}}}))},
      {"library_recent.json", text(both({"e1"}))},
      {"book_reader.json", text({{"view", "book"}, {"place", {{pats, "n1"}, {gails, "n2"}}}})},
      {"last_campaign", QByteArray::fromStdString(pats + "\n2024-05-01T10:00:00.000Z")},
      {indexFile, text(cacheIndex)},
      {"asset-cache/pats/image", "p"},
      {"asset-cache/gails/image", "g"},
      {"asset-cache/shared/image", "s"}};
  for (const auto& [name, bytes] : files) ASSERT_TRUE(testing_support::writeTestFile(support.filePath(name), bytes)) << name.toStdString();
  const auto read = [&](const QString& name) {
    QFile file(support.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<gone>");
  };
  // Parsing with exceptions off turns unreadable bytes, such as the "<gone>" of a missing file,
  // into a value that fails the comparison instead of throwing.
  const auto json = [&](const QString& name) { return base::Json::parse(read(name).toStdString(), nullptr, false); };

  openDeletion(pat, "Pat");
  ASSERT_TRUE(waitUntil([&] { return dialog()->nameField()->isVisibleTo(dialog()); }));
  dialog()->nameField()->setText("Pat");
  local.service().on("DELETE", "/api/me", Reply::problem(503, "UNAVAILABLE", "Try again later."));
  button(accountDialogBox(dialog()), "delete.confirm")->press();
  ASSERT_TRUE(waitUntil([&] { return !dialog()->errorText().isEmpty(); }));
  for (const auto& [name, bytes] : files) EXPECT_EQ(read(name), bytes) << "a failed deletion kept " << name.toStdString();

  // The dialog is still open with the name typed, so after the refusal a second press is enough to
  // try again.
  local.service().on("DELETE", "/api/me", Reply::empty(204));
  button(accountDialogBox(dialog()), "delete.confirm")->press();
  // The last campaign goes last.
  ASSERT_TRUE(waitUntil([&] { return !QFile::exists(support.filePath("last_campaign")); }));
  EXPECT_FALSE(signedInUserId(pat));
  for (const QString name : {"run_guide.json", "prep_guide.json", "library_recent.json"})
    EXPECT_EQ(json(name), base::Json({{gails, base::Json::parse(files[name].toStdString())[gails]}})) << name.toStdString();
  // The view isn't tied to a campaign, so it stays. Only the place kept under Pat's campaign goes.
  EXPECT_EQ(json("book_reader.json"), base::Json({{"view", "book"}, {"place", {{gails, "n2"}}}}));
  EXPECT_FALSE(QFile::exists(cache.filePath("pats")));
  EXPECT_EQ(read("asset-cache/gails/image"), "g");
  EXPECT_EQ(read("asset-cache/shared/image"), "s");
  // The index gets a wait of its own, so the test doesn't depend on it being rewritten by the time
  // last_campaign is gone.
  ASSERT_TRUE(waitUntil([&] { return json(indexFile)["assets"].size() == 2; }));
  EXPECT_EQ(json(indexFile)["assets"]["shared"]["users"], base::Json({gailId}));
  for (const auto& [name, bytes] : files) QFile::remove(support.filePath(name));
}

// A preview that lacks one field counts as unreadable as a whole. Reading the missing number as
// zero would let the user confirm a deletion without knowing its full extent.
TEST_F(AccountSectionTest, AnUnreadablePreviewKeepsDeletionDisabled) {
  platform::ProviderContainer& pat = signedIn("Pat");
  base::Json broken = fullPreview();
  broken.erase("homebrewEntries");
  previewReply = Reply::json(broken);
  openDeletion(pat, "Pat");
  ASSERT_TRUE(waitUntil([&] { return texts(dialog()).contains("Something went wrong. Try again."); }));
  EXPECT_FALSE(dialog()->nameField()->isVisibleTo(dialog()));
  EXPECT_FALSE(button(accountDialogBox(dialog()), "delete.confirm")->isEnabledPress());
  EXPECT_TRUE(button(accountDialogBox(dialog()), "delete.cancel")->isEnabledPress());
}

}  // namespace
}  // namespace app
