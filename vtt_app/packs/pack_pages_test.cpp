/*
 * Exercises the pack pages, first as plain functions that word rows and facts, then as live pages
 * in a test window. A shared fixture puts a home page on the stack and replaces the file pickers,
 * the stores and the campaign hook with answers a test sets or reads. One derived fixture talks to
 * a local service that keeps packs and runs jobs, the other to a service with scripted replies.
 * Tests press the real controls and wait on conditions while the event loop runs the work. Pages
 * have to be closed before their container goes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_service.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/app/guide_notes_store.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/packs/export_pack_dialog.h"
#include "vtt_app/packs/pack_hooks.h"
#include "vtt_app/packs/pack_library_screen.h"
#include "vtt_app/packs/pack_line_list.h"
#include "vtt_app/packs/pack_preview_screen.h"
#include "vtt_app/packs/pack_providers.h"
#include "vtt_app/packs/pack_actions.h"
#include "vtt_app/packs/pack_entry_rows.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Keys in `record` replace or extend the defaults, so a case lists only what matters to it. The
// default size, 3145728 bytes, is 3 × 1024 × 1024 and reads as "3 MB".
PackSummary packPagesPack(base::Json record) {
  base::Json object = {{"id", "p1"}, {"name", "Sunken Keep"}, {"bytes", 3145728}};
  for (auto& [key, value] : record.items()) object[key] = value;
  return PackSummary::fromJson(object);
}

TEST(PackLibraryText, NamesUploadsAndWordsEachRow) {
  // One suffix is taken off, whatever its case: "Keep.v2.zip" loses only ".zip", and "Keep.pack"
  // has neither suffix and stays whole.
  EXPECT_EQ(PackLibraryScreen::uploadName("Keep.BRINDLEMOOR-PACK.ZIP"), "Keep");
  EXPECT_EQ(PackLibraryScreen::uploadName("Keep.Zip"), "Keep");
  EXPECT_EQ(PackLibraryScreen::uploadName("Keep.v2.zip"), "Keep.v2");
  EXPECT_EQ(PackLibraryScreen::uploadName("Keep.pack"), "Keep.pack");

  const LocalZone utc = LocalZone::fixed(0s, "UTC");
  // Days are counted by the calendar of the zone, not by 24 hours: 23:00 on the 11th is only 16
  // hours before this moment and still reads "yesterday". A time ahead of the clock, 01:00 on the
  // 13th, reads "today".
  const base::Timestamp now = base::Timestamp::parse("2026-03-12T15:00:00Z");
  struct Case {
    base::Json record;
    const char* subtitle;
    const char* error;
  };
  const Case cases[] = {
      {base::Json::object(), "Adventure Pack · 3 MB", nullptr},
      {{{"version", 2}, {"createdAt", "2026-03-12T01:00:00Z"}}, "Adventure Pack · version 2 · 3 MB · exported today", nullptr},
      {{{"createdAt", "2026-03-13T01:00:00Z"}}, "Adventure Pack · 3 MB · exported today", nullptr},
      {{{"createdAt", "2026-03-11T23:00:00Z"}}, "Adventure Pack · 3 MB · exported yesterday", nullptr},
      {{{"createdAt", "2026-03-09T12:00:00Z"}}, "Adventure Pack · 3 MB · exported 3 days ago", nullptr},
      {{{"state", "CHECKING"}}, "Checking the file…", nullptr},
      {{{"state", "UPLOADING"}}, "Uploading… (it didn't finish: remove it and upload again)", nullptr},
      {{{"state", "FAILED"}}, nullptr, "This file isn't an Adventure Pack."},
      {{{"state", "FAILED"}, {"error", {{"code", "PACK_UNSAFE"}}}}, nullptr, "This file looks unsafe, so it was refused."},
  };
  // A null in the table means the text must be absent, not merely empty: a failed pack has an
  // error and no subtitle, the others the reverse.
  for (const Case& each : cases) {
    const PackRowView view = PackLibraryScreen::packView(packPagesPack(each.record), now, utc);
    EXPECT_EQ(view.key, "pack-row-p1");
    EXPECT_EQ(view.subtitle, each.subtitle ? std::optional(QString::fromUtf8(each.subtitle)) : std::nullopt) << each.record.dump();
    EXPECT_EQ(view.error, each.error ? std::optional(QString::fromUtf8(each.error)) : std::nullopt) << each.record.dump();
  }

  const auto uploading = [](qint64 sent, qint64 size) {
    return PackLibraryScreen::uploadView(PackLocalUpload{.name = "Keep", .size = size, .sent = sent});
  };
  // Sizes step by 1024: 5242880 is 5 MB and 314572800 is 300 MB, so the shared unit is written
  // once. Where the units differ, as in 1.5 KB of 100 KB, it still stands on both sides or on each
  // its own.
  EXPECT_EQ(uploading(5242880, 314572800).subtitle, "Uploading 5 of 300 MB…");
  EXPECT_EQ(uploading(1536, 102400).subtitle, "Uploading 1.5 KB of 100 KB…");
  EXPECT_DOUBLE_EQ(*uploading(51200, 102400).progress, 0.5);
  EXPECT_LT(*uploading(0, 0).progress, 0);  // an empty file: a bar without a known fraction
  // A job id moves the row from uploading to checking, whatever was sent, and the bar loses its
  // fraction.
  const PackRowView checking = PackLibraryScreen::uploadView(PackLocalUpload{.name = "Keep", .size = 9, .jobId = "j"});
  EXPECT_EQ(checking.subtitle, "Checking the file…");
  EXPECT_LT(*checking.progress, 0);
  // An error wins over the job id: the row shows the error and no bar at all.
  const PackRowView failed = PackLibraryScreen::uploadView(PackLocalUpload{.name = "Keep", .jobId = "j", .error = "No."});
  EXPECT_EQ(failed.error, "No.");
  EXPECT_FALSE(failed.progress);
  EXPECT_EQ(PackRow::initialOf("  keep"), "K");
  EXPECT_EQ(PackRow::initialOf("   "), "?");
}

TEST(PackPreviewText, TheFactsCountWhatIsMissingAsNone) {
  PackPreview preview;
  // No "doors" count is given, so walls and doors add up to 40 + 0; with 5 doors below, the same
  // fact becomes 45.
  preview.counts = {{"walls", 40}, {"scenes", 3}};
  const auto facts = PackPreviewScreen::facts(packPagesPack(base::Json::object()), preview);
  ASSERT_EQ(facts.size(), 9u);
  // The record has no version, and the fact then reads 1.
  EXPECT_EQ(facts[0], std::make_pair(QString("Version"), QString("1")));
  EXPECT_EQ(facts[3], std::make_pair(QString("Walls and doors"), QString("40")));
  preview.counts["doors"] = 5;
  EXPECT_EQ(PackPreviewScreen::facts(packPagesPack(base::Json::object()), preview)[3].second, "45");
  EXPECT_EQ(facts[4].second, "0");
  EXPECT_EQ(facts[8], std::make_pair(QString("Size"), QString("3 MB")));

  // The label goes by steps: no book is "None", a book without counts is "Empty", then chapters
  // are counted. As soon as sections are counted they take the place of the chapters, so 4
  // chapters with 2 sections read "2 sections".
  EXPECT_EQ(bookLabel(preview), "None");
  preview.book = true;
  EXPECT_EQ(bookLabel(preview), "Empty");
  preview.counts["chapters"] = 1;
  EXPECT_EQ(bookLabel(preview), "1 chapter");
  preview.counts["chapters"] = 4;
  EXPECT_EQ(bookLabel(preview), "4 chapters");
  preview.counts["sections"] = 2;
  EXPECT_EQ(bookLabel(preview), "2 sections");
  preview.counts["sections"] = 1;
  EXPECT_EQ(bookLabel(preview), "1 section");
}

// The kit window over a home page, with a container for the pages; the campaign page the hall would open
// is a plain page that records its campaign and arrival note.
class PackPagesTest : public ::testing::Test {
 protected:
  // The route takes ownership of the home page; `home` is only a borrowed pointer, used as the
  // context from which pages are opened.
  PackPagesTest() : kit({1280, 800}, ReduceMotion::on) {
    home = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home), RouteSettings{"home", {}}));
    kit.window().show();
  }
  // Runs after a derived fixture's members are gone, so a fixture that owns a container has to
  // close the pages in its own destructor as well.
  ~PackPagesTest() override { closePages(); }
  // Before the container goes: the pages hold their subscriptions.
  void closePages() {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  // The overrides capture the fixture and read its fields when they are called, not when the
  // container is made. A test can therefore set `picked` or `savedTo` at any time before the step
  // that asks for it.
  std::vector<platform::Override> pageOverrides(QUrl service) {
    return {platform::override(serverUrlProvider, std::move(service)),
            platform::override(refreshTokenStoreProvider,
                               std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
            platform::override(guideNotesStoreProvider,
                               [this](platform::Ref&) -> std::shared_ptr<GuideNotesStore> {
                                 // The store gets the folder through a callback, which holds its
                                 // own copy of the path. Notes land in the temporary folder and go
                                 // with it.
                                 const QString path = folder.path();
                                 return std::make_shared<FileGuideNotesStore>([path] { return path; });
                               }),
            platform::override(packFilePickerProvider,
                               [this](platform::Ref&) -> PackFilePicker {
                                 // Shows no dialog: the answer is whatever `picked` holds at the
                                 // call, and an unset value counts as a cancelled choice.
                                 return [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
                                   const std::optional<QString> path = picked;
                                   co_return path;
                                 };
                               }),
            platform::override(packSaveLocationProvider,
                               [this](platform::Ref&) -> PackSaveLocationPicker {
                                 // The same for the place to save a copy; the suggested name
                                 // passed in is ignored.
                                 return [this](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
                                   const std::optional<QString> path = savedTo;
                                   co_return path;
                                 };
                               }),
            platform::override(packHooksProvider, [this](platform::Ref&) {
              // Stands in for the campaign page: it keeps what it was called with for the test to
              // compare, and pushes a plain route so the stack can be checked too.
              return PackHooks{.openCampaign = [this](QWidget* context, platform::ProviderContainer&,
                                                      const QString& campaignId, std::optional<QString> arrival) {
                openedCampaign = campaignId;
                arrivalNote = arrival;
                PageStack::of(context)->push(std::make_unique<BrindleRoute>(
                    std::make_unique<QLabel>(QStringLiteral("campaign")), RouteSettings{"campaign", {}}));
              }};
            })};
  }

  // The cast gives null when the route's page is of another type.
  PackLibraryScreen* openLibrary(platform::ProviderContainer& container) {
    Route* route = PackLibraryScreen::open(home, container);
    EXPECT_EQ(route->settings().name, "packs");
    return qobject_cast<PackLibraryScreen*>(route->page());
  }
  // Answers only for the page on top of the stack and gives null otherwise, which lets it serve
  // directly as a wait condition.
  PackPreviewScreen* shownPreview() {
    Route* route = kit.stack().current();
    return route && route->settings().name == "pack" ? qobject_cast<PackPreviewScreen*>(route->page()) : nullptr;
  }
  // Hidden labels are left out, since they stay in the widget tree. Only labels are read: lines
  // painted by a `PackLineList` don't appear here.
  QString pageTexts(QWidget* page) {
    QStringList texts;
    for (auto* label : page->findChildren<QLabel*>()) {
      if (label->isVisibleTo(page)) texts << label->text();
    }
    return texts.join("\n");
  }
  // A hidden button of the same name is passed over, so null means the page doesn't offer that
  // action at the moment.
  BrindleButton* buttonOn(QWidget* page, const QString& key) {
    for (auto* button : page->findChildren<BrindleButton*>(key)) {
      if (button->isVisibleTo(page)) return button;
    }
    return nullptr;
  }
  // The wait lets pending layout and painting finish before the picture is taken. It costs 150 ms,
  // so a state that is to be pictured has to last longer than that.
  void snapshot(const QString& name) {
    QTest::qWait(150);
    testing_support::saveSnapshot(kit.window(), name);
  }
  // Scrolls the page to its end, as a reader would.
  void scrollToEnd(PackPreviewScreen* page) {
    QTest::qWait(100);  // the page has laid out what it drew last
    QScrollBar* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
    bar->setValue(bar->maximum());
  }
  // The file is closed when `file` leaves scope, so its bytes are written out before the caller
  // uses the path.
  QString writtenPack(const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // Members are destroyed in reverse order, so this one, declared first, outlives the window and
  // the folder.
  testing_support::EventDrain drain;
  KitTestWindow kit;
  QWidget* home = nullptr;
  QTemporaryDir folder;
  // The answers of the two pickers; unset means cancelled.
  std::optional<QString> picked;
  std::optional<QString> savedTo;
  // What the campaign hook was last called with; unset as long as no campaign was opened.
  std::optional<QString> openedCampaign;
  std::optional<QString> arrivalNote;
};

// Against the local service, signed in as Gail.
class PackPagesOnLocalService : public PackPagesTest {
 protected:
  // Checks and creations end at once by default. A test that wants to see the waiting states
  // raises the time itself.
  PackPagesOnLocalService() {
    EXPECT_TRUE(local.start());
    local.setPackCheckTime(0ms);
    local.setPackCreateTime(0ms);
  }
  // The container is a member of this class and would be gone before the base destructor runs,
  // while open pages still hold subscriptions to it. The base's own call then finds nothing left
  // to close.
  ~PackPagesOnLocalService() override { closePages(); }
  // Makes the container and signs in on the first call; later calls return the same one. The auth
  // provider's first value is awaited before the sign-in is started.
  platform::ProviderContainer& gail() {
    if (!container) {
      container = std::make_unique<platform::ProviderContainer>(pageOverrides(local.url()));
      await(container->read(authProvider.future()));
      await(container->read(authProvider.notifier()).signInDev("Gail"));
    }
    return *container;
  }

  // Declared before the container, so the service is still there while the container is being
  // destroyed.
  testing_support::LocalService local;
  std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(PackPagesOnLocalService, UploadsAPackFollowsItsCheckAndCreatesACampaignFromIt) {
  platform::ProviderContainer& user = gail();
  PackLibraryScreen* library = openLibrary(user);
  ASSERT_TRUE(library);
  // The empty lines appear only after the list has been read, so the upload starts from a settled
  // page.
  ASSERT_TRUE(waitUntil([&] { return library->findChild<QLabel*>("packs-empty") != nullptr; }));
  snapshot("pack-library-empty");

  // The suffix in capitals goes through `uploadName` on the way: the row's title, and later the
  // suggested campaign name, must both be "The Old Mill".
  picked = writtenPack("The Old Mill.BRINDLEMOOR-PACK.ZIP", testing_support::LocalService::sampleAdventurePackFile());
  // Long enough to catch the checking row and take its picture, which alone waits 150 ms.
  local.setPackCheckTime(600ms);
  library->upload();
  ASSERT_TRUE(waitUntil([&] { return !library->rows().empty(); }));
  EXPECT_EQ(library->rows().front()->view().title, "The Old Mill");
  ASSERT_TRUE(waitUntil([&] { return library->rows().front()->shownSubtitle() == "Checking the file…"; }));
  EXPECT_EQ(library->rows().front()->bar()->maximum(), 0);  // no known fraction while the service checks
  snapshot("pack-library-checking");

  // The check ends on the pack's own page.
  ASSERT_TRUE(waitUntil([&] { return shownPreview() != nullptr; }, std::chrono::milliseconds(8000)));
  PackPreviewScreen* preview = shownPreview();
  ASSERT_TRUE(waitUntil([&] { return preview->createButton() != nullptr; }));
  // The local upload has done its work once the pack's page opens and is dropped, so the pack
  // doesn't stand in the library twice.
  EXPECT_TRUE(library->uploads().empty());
  const QString texts = pageTexts(preview);
  EXPECT_TRUE(texts.contains("Official Brindlemoor Pack"));
  EXPECT_TRUE(texts.contains("Not from the SRD · 9"));
  EXPECT_TRUE(texts.contains("Changed in the SRD"));
  EXPECT_EQ(preview->nameField()->text(), "The Old Mill");
  EXPECT_EQ(preview->findChildren<PackEntryRow*>().size(), 8u + 2u);  // eight of nine, and the two changed
  ASSERT_TRUE(buttonOn(preview, "pack-show-all"));
  EXPECT_EQ(buttonOn(preview, "pack-show-all")->label(), "Show all 9");

  // Creating waits until the block's end has been on screen.
  EXPECT_FALSE(preview->seen());
  EXPECT_FALSE(preview->createButton()->isEnabledPress());
  EXPECT_EQ(preview->createButton()->toolTip(), "Scroll down to read what isn't from the SRD first");
  // The ninth entry joins the eight, making 11 rows with the two changed ones. This comes before
  // the scrolling because it makes the block longer and moves its end.
  buttonOn(preview, "pack-show-all")->press();
  ASSERT_TRUE(waitUntil([&] { return preview->findChildren<PackEntryRow*>().size() == 9u + 2u; }));
  EXPECT_FALSE(buttonOn(preview, "pack-show-all"));
  // Reaching the end of the page brings the block's end on screen, which sets `seen()` and enables
  // the button.
  scrollToEnd(preview);
  ASSERT_TRUE(waitUntil([&] { return preview->seen() && preview->createButton()->isEnabledPress(); }));

  // The spaces around the name must not survive: the arrival note and the campaign list below both
  // expect "Mill run".
  preview->nameField()->setText("  Mill run  ");
  // The job runs until the page has shown its step, and then ends at the next look: a job of a fixed time
  // can be over before a loaded machine's first look.
  local.setPackCreateTime(std::chrono::hours(1));
  preview->createButton()->press();
  ASSERT_TRUE(waitUntil([&] { return preview->jobBar() != nullptr; }));
  EXPECT_EQ(preview->createButton()->label(), "Creating your campaign…");
  EXPECT_FALSE(preview->nameField()->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return preview->findChild<QLabel*>("pack-job-label") != nullptr; }));
  snapshot("pack-preview-creating");
  local.setPackCreateTime(0ms);

  ASSERT_TRUE(waitUntil([&] { return openedCampaign.has_value(); }, std::chrono::milliseconds(8000)));
  EXPECT_EQ(arrivalNote, "Created Mill run from the Pack. Everything starts hidden from players.");
  // The stack held home, library and preview; the last two are gone and the campaign's page stands
  // on home.
  EXPECT_EQ(kit.stack().routes().size(), 2u);  // the home page, then the campaign's
  // The hall's list holds it.
  const std::vector<Campaign> campaigns = await(user.read(campaignsProvider.future()));
  EXPECT_TRUE(std::any_of(campaigns.begin(), campaigns.end(),
                          [&](const Campaign& c) { return c.id() == *openedCampaign && c.name() == "Mill run"; }));
  // The campaign on the service holds the three scenes of the sample pack, so the import itself
  // took place, not just the change of pages.
  EXPECT_EQ(local.scenes(*openedCampaign).size(), 3u);
}

TEST_F(PackPagesOnLocalService, ACheckThatEndsAfterThePageWasLeftOpensNothing) {
  platform::ProviderContainer& user = gail();
  PackLibraryScreen* library = openLibrary(user);
  ASSERT_TRUE(waitUntil([&] { return library->findChild<QLabel*>("packs-empty") != nullptr; }));
  picked = writtenPack("Keep.zip", testing_support::LocalService::sampleAdventurePackFile());
  local.setPackCheckTime(700ms);
  library->upload();
  // Leaving is tested from the checking state, when the transfer is over and only the service's
  // answer is awaited.
  ASSERT_TRUE(waitUntil([&] { return !library->rows().empty() && library->rows().front()->shownSubtitle() == "Checking the file…"; }));
  // Escape closes the page, so `library` must not be used from here on.
  QTest::keyClick(library, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->settings().name == "home"; }));
  // Waits well past the 700 ms check, so a preview opened late would be on the stack by the next
  // line.
  QTest::qWait(1500);
  EXPECT_EQ(kit.stack().current()->settings().name, "home");
  // The transfer itself went on: the pack is on the service.
  const std::vector<PackSummary> packs = await(user.read(packRepositoryProvider)->list());
  ASSERT_EQ(packs.size(), 1u);
  EXPECT_EQ(packs.front().name, "Keep");
}

TEST_F(PackPagesOnLocalService, TheSamplePacksShowByStateAndAFailedOneIsRemoved) {
  platform::ProviderContainer& user = gail();
  local.addSamplePacks("dev-gail");
  const QString blocked =
      local.addReadyPack("dev-gail", "Borrowed Keep", testing_support::LocalService::sampleAdventurePackFile(), true);
  PackLibraryScreen* library = openLibrary(user);
  // Two sample packs and the blocked one. The failed pack stands at index 1, and the checks and
  // the removal below rely on that place.
  ASSERT_TRUE(waitUntil([&] { return library->rows().size() == 3u; }));
  const PackRow* failed = library->rows()[1];
  EXPECT_EQ(failed->shownError(), "This file isn't an Adventure Pack.");
  ASSERT_TRUE(failed->removeButton()->isVisibleTo(failed));
  // The row's two controls exclude each other: a pack that opens carries the actions menu, a
  // failed one only "Remove".
  EXPECT_FALSE(library->rows()[0]->removeButton()->isVisibleTo(library->rows()[0]));
  EXPECT_TRUE(library->rows()[0]->actionsButton()->isVisibleTo(library->rows()[0]));
  EXPECT_TRUE(library->rows()[0]->shownSubtitle().startsWith("Adventure Pack · version 2 · "));
  snapshot("window-packs-rows");

  // A share-blocked pack offers its file, not a campaign.
  library->rowOf("pack-row-" + blocked)->press();
  ASSERT_TRUE(waitUntil([&] { return shownPreview() && shownPreview()->findChild<QWidget*>("pack-share-blocked"); }));
  PackPreviewScreen* preview = shownPreview();
  EXPECT_FALSE(preview->createButton());
  EXPECT_FALSE(preview->nameField()->isVisibleTo(preview));
  EXPECT_TRUE(pageTexts(preview).contains(
      "This Pack has entries that aren't from the SRD, so only the account that exported it can use it."));
  EXPECT_TRUE(preview->findChild<QLabel*>("pack-share-blocked-names")->text().startsWith("Miller Hobb, Goblin Boss"));
  EXPECT_TRUE(buttonOn(preview, "pack-download"));
  EXPECT_TRUE(buttonOn(preview, "pack-delete"));
  scrollToEnd(preview);
  snapshot("pack-preview-share-blocked");

  // Download a copy: the row of the page says how far it is, and the file is the pack's.
  savedTo = folder.filePath("copy.zip");
  buttonOn(preview, "pack-download")->press();
  // `QFile::size()` is 0 while there is no file at the path, so this waits both for the copy to
  // appear and for its last byte.
  ASSERT_TRUE(waitUntil([&] { return QFile(*savedTo).size() == testing_support::LocalService::sampleAdventurePackFile().size(); }));
  // The library lay under the preview all along, so going back shows the same page and `library`
  // is still valid.
  QTest::keyClick(preview, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->settings().name == "packs"; }));

  library->rows()[1]->removeButton()->press();
  ASSERT_TRUE(waitUntil([&] { return library->rows().size() == 2u; }));
  // Counted on the service: the removal deleted the pack there and didn't merely hide its row.
  EXPECT_EQ(local.packCountOf("dev-gail"), 2u);
}

// Rows made, kept and dropped as uploads come and go over a list of ready packs stand in the list's order, one
// under the other, each shown and as wide as the list.
TEST_F(PackPagesOnLocalService, RowsStayInOrderAsUploadsComeAndGo) {
  platform::ProviderContainer& user = gail();
  for (int index = 0; index < 12; ++index) {
    local.addReadyPack("dev-gail", QStringLiteral("Pack %1").arg(index), testing_support::LocalService::sampleAdventurePackFile());
  }
  PackLibraryScreen* library = openLibrary(user);
  ASSERT_TRUE(waitUntil([&] { return library->rows().size() == 12u; }));
  // `bottom()` is the last pixel inside a row, so rows that touch pass: a row over pixels 0 to 49
  // may be followed by one at 50. An empty list passes as well, which is why the number of rows is
  // checked apart from this.
  const auto laidOutInOrder = [&] {
    const std::vector<PackRow*> rows = library->rows();
    for (std::size_t index = 0; index < rows.size(); ++index) {
      if (!rows[index]->isVisibleTo(library) || rows[index]->width() != rows.front()->parentWidget()->width()) return false;
      if (index > 0 && rows[index]->y() <= rows[index - 1]->geometry().bottom()) return false;
    }
    return true;
  };
  ASSERT_TRUE(waitUntil(laidOutInOrder));
  // Kept to compare by address: rows are expected to be reused for the same pack, not made again
  // when uploads push them down.
  const PackRow* firstReady = library->rows().front();
  // No transfer is started for these two, so they exist on the page alone. The newest goes on top,
  // giving 14 rows with the second upload first.
  library->addUpload("First upload", 1000);
  library->addUpload("Second upload", 1000);
  ASSERT_TRUE(waitUntil(laidOutInOrder));
  ASSERT_EQ(library->rows().size(), 14u);
  EXPECT_EQ(library->rows()[0]->view().title, "Second upload");
  EXPECT_EQ(library->rows()[1]->view().title, "First upload");
  EXPECT_EQ(library->rows()[2], firstReady) << "a ready pack's row is kept";
  // Takes out a row from the middle, between another upload and the ready packs, the case where an
  // order kept by position could slip.
  library->rows()[1]->removeButton()->press();
  ASSERT_TRUE(waitUntil([&] { return library->rows().size() == 13u; }));
  ASSERT_TRUE(waitUntil(laidOutInOrder));
  EXPECT_EQ(library->rows()[0]->view().title, "Second upload");
  EXPECT_EQ(library->rows()[1], firstReady);
  // Destroys at once the widgets that were waiting for deferred deletion, so the redraw that
  // follows runs with the dropped row really gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  library->redrawSoon();
  ASSERT_TRUE(waitUntil(laidOutInOrder));
}

TEST_F(PackPagesOnLocalService, CreatingNeedsEarlyAccessWhenTheServiceSaysSo) {
  platform::ProviderContainer& user = gail();
  // This sample has nothing that must be read first, so the button becomes enabled without
  // scrolling.
  const QString id = local.addReadyPack("dev-gail", "Small Keep", testing_support::LocalService::samplePackFile());
  PackPreviewScreen::open(home, user, id);
  PackPreviewScreen* preview = shownPreview();
  ASSERT_TRUE(preview);
  ASSERT_TRUE(waitUntil([&] { return preview->createButton() && preview->createButton()->isEnabledPress(); }));
  // The service now asks for early access: its refusal reads the record again, and the page follows it.
  // Only the actions are made again: the Pack's content stays as it was.
  const QPointer<PackLineList> scenes = preview->findChild<PackLineList*>("pack-scenes");
  ASSERT_TRUE(scenes);
  // Set after the page was drawn, so the button is still there to press and the refusal comes from
  // the service.
  local.setEarlyAccessRequired(true);
  preview->createButton()->press();
  ASSERT_TRUE(waitUntil([&] { return buttonOn(preview, "pack-request-access") != nullptr; }));
  // Any content replaced by the page would be destroyed here, and the `QPointer` would turn null.
  // That it still points to a visible widget shows the scene list was kept.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(scenes && scenes->isVisibleTo(preview));
  EXPECT_EQ(preview->error(), QString("Creating campaigns needs early access."));
  EXPECT_FALSE(preview->createButton());
  EXPECT_TRUE(pageTexts(preview).contains("Creating campaigns needs early access."));
  EXPECT_TRUE(pageTexts(preview).contains("Everything here is SRD or homebrew, so you can give this Pack to another GM."));
  scrollToEnd(preview);
  snapshot("pack-preview-early-access");
}

// Against a scripted service, for the answers the local one never gives.
class PackPagesOnTestService : public PackPagesTest {
 protected:
  PackPagesOnTestService() {
    EXPECT_TRUE(service.start());
  }
  // Closes the pages while this class's container still exists, as the other fixture does.
  ~PackPagesOnTestService() override { closePages(); }
  // Made on the first call, after which every caller gets the same container.
  platform::ProviderContainer& user() {
    if (!container) {
      // A client that calls without signing in: the scripted service asks for no one.
      std::vector<platform::Override> overrides = pageOverrides(service.url());
      overrides.push_back(platform::override(apiClientProvider, [](platform::Ref& ref) {
        return std::make_shared<ApiClient>(makeApiClient(ref));
      }));
      container = std::make_unique<platform::ProviderContainer>(std::move(overrides));
    }
    return *container;
  }

  // Declared first so that it outlives the container and the requests made through it.
  testing_support::TestService service;
  std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(PackPagesOnTestService, AnUndeclaredUploadIsRemovedWithoutAskingTheService) {
  // The half second keeps the loading bar up long enough to be found and pictured.
  service.on("GET", "/api/packs", testing_support::Reply::json(base::Json::array()).after(std::chrono::milliseconds(500)));
  // The declaration stays unanswered for three seconds, longer than the steps below are meant to
  // take, so the upload has no pack id when it is removed.
  service.on("POST", "/api/packs",
             testing_support::Reply::problem(500, "ERROR", "late").after(std::chrono::milliseconds(3000)));
  PackLibraryScreen* library = openLibrary(user());
  EXPECT_TRUE(library->findChild<QProgressBar*>("packs-loading"));
  snapshot("pack-library-loading");
  ASSERT_TRUE(waitUntil([&] { return library->findChild<QLabel*>("packs-empty") != nullptr; }));
  picked = writtenPack("Keep.zip", QByteArray(5000, 'k'));
  library->upload();
  ASSERT_TRUE(waitUntil([&] { return library->rows().size() == 1u; }));
  // 5000 bytes are 4.88 KB, shown with one decimal. Nothing can be sent before the pack is
  // declared.
  EXPECT_EQ(library->rows().front()->shownSubtitle(), "Uploading 0 bytes of 4.9 KB…");
  snapshot("pack-library-uploading");
  const std::size_t lists = service.requests("GET", "/api/packs").size();
  library->rows().front()->removeButton()->press();
  // Checked without waiting: with nothing declared there is nothing to ask the service, and the
  // row goes at once.
  EXPECT_TRUE(library->rows().empty());
  // Leaves time for a stray request to arrive before the lists are counted again and a DELETE is
  // looked for.
  QTest::qWait(300);
  EXPECT_EQ(service.requests("GET", "/api/packs").size(), lists);
  for (const auto& request : service.requests()) EXPECT_NE(request.method, "DELETE");
}

TEST_F(PackPagesOnTestService, ABrokenTransferLeavesItsErrorAndTheHalfUploadedPack) {
  // The upload address points back at the scripted service, so the PUT of the file can be answered
  // here too.
  const QUrl address = service.url().resolved(QUrl("files/p9"));
  // Three answers in turn: a refusal for the problem panel, an empty list for "Try again", then
  // two unfinished packs for the reading after the broken transfer.
  service.on("GET", "/api/packs",
             {testing_support::Reply::problem(503, "UNAVAILABLE", "The library is resting."),
              testing_support::Reply::json(base::Json::array()),
              testing_support::Reply::json({{{"id", "p9"}, {"name", "Keep"}, {"bytes", 5000}, {"state", "UPLOADING"}},
                                            {{"id", "p8"}, {"name", "Moor"}, {"bytes", 5000}, {"state", "CHECKING"}}})});
  service.on("POST", "/api/packs",
             testing_support::Reply::json({{"pack", {{"id", "p9"}, {"name", "Keep"}, {"bytes", 5000}, {"state", "UPLOADING"}}},
                                           {"url", address.toString().toStdString()}}));
  // The pack is declared and only its transfer is refused, so the local row carries both an error
  // and the id p9.
  service.on("PUT", "/files/p9", testing_support::Reply::text(403, "expired", "text/plain"));
  service.on("DELETE", "/api/packs/p9", testing_support::Reply::empty(204));
  PackLibraryScreen* library = openLibrary(user());
  ASSERT_TRUE(waitUntil([&] { return library->findChild<PanelProblem*>("packs-problem") != nullptr; }));
  EXPECT_EQ(library->findChild<PanelProblem*>("packs-problem")->text(), "The library is resting.");
  snapshot("pack-library-failed");
  buttonOn(library, "packs-try-again")->press();
  ASSERT_TRUE(waitUntil([&] { return library->findChild<QLabel*>("packs-empty") != nullptr; }));

  picked = writtenPack("Keep.zip", QByteArray(5000, 'k'));
  library->upload();
  // The row exists before the error does, so both are awaited.
  ASSERT_TRUE(waitUntil([&] { return !library->rows().empty() && !library->rows().front()->shownError().isEmpty(); }));
  EXPECT_EQ(library->rows().front()->shownError(), "Couldn't upload the Pack. Try again.");
  EXPECT_FALSE(library->rows().front()->bar()->isVisibleTo(library->rows().front()));
  EXPECT_EQ(QFile(*picked).size(), 5000);  // the file is only read

  // The list, read again, holds the half-uploaded pack once, as the local row.
  user().invalidate(packsProvider);
  // Two rows and not three: the service's p9 is covered by the local row with the same pack id,
  // and p8 follows it.
  ASSERT_TRUE(waitUntil([&] { return library->rows().size() == 2u; }));
  EXPECT_EQ(library->rows()[1]->shownSubtitle(), "Checking the file…");
  // While the service checks a pack, its row can be neither removed nor opened.
  EXPECT_FALSE(library->rows()[1]->removeButton()->isVisibleTo(library->rows()[1]));
  EXPECT_FALSE(library->rows()[1]->isEnabledPress());
  snapshot("pack-library-upload-failed");
  // Unlike an undeclared upload, this one has a pack on the service, so removing the row also
  // sends a DELETE.
  library->rows().front()->removeButton()->press();
  ASSERT_TRUE(waitUntil([&] { return service.requests("DELETE", "/api/packs/p9").size() == 1u; }));
  // The scripted list goes on naming p9, so it now appears as a row of the service's own. The key
  // tells the two apart: a local row's key is empty.
  ASSERT_TRUE(waitUntil([&] { return library->rows().size() == 2u && library->rows().front()->view().key == "pack-row-p9"; }));
  EXPECT_EQ(library->rows().front()->shownSubtitle(), "Uploading… (it didn't finish: remove it and upload again)");
  EXPECT_TRUE(library->rows().front()->removeButton()->isVisibleTo(library->rows().front()));
}

TEST_F(PackPagesOnTestService, ACopyBeingSavedShowsHowFarItIsInItsRow) {
  // Large enough for the transfer to be seen on its way; 48 × 1024 × 1024 bytes is also what the
  // row words as "48 MB".
  const QByteArray copy(48 * 1024 * 1024, 'p');
  service.on("GET", "/api/packs",
             testing_support::Reply::json({{{"id", "p1"}, {"name", "Keep"}, {"bytes", copy.size()}, {"version", 1}}}));
  service.on("GET", "/api/packs/p1/download",
             testing_support::Reply::json({{"url", service.url().resolved(QUrl("files/p1")).toString().toStdString()}}));
  service.on("GET", "/files/p1", testing_support::Reply::text(200, copy, "application/zip"));
  PackLibraryScreen* library = openLibrary(user());
  ASSERT_TRUE(waitUntil([&] { return library->rowOf("pack-row-p1") != nullptr; }));
  savedTo = folder.filePath("Keep.brindlemoor-pack.zip");
  // Calls the row's action directly, without opening the menu.
  library->rowOf("pack-row-p1")->view().save();
  ASSERT_TRUE(waitUntil([&] { return library->rowOf("pack-row-p1")->shownSubtitle().startsWith("Saving a copy… "); }));
  PackRow* row = library->rowOf("pack-row-p1");
  EXPECT_TRUE(row->view().saving);  // "Download" waits
  EXPECT_TRUE(row->bar()->isVisibleTo(row));
  // Taken without the 150 ms wait of `snapshot()`, in which the copy could finish and the bar go.
  testing_support::saveSnapshot(kit.window(), "pack-library-saving-copy");
  // The ready subtitle comes back when the copy is done. The record has no creation time, so the
  // "exported" part is left out.
  ASSERT_TRUE(waitUntil([&] { return library->rowOf("pack-row-p1")->shownSubtitle() == "Adventure Pack · version 1 · 48 MB"; }));
  EXPECT_EQ(QFile(*savedTo).size(), copy.size());
}

// Shows the export dialog over `home` and marks `closed` once it has gone.
QCoro::Task<> packPagesShowExport(QWidget* home, platform::ProviderContainer* container, std::vector<SceneInfo> scenes,
                                  bool* closed) {
  // The coroutine lives on after the call returns: the scenes are its own copy, but what `home`,
  // `container` and `closed` point to must last until the dialog has gone.
  co_await showExportPackDialog(home, *container, "c1", "Ash", std::move(scenes));
  *closed = true;
}

TEST_F(PackPagesOnTestService, AnExportedPacksCopyBeingSavedShowsHowFarItIs) {
  // A copy that arrives a byte every 3 ms, so the saving face stays up for a picture.
  const QByteArray copy(400, 'x');
  const base::Json pack = {{"id", "p1"}, {"name", "Keep"}, {"bytes", copy.size()}, {"state", "READY"}, {"version", 1}};
  // The export is queued by the first answer and reported done by the job's own, which names p1 as
  // the pack it made.
  service.on("POST", "/api/campaigns/c1/pack-export", testing_support::Reply::json({{"id", "j1"}, {"state", "QUEUED"}}));
  service.on("GET", "/api/pack-jobs/j1", testing_support::Reply::json({{"id", "j1"}, {"state", "SUCCEEDED"}, {"packId", "p1"}}));
  service.on("GET", "/api/packs/p1", testing_support::Reply::json(pack));
  service.on("GET", "/api/packs", testing_support::Reply::json(base::Json::array({pack})));
  service.on("GET", "/api/packs/p1/download",
             testing_support::Reply::json({{"url", service.url().resolved(QUrl("files/p1")).toString().toStdString()}}));
  // 400 bytes at 3 ms each last about 1.2 seconds. The length in the header has to match the size
  // of `copy`.
  service.on("GET", "/files/p1",
             testing_support::Reply::trickle(
                 "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 400\r\n\r\n", copy, 3ms));
  const std::vector<SceneInfo> scenes = {
      SceneInfo("s1", "c1", "Gate", std::nullopt, 2800, 2100, 0, tabletop::GridConfiguration())};
  bool closed = false;
  // Started without being awaited, because the dialog only closes through the presses this test
  // makes further down.
  platform::detach(packPagesShowExport(home, &user(), scenes, &closed), "export", {});
  ASSERT_TRUE(waitUntil([&] { return kit.window().findChild<ExportPackDialog*>() != nullptr; }));
  ExportPackDialog* dialog = kit.window().findChild<ExportPackDialog*>();
  dialog->startExport();
  ASSERT_TRUE(waitUntil([&] { return dialog->finished().has_value(); }));
  // Set before the press, since the picker reads it at that moment.
  savedTo = folder.filePath("Keep.brindlemoor-pack.zip");
  dialog->saveButton()->press();
  auto* line = dialog->findChild<QLabel*>("export-copy-line");
  ASSERT_TRUE(line);
  ASSERT_TRUE(waitUntil([&] { return line->isVisibleTo(dialog) && line->text().startsWith("Saving a copy… "); }));
  EXPECT_EQ(dialog->saveButton()->label(), "Saving…");
  EXPECT_TRUE(dialog->findChild<QProgressBar*>("export-copy-bar")->isVisibleTo(dialog));
  snapshot("export-pack-saving-copy");
  ASSERT_TRUE(waitUntil([&] { return !dialog->saving(); }));
  EXPECT_EQ(QFile(*savedTo).size(), copy.size());
  // The line is hidden after the copy but not destroyed, so the pointer found earlier still
  // serves.
  EXPECT_FALSE(line->isVisibleTo(dialog));
  dialog->doneButton()->press();
  // `closed` is a local that the detached task writes to, so the test may not return before that
  // has happened.
  ASSERT_TRUE(waitUntil([&] { return closed; }));
}

TEST_F(PackPagesOnTestService, APreviewShowsItsStatesAndEndsAJobWithoutACampaign) {
  service.on("GET", "/api/me", testing_support::Reply::json({{"id", "u1"}}));
  service.on("GET", "/api/campaigns", testing_support::Reply::json(base::Json::array()));
  // Three answers in turn: a late refusal, which leaves 400 ms to see the reading state, then a
  // record without a preview, which counts as not ready, then a full one.
  service.on("GET", "/api/packs/p1",
             {testing_support::Reply::problem(503, "UNAVAILABLE", "Resting.").after(std::chrono::milliseconds(400)),
              testing_support::Reply::json({{"id", "p1"}, {"name", "Keep"}, {"bytes", 10}}),
              testing_support::Reply::json({{"id", "p1"},
                                            {"name", "Keep"},
                                            {"bytes", 10},
                                            {"preview", {{"summary", "<b>A keep</b>"}, {"counts", {{"walls", 3}}}}}})});
  // The first attempt to create is refused as busy, the second gets a job.
  service.on("POST", "/api/packs/p1/campaigns",
             {testing_support::Reply::problem(409, "PACK_BUSY", "busy"),
              testing_support::Reply::json({{"id", "j1"}, {"state", "QUEUED"}})});
  // The job succeeds but names no campaign, so there is nothing to open and the page has to end in
  // an error.
  service.on("GET", "/api/pack-jobs/j1", testing_support::Reply::json({{"id", "j1"}, {"state", "SUCCEEDED"}}));
  PackPreviewScreen::open(home, user(), "p1");
  PackPreviewScreen* preview = shownPreview();
  ASSERT_TRUE(preview);
  EXPECT_TRUE(pageTexts(preview).contains("Reading the Pack…"));
  snapshot("pack-preview-reading");
  ASSERT_TRUE(waitUntil([&] { return buttonOn(preview, "pack-try-again") != nullptr; }));
  EXPECT_TRUE(pageTexts(preview).contains("Resting."));
  buttonOn(preview, "pack-try-again")->press();
  ASSERT_TRUE(waitUntil([&] { return pageTexts(preview).contains("This Pack isn't ready yet."); }));
  snapshot("pack-preview-not-ready");
  // Makes the page read the record a third time, now with its preview.
  user().invalidate(packProvider);
  ASSERT_TRUE(waitUntil([&] { return preview->createButton() != nullptr; }));
  // The summary comes from the pack, so its markup is shown as typed and not rendered.
  EXPECT_EQ(preview->findChild<QLabel*>("pack-summary")->text(), "<b>A keep</b>");
  EXPECT_EQ(preview->findChild<QLabel*>("pack-summary")->textFormat(), Qt::PlainText);
  EXPECT_TRUE(preview->createButton()->isEnabledPress());  // nothing to read first

  preview->createButton()->press();
  ASSERT_TRUE(waitUntil([&] { return preview->error().has_value(); }));
  // The wording is chosen by the error's code; the service's own text was just "busy".
  EXPECT_EQ(*preview->error(), "Wait for your other Pack to finish, then try again.");
  scrollToEnd(preview);
  snapshot("pack-preview-error");
  // Posts again from the error's own button, which brings the second answer and its job.
  buttonOn(preview, "pack-create-again")->press();
  // Both are awaited, the new error and the end of the job, because the button is usable again
  // only once the page is no longer busy.
  ASSERT_TRUE(waitUntil([&] { return preview->error() == QString("Something went wrong. Try again.") && !preview->busy(); }));
  EXPECT_TRUE(preview->createButton()->isEnabledPress());
  EXPECT_FALSE(openedCampaign);
}

}  // namespace
}  // namespace app
