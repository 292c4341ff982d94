/*
 * Checks the wording of Pack errors and runs the delete and save-a-copy actions against a test
 * HTTP service. The fixture puts a page on a route stack and builds a provider container whose
 * repository talks to that service and whose save-location picker answers from a field. A test
 * registers its replies first, starts an action as a task, answers the dialog if there is one, and
 * then awaits the task. Outcomes are read from the recorded requests, the toast on the page and
 * the saved file.
 */
#include "vtt_app/packs/pack_actions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/packs/pack_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

TEST(PackProblemTextTest, WordsThePackCodesAndElseTheDetail) {
  struct Case {
    const char* code;
    const char* detail;
    const char* text;
  };
  // A code with its own sentence ignores the detail, so "zip" never shows. A code without one
  // shows the detail, and codes are matched by case, so "pack_format" counts as unknown. With
  // neither, the general sentence is used.
  const Case cases[] = {
      {"PACK_FORMAT", "zip", "This file isn't an Adventure Pack."},
      {"PACK_TOO_LARGE", "anything at all", "This Pack is too large: the limit is 512 MB."},
      {"PACK_TOO_LARGE", "", "This Pack is too large: the limit is 512 MB."},
      {"PACK_UNSAFE", "", "This file looks unsafe, so it was refused."},
      {"PACK_UNSUPPORTED_VERSION", "", "This Pack was made with a newer Brindlemoor. Update the app to open it."},
      {"PACK_UNSUPPORTED_RULES", "", "This Pack is for different rules than Brindlemoor supports."},
      {"PACK_BUSY", "Another Pack job is still running.", "Another Pack job is still running."},
      {"pack_format", "Lower case is another code.", "Lower case is another code."},
      {"ERROR", "", "Something went wrong. Try again."},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(packProblemText(ApiProblem(400, each.code, each.detail)).toStdString(), std::string(each.text))
        << each.code;
  }
}

TEST(PackProblemTextTest, OffersACopyUnderThePackName) {
  EXPECT_EQ(packCopyName("Sunken Keep"), "Sunken Keep.brindlemoor-pack.zip");
}

using testing_support::Reply;

PackSummary packActionSubject() {
  return PackSummary::fromJson({{"id", "p1"}, {"name", "Sunken Keep"}, {"bytes", 2048}});
}

class PackActionsTest : public ::testing::Test {
 protected:
  PackActionsTest() {
    page = new QWidget;
    // The route takes ownership of the page; the fixture keeps a plain pointer because the actions
    // and the toast lookup need the widget.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    EXPECT_TRUE(service.start());
    auto api = std::make_shared<ApiClient>(*http, ApiClientOptions{.serviceAddress = service.url(), .log = &log});
    auto repository = std::make_shared<const PackRepository>(api, http);
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(packRepositoryProvider, [repository](platform::Ref&) { return repository; }),
        platform::override(packSaveLocationProvider, [this](platform::Ref&) -> PackSaveLocationPicker {
          return [this](QWidget*, QString suggested) -> QCoro::Task<std::optional<QString>> {
            // Each suggestion is recorded, even when the answer is a cancel, so a test can check
            // the offered name in both cases.
            offered.push_back(suggested);
            const std::optional<QString> path = chosen;  // a copy: the answer is moved out
            co_return path;
          };
        })});
  }
  // Waits until a dialog route is on top and its animation is over, so a click meets a settled
  // dialog. Gives null when that doesn't happen within three seconds.
  BrindleDialog* packDialog() {
    if (!QTest::qWaitFor([&] { return kit.stack().current()->isDialog() && !kit.stack().current()->animation(); }, 3000))
      return nullptr;
    return kit.stack().current()->page()->findChild<BrindleDialog*>();
  }
  // Clicks the first button with that label and returns at once; reaching the end of the loop
  // means there was none, which is recorded as a failure. A fatal assertion here leaves only this
  // helper, so the calling test carries on.
  void pressPackDialog(const QString& label) {
    BrindleDialog* dialog = packDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), "Delete Sunken Keep?");
    for (BrindleButton* button : dialog->findChildren<BrindleButton*>()) {
      if (button->label() == label) return QTest::mouseClick(button, Qt::LeftButton);
    }
    ADD_FAILURE() << label.toStdString();
  }
  QString toastText() const {
    const BrindleToast* toast = BrindleToast::current(page);
    return toast ? toast->message() : QString();
  }

  // Declared first and so destroyed last: the ApiClient is given this log's address, and the
  // container that holds the repository goes before it.
  AppLog log;
  testing_support::EventDrain drain;
  KitTestWindow kit;
  QWidget* page = nullptr;
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  testing_support::TestService service;
  std::unique_ptr<platform::ProviderContainer> container;
  std::vector<QString> offered;
  // Empty stands for a cancelled picker, which is how each test begins.
  std::optional<QString> chosen;
  QTemporaryDir folder;
};

TEST_F(PackActionsTest, DeletesOnlyWhenTheUserSaysSo) {
  // The two replies are used in turn: the first confirmed delete gets the 409, the second the 204.
  // The cancelled attempt sends nothing and so uses up neither.
  service.on("DELETE", "/api/packs/p1", {Reply::problem(409, "PACK_BUSY", "Another Pack job is still running."),
                                         Reply::empty(204)});
  // The task is kept rather than awaited here, because it can't finish until the next line has
  // answered its dialog.
  QCoro::Task<bool> cancelled = deletePack(page, *container, packActionSubject());
  pressPackDialog("Cancel");
  EXPECT_FALSE(testing_support::await(std::move(cancelled)));
  EXPECT_TRUE(service.requests("DELETE", "/api/packs/p1").empty());

  QCoro::Task<bool> refused = deletePack(page, *container, packActionSubject());
  pressPackDialog("Delete");
  EXPECT_FALSE(testing_support::await(std::move(refused)));
  EXPECT_EQ(toastText(), "Another Pack job is still running.");

  QCoro::Task<bool> deleted = deletePack(page, *container, packActionSubject());
  pressPackDialog("Delete");
  EXPECT_TRUE(testing_support::await(std::move(deleted)));
  // Two requests: the refused delete and the one that worked, with none from the cancelled
  // attempt.
  EXPECT_EQ(service.requests("DELETE", "/api/packs/p1").size(), 2u);
}

TEST_F(PackActionsTest, SavesACopyWhereTheUserChose) {
  const QByteArray copy(4096, 'p');
  // A download takes two steps: the first address answers with a link, and the link gives the
  // bytes. Both are served here, so the link is built from the service's own address.
  service.on("GET", "/api/packs/p1/download",
             Reply::json({{"url", service.url().resolved(QUrl("files/p1")).toString().toStdString()}}));
  service.on("GET", "/files/p1", Reply::text(200, copy, "application/zip"));
  testing_support::await(savePackCopy(page, *container, packActionSubject()));
  EXPECT_EQ(offered, std::vector<QString>{"Sunken Keep.brindlemoor-pack.zip"});
  EXPECT_TRUE(service.requests().empty());  // cancelled: nothing is asked

  chosen = folder.filePath("Sunken Keep.brindlemoor-pack.zip");
  qint64 lastTotal = 0;
  testing_support::await(
      savePackCopy(page, *container, packActionSubject(), [&lastTotal](qint64, qint64 total) { lastTotal = total; }));
  QFile saved(*chosen);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), copy);
  // The total is 4096, the length of the reply, and not the 2048 that the summary states.
  EXPECT_EQ(lastTotal, copy.size());
  EXPECT_EQ(toastText(), "Saved a copy of Sunken Keep");

  // Only the second step is replaced, so the link is still handed out and the file itself is
  // refused. The toast shows a general sentence, not the reply's "expired".
  service.on("GET", "/files/p1", Reply::text(403, "expired", "text/plain"));
  testing_support::await(savePackCopy(page, *container, packActionSubject()));
  EXPECT_EQ(toastText(), "Couldn't download the Pack. Try again.");
}

}  // namespace
}  // namespace app
