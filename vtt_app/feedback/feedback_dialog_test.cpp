/*
 * Drives the dialog through its real widgets in a test window, with a local service receiving the
 * reports. The tests cover the length limits and the counter, the link between kind, hint and
 * details, a successful send, and the error lines. Closing and sending run asynchronously, so the
 * tests wait until the route is gone or the service holds the report before they check the
 * outcome.
 */
#include "vtt_app/feedback/feedback_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUuid>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/feedback/feedback_draft.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/log_block.h"
#include "vtt_app/ui/page_stack.h"

namespace app {
namespace {

using testing_support::waitUntil;

class FeedbackDialogOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The dialog is pushed over the stack around a context widget, so an empty page has to be there
  // first.
  FeedbackDialogOnLocalService() {
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{"hall", {}}));
  }

  FeedbackDialog* open(platform::ProviderContainer& container, ReportPlace place = {.place = "hall"}) {
    route = openFeedbackDialog(kit.stack().current()->page(), container, std::move(place));
    // Waits for the entrance animation to end, so that focus and geometry have settled before a
    // test looks at them.
    EXPECT_TRUE(waitUntil([&] { return route && !route->animation(); }));
    return route ? route->page()->findChild<FeedbackDialog*>() : nullptr;
  }
  template <class W = QWidget>
  W* part(FeedbackDialog* dialog, const char* key) {
    // Finds a part by the object name the dialog gave it; null if the name or the type doesn't
    // match.
    return dialog->findChild<W*>(QString::fromLatin1(key));
  }
  void pressKind(FeedbackDialog* dialog, const char* kind) {
    part<BrindlePress>(dialog, (std::string("feedback.kind.") + kind).c_str())->press();
  }

  KitTestWindow kit;
  QPointer<Route> route;
};

TEST_F(FeedbackDialogOnLocalService, SendNeedsTenToFourThousandTrimmedCharacters) {
  FeedbackDialog* dialog = open(signedIn("Pat"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->messageField()->hasFocus());
  struct Case {
    QString text;
    bool sendable;
  };
  // After trimming, the lengths are 9, 10, 4000, 4001, 4000 and 0, so both limits are tried from
  // either side. The blanks stay last on purpose: the counter checks below read the 3600
  // characters they leave in the field, which is past the 3500 where the counter appears.
  const std::vector<Case> cases{{"   123456789   ", false},      {"1234567890", true},
                                {QString(4000, 'a'), true},       {QString(4001, 'a'), false},
                                {"  " + QString(4000, 'a') + " ", true}, {QString(3600, ' '), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    dialog->messageField()->setPlainText(c.text);
    EXPECT_EQ(dialog->sendButton()->isEnabledPress(), c.sendable);
  }
  // The counter counts what was typed, spaces too, and only turns red past the limit once trimmed.
  auto* counter = part<QLabel>(dialog, "feedback.counter");
  EXPECT_TRUE(counter->isVisible());
  EXPECT_EQ(counter->text(), "3600 / 4000");
  EXPECT_FALSE(counter->styleSheet().contains("e5635a", Qt::CaseInsensitive));
  dialog->messageField()->setPlainText(QString(4001, 'a'));
  EXPECT_TRUE(counter->styleSheet().contains("e5635a", Qt::CaseInsensitive));
  // Five characters: too few for the counter, and too few for the shortcut tried next.
  dialog->messageField()->setPlainText("short");
  EXPECT_FALSE(counter->isVisible());
  // Ctrl+Enter with too short a message sends nothing.
  QTest::keyClick(dialog->messageField(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(dialog->isSending());
  EXPECT_TRUE(local.feedbackReports().empty());

  // A window too short for the dialog: it stays inside the window and its body scrolls.
  kit.window().resize(1280, 360);
  // The form's parent is the scroll area's viewport, and the viewport's parent is the scroll area
  // itself.
  auto* scroll = qobject_cast<QScrollArea*>(dialog->parentWidget()->parentWidget());
  ASSERT_NE(scroll, nullptr);
  // A maximum above 0 means the body is taller than the view; back at 0 it fits again.
  ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
  EXPECT_LE(scroll->window()->height(), 360);
  kit.window().resize(1280, 720);
  ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() == 0; }));
}

TEST_F(FeedbackDialogOnLocalService, TheKindSetsTheHintAndTheDetailsUntilChosenByHand) {
  platform::ProviderContainer& container = signedIn("Pat");
  // These place values come back further down as lines of the details text.
  FeedbackDialog* dialog = open(container, {.place = "table", .role = "gm", .campaignId = "c1", .sceneId = "s1"});
  auto* include = part<BrindleToggleRow>(dialog, "feedback.includeDetails");
  EXPECT_TRUE(include->value());
  EXPECT_EQ(dialog->messageField()->placeholderText(), "What happened, and what did you expect?");
  pressKind(dialog, "idea");
  EXPECT_FALSE(include->value());
  EXPECT_EQ(dialog->messageField()->placeholderText(), "What would you like Brindlemoor to do?");
  part<BrindlePress>(dialog, "feedback.seeDetails")->press();
  auto* box = part<LogBlock>(dialog, "feedback.details");
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), "Nothing but your message is sent.");
  EXPECT_EQ(part<BrindleButton>(dialog, "feedback.seeDetails")->label(), "Hide");
  // The details box is still open, so switching the kind also replaces the notice with the built
  // text.
  pressKind(dialog, "bug");
  EXPECT_TRUE(include->value());
  EXPECT_TRUE(box->text().startsWith("App\n"));
  EXPECT_TRUE(box->text().contains("Place: table\nRole: gm\nCampaign c1\nScene s1"));
  // The first change by hand, from on to off. After it the kind no longer decides: "bug" ticked
  // the box a moment ago but now leaves it off.
  include->press();
  pressKind(dialog, "other");
  EXPECT_EQ(dialog->messageField()->placeholderText(), "What's on your mind?");
  pressKind(dialog, "bug");
  EXPECT_FALSE(include->value());
  EXPECT_EQ(dialog->messageField()->placeholderText(), "What happened, and what did you expect?");
  pressKind(dialog, "idea");
  dialog->messageField()->setPlainText("Pin handouts to the table, please.");
  QTest::qWait(50);  // the dialog is placed again for its new height
  testing_support::saveSnapshot(kit.window(), "feedback-dialog");

  // Closed half written: the next opening has it all.
  dialog->cancelButton()->press();
  // The guarded pointer turns null when the closed route is destroyed, which is after its exit.
  ASSERT_TRUE(waitUntil([&] { return !route; }));
  FeedbackDialog* again = open(container);
  EXPECT_EQ(again->messageField()->toPlainText(), "Pin handouts to the table, please.");
  EXPECT_FALSE(part<LogBlock>(again, "feedback.details")->isVisible());
  EXPECT_EQ(container.read(feedbackDraftProvider).kind, FeedbackKind::idea);
}

TEST_F(FeedbackDialogOnLocalService, ASentReportCarriesWhatTheBoxShowedAndClearsTheDraft) {
  platform::ProviderContainer& container = signedIn("Pat");
  FeedbackDialog* dialog = open(container);
  // The blanks at both ends are there to show that the report arrives trimmed.
  dialog->messageField()->setPlainText("   The fog stayed up after the reveal.  ");
  part<BrindlePress>(dialog, "feedback.seeDetails")->press();
  const QString shown = part<LogBlock>(dialog, "feedback.details")->text();
  // The app log is shared by every test of the run: the line is this run's own.
  const QString later = "a line written after the box was opened " + QUuid::createUuid().toString();
  // Written after the box was filled: if the details were built again at the send, this line would
  // turn up in them.
  AppLog::info("test", later);
  // Keypad Enter brings its own modifier along with Ctrl, and must still count as the send
  // shortcut.
  QTest::keyClick(dialog->messageField(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
  // Needs no waiting, because the send runs up to its request within the key press.
  EXPECT_TRUE(dialog->isSending());
  EXPECT_EQ(dialog->sendButton()->label(), "Sending…");
  EXPECT_FALSE(route->mayPop());  // Esc and the barrier wait for the send
  ASSERT_TRUE(waitUntil([&] { return !route; }));
  ASSERT_EQ(local.feedbackReports().size(), 1u);
  const base::Json& report = local.feedbackReports()[0];
  EXPECT_EQ(report["kind"], "BUG");
  EXPECT_EQ(report["message"], "The fog stayed up after the reveal.");
  EXPECT_EQ(QString::fromStdString(report["details"].get<std::string>()), shown);
  EXPECT_FALSE(shown.contains(later));
  // A sent report puts the whole draft back to its defaults, not just the message.
  EXPECT_EQ(container.read(feedbackDraftProvider), FeedbackDraft{});
  BrindleToast* toast = BrindleToast::current(&kit.stack());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), "Thanks, your report is on its way.");
  EXPECT_TRUE(AppLog::shared().tail().last().contains("feedback sent (BUG)"));

  // Cancelled while sending: the report still goes, the draft is cleared, and nothing is toasted.
  toast->dismiss();
  dialog = open(container);
  pressKind(dialog, "other");
  dialog->messageField()->setPlainText("Thanks for the lovely app!");
  dialog->sendButton()->press();
  // Cancel closes the dialog directly, although the route refuses a pop during the send.
  dialog->cancelButton()->press();
  ASSERT_TRUE(waitUntil([&] { return local.feedbackReports().size() == 2; }));
  // The service holds the report before its answer reaches the app, so clearing the draft needs a
  // wait of its own.
  ASSERT_TRUE(waitUntil([&] { return container.read(feedbackDraftProvider).message.isEmpty(); }));
  EXPECT_EQ(local.feedbackReports()[1]["details"], nullptr);
  // Leaves time for a toast to appear before checking that there is none.
  QTest::qWait(50);
  EXPECT_EQ(BrindleToast::current(&kit.stack()), nullptr);
}

TEST_F(FeedbackDialogOnLocalService, AFailedSendSaysWhyInsideTheDialogAndKeepsTheReport) {
  FeedbackDialog* dialog = open(signedIn("Pat"));
  dialog->messageField()->setPlainText("The dice tray overlaps the chat.");
  struct Case {
    int status;
    QString line;
  };
  // Status 400 shows the detail from the service, here "Refused."; 503 has no line of its own and
  // gets the general one.
  const std::vector<Case> cases{
      {429, "You've sent five reports this hour. Try again in a little while."},
      {404, "This server doesn't take reports yet."},
      {401, "Sign in again to send your report."},
      {400, "Refused."},
      {503, "Couldn't send your report. Check your connection and try again."}};
  // The same dialog serves all five refusals, so each pass also shows that the failure before it
  // made sending possible again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    local.setFeedbackRefusal(c.status);
    dialog->sendButton()->press();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isSending(); }));
    auto* error = part<QLabel>(dialog, "feedback.error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), c.line);
    EXPECT_TRUE(route);
    EXPECT_EQ(dialog->messageField()->toPlainText(), "The dice tray overlaps the chat.");
  }
  local.setFeedbackRefusal(std::nullopt);
  dialog->sendButton()->press();
  ASSERT_TRUE(waitUntil([&] { return !route; }));
  // One report after six attempts: the five refused ones left nothing behind, and the message went
  // out without being typed again.
  EXPECT_EQ(local.feedbackReports().size(), 1u);
}

}  // namespace
}  // namespace app
