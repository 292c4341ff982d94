/*
 * Drives the cover picker and the next session dialog against a local service that really stores
 * the campaign. The fixture signs in, creates one campaign and replaces the file chooser and the
 * upload with fakes: a test queues the picks, and the upload then hangs until the test settles or
 * fails it. The tests press the dialogs' own buttons and compare what they show with what the
 * service has stored. The session tests add a fake clock to the dialogs they build themselves, so
 * that days and past times are fixed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <deque>

#include "platform/state/completion.h"
#include "platform/state/detached_task.h"
#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/hall/cover_picker.h"
#include "vtt_app/hall/next_session_dialog.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_calendar.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Gail signed in on the local service with one campaign, a page over a kit window for the dialogs to stand
// on, and the cover's file chooser and upload played by the test.
class CampaignDialogsOnLocalService : public ::testing::Test {
 protected:
  // The callback is kept so that a test can report progress later, while the upload is still
  // waiting.
  struct UploadCall {
    QString path;
    std::function<void(double)> progress;
  };

  CampaignDialogsOnLocalService() : kit({1280, 800}, ReduceMotion::on) {
    EXPECT_TRUE(local.start());
    // An empty queue acts like a cancelled chooser, so a press that a test did not prepare uploads
    // nothing.
    PickCoverImage pick = [this]() -> QCoro::Task<std::optional<QString>> {
      std::optional<QString> next = picks.empty() ? std::nullopt : picks.front();
      if (!picks.empty()) picks.pop_front();
      co_return next;
    };
    CoverUpload upload = [this](QString path, std::function<void(double)> progress) -> QCoro::Task<QString> {
      uploads.push_back({path, progress});
      // The call holds on to the completion that was current when it began. A test can then put a
      // new one in uploadEnds without touching an upload already under way.
      auto finished = uploadEnds;
      progress(0);
      QString asset = co_await finished->wait();
      co_return asset;
    };
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(serverUrlProvider, local.url()),
        platform::override(refreshTokenStoreProvider,
                           std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
        platform::override(pickCoverImageProvider, pick),
        platform::override(coverUploadProvider, [upload](platform::Ref&, const QString&) { return upload; })});
    // The stored session is read to its end before signing in, so that its result cannot arrive
    // later and replace Gail's.
    await(container->read(authProvider.future()));
    await(container->read(authProvider.notifier()).signInDev("Gail"));
    campaign = await(container->read(campaignRepositoryProvider)->create("Moonfall"));
    host = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(host)));
    // The subscription is a member, so the list stays watched for as long as the fixture lives.
    // The wait below lets tests use its value without checking for a load in progress.
    watch = container->listen(campaignsProvider, [](const auto&) {});
    EXPECT_TRUE(waitUntil([&] { return container->read(campaignsProvider).hasValue(); }));
  }
  // Members are destroyed in reverse order, so the container goes before the kit window. Dialogs
  // still open after a failed check use that container and have to be removed first.
  ~CampaignDialogsOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  // Null when the plain page is on top, which is how the tests tell that a dialog has closed.
  Route* dialogRoute() { return kit.stack().current()->isDialog() ? kit.stack().current() : nullptr; }
  // Looks only in the topmost route and returns null when the wait runs out, so callers check the
  // pointer before they use it. The extra 50 ms let the dialog settle after it is found.
  template <class T>
  T* shownDialog() {
    T* found = nullptr;
    EXPECT_TRUE(waitUntil([&] { return dialogRoute() && (found = dialogRoute()->page()->findChild<T*>()); }));
    QTest::qWait(50);
    return found;
  }
  // Asks the service for a fresh list instead of reading the provider, so a change that was only
  // made locally does not pass. An unset field comes back as JSON null, a lost campaign as
  // "missing", so the two cannot be mixed up. Any key but "cover" reads the next session.
  base::Json stored(const char* key) {
    auto campaigns = await(container->read(campaignRepositoryProvider)->list());
    for (const Campaign& each : campaigns) {
      if (each.id() == campaign.id()) {
        if (std::string(key) == "cover") return each.coverAssetId() ? base::Json(each.coverAssetId()->toStdString()) : base::Json();
        return each.nextSessionAt() ? base::Json(each.nextSessionAt()->instant().toIso8601()) : base::Json();
      }
    }
    return "missing";
  }
  // A file of that many bytes, holes and all.
  QString fileOf(std::int64_t bytes, const QString& name) {
    const QString path = folder.filePath(name);
    QFile file(path);
    // Resizing sets the length without writing the content, so even a file of 20 MB is quick to
    // make. Such a file holds no picture; the fake upload does not look inside.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(bytes));
    return path;
  }
  void snapshot(const QString& name) {
    QTest::qWait(200);
    testing_support::saveSnapshot(kit.window(), name);
  }

  testing_support::LocalService local;
  QTemporaryDir folder;
  KitTestWindow kit;
  std::unique_ptr<platform::ProviderContainer> container;
  Campaign campaign{CampaignFields{}};
  QWidget* host = nullptr;
  platform::Subscription watch;
  std::deque<std::optional<QString>> picks;
  std::vector<UploadCall> uploads;
  // A completion ends once, so a test puts in a new one before each further upload.
  std::shared_ptr<platform::Completion<QString>> uploadEnds = std::make_shared<platform::Completion<QString>>();
};

TEST_F(CampaignDialogsOnLocalService, TheCoverUploadsWithProgressAndEveryFailureStaysInTheDialog) {
  // The picker's task runs detached because the test has to go on and press buttons while the
  // dialog is open.
  platform::detach(showCoverPicker(host, *container, campaign), "cover", {});
  auto* picker = shownDialog<CoverPicker>();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->chooseButton()->isVisible());
  EXPECT_FALSE(picker->removeButton()->isVisible());
  EXPECT_FALSE(picker->progressBar()->isVisible());
  snapshot("cover-picker-idle");

  // Cancelling the chooser changes nothing.
  picks = {std::nullopt};
  picker->chooseButton()->press();
  // Nothing happens after a cancelled choice, so there is no event to wait for, only a short time
  // to let a wrong upload show itself.
  QTest::qWait(20);
  EXPECT_TRUE(uploads.empty());
  EXPECT_FALSE(picker->progressBar()->isVisible());

  // Exactly 20 MB goes up: indeterminate until the first report, then the fraction; no way out meanwhile.
  picks = {fileOf(CoverPicker::maxBytes, "cover.png")};
  picker->chooseButton()->press();
  ASSERT_TRUE(waitUntil([&] { return uploads.size() == 1; }));
  EXPECT_TRUE(picker->progressBar()->isVisible());
  // A maximum of 0 is Qt's busy bar. The fake has already reported 0 by now, so a report of zero
  // must not switch the bar to a fraction.
  EXPECT_EQ(picker->progressBar()->maximum(), 0);
  EXPECT_EQ(picker->chooseButton()->label(), "Uploading…");
  EXPECT_FALSE(picker->doneButton()->isEnabledPress());
  EXPECT_FALSE(dialogRoute()->mayPop());
  uploads[0].progress(0.5);
  // The bar runs to 1000, so half of the file is 500.
  EXPECT_EQ(picker->progressBar()->value(), 500);
  snapshot("cover-picker-uploading");
  uploadEnds->settle("asset-1");
  ASSERT_TRUE(waitUntil([&] { return !picker->isBusy(); }));
  // The upload only yields an asset id; the picker then saves it as the campaign's cover, and both
  // are done once it is no longer busy.
  EXPECT_EQ(stored("cover"), "asset-1");
  EXPECT_TRUE(picker->removeButton()->isVisible());
  EXPECT_FALSE(picker->error().has_value());

  // One byte more is refused before anything is read or sent.
  picks = {fileOf(CoverPicker::maxBytes + 1, "big.png")};
  picker->chooseButton()->press();
  ASSERT_TRUE(waitUntil([&] { return picker->error().has_value(); }));
  EXPECT_EQ(*picker->error(), "That image is over 20 MB.");
  // Still the one upload from before: the limit itself is allowed, and a file above it never
  // reaches the upload.
  EXPECT_EQ(uploads.size(), 1u);

  // A text file named as a picture.
  uploadEnds = std::make_shared<platform::Completion<QString>>();
  picks = {fileOf(12, "map.png")};
  picker->chooseButton()->press();
  ASSERT_TRUE(waitUntil([&] { return uploads.size() == 2; }));
  // Starting another upload clears the message of the last one, so the error seen next must come
  // from this attempt.
  EXPECT_FALSE(picker->error().has_value());
  uploadEnds->fail(std::make_exception_ptr(UnsupportedImageException("Not a PNG, JPEG or WebP image")));
  ASSERT_TRUE(waitUntil([&] { return picker->error().has_value(); }));
  EXPECT_EQ(*picker->error(), "That file isn\u2019t an image Brindlemoor reads.");
  EXPECT_EQ(stored("cover"), "asset-1");
  snapshot("cover-picker-failed");

  // A save that fails after the upload: the new asset is deleted again and the cover stays.
  uploadEnds = std::make_shared<platform::Completion<QString>>();
  picks = {fileOf(12, "ok.png")};
  picker->chooseButton()->press();
  ASSERT_TRUE(waitUntil([&] { return uploads.size() == 3; }));
  // Refused only now, with the upload already running, so that the upload succeeds and just the
  // save after it fails.
  local.setCampaignWritesRefused(true);
  uploadEnds->settle("asset-2");
  ASSERT_TRUE(waitUntil([&] { return !picker->isBusy(); }));
  local.setCampaignWritesRefused(false);
  EXPECT_EQ(*picker->error(), "The service refused this.");
  // The clean-up is waited for on its own, since the picker may be free again before the DELETE
  // has reached the service.
  ASSERT_TRUE(waitUntil([&] {
    const auto& requests = local.service().requests();
    return std::any_of(requests.begin(), requests.end(), [&](const auto& r) {
      return r.method == "DELETE" && r.path == "/api/campaigns/" + campaign.id() + "/assets/asset-2";
    });
  }));
  EXPECT_EQ(stored("cover"), "asset-1");

  // Removing: "Removing…" until the service answered, then no cover and no Remove.
  picker->removeButton()->press();
  // Read straight after the press with no wait, so the button has to change before the request is
  // answered.
  EXPECT_EQ(picker->removeButton()->label(), "Removing…");
  EXPECT_TRUE(picker->isRemoving());
  ASSERT_TRUE(waitUntil([&] { return !picker->isBusy(); }));
  EXPECT_EQ(stored("cover"), base::Json());
  EXPECT_FALSE(picker->removeButton()->isVisible());
  picker->doneButton()->press();
  ASSERT_TRUE(waitUntil([&] { return !dialogRoute(); }));
}

TEST_F(CampaignDialogsOnLocalService, WithoutAnUploadTheCoverDialogOnlyShowsAndRemoves) {
  // Set through the list's notifier, so that the service has a cover and Remove has something to
  // take away.
  await(container->read(campaignsProvider.notifier()).setCover(campaign, QString("asset-9")));
  // A child container that changes one provider and takes the rest from its parent. An empty
  // function stands for "no upload here", and the dialog hides its choose button for it.
  auto noUpload = std::make_unique<platform::ProviderContainer>(
      *container, std::vector<platform::Override>{platform::override(
                      coverUploadProvider, [](platform::Ref&, const QString&) { return CoverUpload(); })});
  platform::detach(showCoverPicker(host, *noUpload, campaign), "cover", {});
  auto* picker = shownDialog<CoverPicker>();
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(picker->chooseButton()->isVisible());
  EXPECT_TRUE(picker->removeButton()->isVisible());
  picker->removeButton()->press();
  ASSERT_TRUE(waitUntil([&] { return !picker->removeButton()->isVisible(); }));
  EXPECT_EQ(stored("cover"), base::Json());
  picker->doneButton()->press();
  // The child container ends with this test body, so the dialog that uses it has to be closed by
  // then.
  ASSERT_TRUE(waitUntil([&] { return !dialogRoute(); }));
}

// The next session dialog at noon of Tuesday 6 January 2026, UTC+1.
class NextSessionDialogTest : public CampaignDialogsOnLocalService {
 protected:
  NextSessionDialogTest() {
    clock = std::make_shared<platform::FakeClock>(base::Timestamp::parse("2026-01-06T11:00:00Z"));
    services.clock = clock;
    services.zone = LocalZone::fixed(std::chrono::hours(1), "CET");
  }
  // Builds the dialog without a route and with the fake clock. The next session is put into a copy
  // of the campaign, so the service knows nothing of it.
  std::unique_ptr<NextSessionDialog> dialogFor(std::optional<const char*> next) {
    Campaign with = campaign;
    if (next) {
      CampaignFields fields = campaign.fields();
      fields.nextSessionAt = RecordTime::utc(base::Timestamp::parse(*next));
      with = Campaign(fields);
    }
    return std::make_unique<NextSessionDialog>(*container, with, services);
  }
  static QString iso(const std::optional<base::Timestamp>& t) {
    return t ? QString::fromStdString(t->toIso8601()) : QString("none");
  }

  std::shared_ptr<platform::FakeClock> clock;
  HallServices services;
};

TEST_F(NextSessionDialogTest, OpensOnTomorrowAtSevenUnlessASessionIsStillAhead) {
  auto fresh = dialogFor(std::nullopt);
  EXPECT_EQ(fresh->day(), QDate(2026, 1, 7));
  EXPECT_EQ(fresh->timeField()->text(), "7");
  EXPECT_TRUE(fresh->pm());
  EXPECT_EQ(fresh->clearButton(), nullptr);
  EXPECT_EQ(fresh->calendar()->selected(), QDate(2026, 1, 7));
  // Seven in the evening at UTC+1 is 18:00 UTC.
  EXPECT_EQ(iso(fresh->picked()), "2026-01-07T18:00:00.000Z");

  // The session of 5 January lies before the clock's noon on the 6th, so the fields start from
  // tomorrow as if there were none. It is still stored, though, so the dialog offers to clear it.
  auto passed = dialogFor("2026-01-05T18:00:00Z");
  EXPECT_EQ(passed->day(), QDate(2026, 1, 7));
  EXPECT_EQ(passed->timeField()->text(), "7");
  EXPECT_TRUE(passed->pm());
  EXPECT_NE(passed->clearButton(), nullptr);

  auto ahead = dialogFor("2026-02-10T08:30:00Z");
  EXPECT_EQ(ahead->day(), QDate(2026, 2, 10));
  // 08:30 UTC is 9:30 at UTC+1, which also sets the switch to am.
  EXPECT_EQ(ahead->timeField()->text(), "9:30");
  EXPECT_FALSE(ahead->pm());
  EXPECT_EQ(ahead->summaryLine()->text(), "Tuesday 10 February at 9:30 am, CET (UTC+1)");
}

TEST_F(NextSessionDialogTest, TheTextAndTheSwitchDecideTheHalfOfTheDay) {
  auto dialog = dialogFor(std::nullopt);
  struct Case {
    const char* text;
    bool pmBefore;
    bool pmAfter;
    const char* picked;
  };
  // "19:30", "0:15" and "7pm" settle the half themselves and move the switch; "7:30" and "12:15"
  // leave it as it was. With am, 12:15 means a quarter past midnight: 00:15 on the 7th at UTC+1 is
  // 23:15 UTC on the 6th.
  const std::vector<Case> cases{
      {"19:30", false, true, "2026-01-07T18:30:00.000Z"},
      {"7:30", true, true, "2026-01-07T18:30:00.000Z"},
      {"12:15", false, false, "2026-01-06T23:15:00.000Z"},
      {"0:15", true, false, "2026-01-06T23:15:00.000Z"},
      {"7pm", false, true, "2026-01-07T18:00:00.000Z"},
  };
  for (const Case& c : cases) {
    // Set before the text, because a switch moved afterwards would rewrite a text that names its
    // half, as the steps below show.
    dialog->setHalf(c.pmBefore);
    dialog->timeField()->setText(c.text);
    EXPECT_EQ(dialog->pm(), c.pmAfter) << c.text;
    EXPECT_EQ(iso(dialog->picked()), c.picked) << c.text;
  }
  // The switch after a text that fixed the half: the text gives way.
  dialog->timeField()->setText("19:30");
  dialog->setHalf(false);
  EXPECT_EQ(dialog->timeField()->text(), "7:30");
  EXPECT_FALSE(dialog->pm());
  EXPECT_EQ(iso(dialog->picked()), "2026-01-07T06:30:00.000Z");
  // A text that left the half open stays as it is.
  dialog->timeField()->setText("8");
  dialog->setHalf(true);
  EXPECT_EQ(dialog->timeField()->text(), "8");
  EXPECT_EQ(dialog->summaryLine()->text(), "Wednesday 7 January at 8 pm, CET (UTC+1)");
  dialog->timeField()->setText("later");
  EXPECT_EQ(dialog->summaryLine()->text(), "Your time zone: CET (UTC+1)");
  // The calendar may leave out the cell of a past day or show it disabled; both keep the day from
  // being picked.
  EXPECT_EQ(dialog->calendar()->dayCell(QDate(2026, 1, 5)) == nullptr ||
                !dialog->calendar()->dayCell(QDate(2026, 1, 5))->isEnabledPress(),
            true);
}

TEST_F(NextSessionDialogTest, UnreadableAndPastTimesAreRefusedAndASaveOrClearGoesToTheService) {
  auto dialog = dialogFor(std::nullopt);
  const std::size_t before = local.service().requests().size();
  // One text for each way to fail: an hour past 23, a minute past 59, a 24-hour number with pm,
  // and nothing at all.
  for (const char* text : {"24:00", "7:60", "13pm", ""}) {
    dialog->timeField()->setText(text);
    await(dialog->save(false));
    ASSERT_TRUE(dialog->problem().has_value()) << text;
    EXPECT_EQ(*dialog->problem(), "Type a time, such as 7:30 or 19:30.") << text;
  }
  dialog->pickDay(QDate(2026, 1, 6));
  // Picking a day clears the message, so the next one must come from the save that follows.
  EXPECT_FALSE(dialog->problem().has_value());
  // 9 am at UTC+1 is 08:00 UTC, three hours before the fake clock's 11:00.
  dialog->timeField()->setText("9 am");
  await(dialog->save(false));
  ASSERT_TRUE(dialog->problem().has_value());
  EXPECT_EQ(*dialog->problem(), "That time has passed: pick a later one.");
  // Both kinds of refusal happen in the dialog, without a request to the service.
  EXPECT_EQ(local.service().requests().size(), before);

  // Shown as a dialog: Save stores the UTC moment; while saving the dialog cannot be dismissed.
  platform::detach(showNextSessionDialog(host, *container, campaign), "next", {});
  auto* shown = shownDialog<NextSessionDialog>();
  ASSERT_NE(shown, nullptr);
  testing_support::saveSnapshot(kit.window(), "next-session-empty");
  shown->timeField()->setText("7:30");
  shown->saveButton()->press();
  EXPECT_TRUE(shown->isSaving());
  EXPECT_EQ(shown->saveButton()->label(), "Saving…");
  EXPECT_FALSE(dialogRoute()->mayPop());
  ASSERT_TRUE(waitUntil([&] { return !dialogRoute(); }));
  // This dialog was not given the fake clock, so the stored day depends on when the test runs and
  // only the start of the year is compared.
  EXPECT_TRUE(QString::fromStdString(stored("next").get<std::string>()).startsWith("20"));

  // With a next session, "Clear" clears it.
  const auto& listed = *container->read(campaignsProvider).value();
  // Opened with the campaign from the watched list, which has the session just saved; the
  // fixture's own copy was made before that and would offer no Clear.
  platform::detach(showNextSessionDialog(host, *container, listed.front()), "next", {});
  shown = shownDialog<NextSessionDialog>();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->clearButton(), nullptr);
  testing_support::saveSnapshot(kit.window(), "next-session-set");
  shown->clearButton()->press();
  ASSERT_TRUE(waitUntil([&] { return !dialogRoute(); }));
  EXPECT_EQ(stored("next"), base::Json());
}

}  // namespace
}  // namespace app
