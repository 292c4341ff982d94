/*
 * Drives the inbox page in a test window against a local service and compares what the page shows
 * with what the service holds. Answers arrive through the event loop, so the tests wait on the
 * state of the page or service before checking it. The fixture puts the inbox above a plain "hall"
 * page, which lets a test see that the inbox was left. Refusals set on the local service bring out
 * the rollback of a status and the page shown once the rights are gone.
 */
#include "vtt_app/feedback/feedback_inbox_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

namespace app {
namespace {

using testing_support::waitUntil;

class InboxOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The "hall" page gives open() a widget inside the stack to start from, and gives leaving the
  // inbox a page to return to.
  InboxOnLocalService() {
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{"hall", {}}));
  }

  FeedbackInboxScreen* open() {
    Route* route = FeedbackInboxScreen::open(kit.stack().current()->page(), signedIn("Ada", QString("admin")));
    EXPECT_EQ(route->settings().name, "feedbackInbox");
    // Waits for the page transition to end, so the checks of focus and visibility don't fall in
    // the middle of it.
    EXPECT_TRUE(waitUntil([&] { return !route->animation(); }));
    return qobject_cast<FeedbackInboxScreen*>(route->page());
  }
  // Loaded, with the selected report shown.
  static bool settled(FeedbackInboxScreen* inbox) {
    return !inbox->isLoading() && (inbox->items().empty() ||
                                   (inbox->shownReport() && inbox->shownReport()->id == inbox->selectedId()));
  }
  // openReport() clears the shown report while the key is being handled, so the wait can't succeed
  // on the report shown before. A key that opens nothing leaves the page settled and passes at
  // once.
  void key(FeedbackInboxScreen* inbox, Qt::Key key) {
    QTest::keyClick(inbox->list(), key);
    ASSERT_TRUE(waitUntil([&] { return settled(inbox); }));
  }
  template <class W = QWidget>
  static W* part(QWidget* inbox, const QString& key) {
    return inbox->findChild<W*>(key);
  }
  std::size_t statusChanges() {
    std::size_t count = 0;
    for (const auto& request : local.service().requests()) count += request.method == "PATCH" ? 1 : 0;
    return count;
  }
  // A missing or hidden label gives an empty string, so a comparison with the expected text fails
  // instead of crashing.
  static QString shownText(QWidget* inbox, const QString& key) {
    auto* label = part<QLabel>(inbox, key);
    return label && label->isVisibleTo(inbox) ? label->text() : QString();
  }

  KitTestWindow kit;
};

TEST_F(InboxOnLocalService, AnAdministratorReadsAndTriagesReportsByKeyboard) {
  // The reports are added oldest first and listed newest first, so `oldest` is the last row.
  // Between them they cover a missing sender, attached details and a report already seen.
  const QString oldest = local.addFeedback("IDEA", "Dice with sounds, please.\nAnd confetti.", std::nullopt);
  const QString middle = local.addFeedback("BUG", "The fog stayed up.", QString("Pat"),
                                           QString("App\nBrindlemoor 0.18.0 (protocol 9)\nWindows 10.0.22631"), "SEEN");
  const QString newest = local.addFeedback("OTHER", "Thanks for the app!", QString("Gail"));
  FeedbackInboxScreen* inbox = open();
  ASSERT_TRUE(waitUntil([&] { return settled(inbox); }));
  EXPECT_TRUE(inbox->list()->hasFocus());
  ASSERT_EQ(inbox->items().size(), 3u);
  EXPECT_EQ(inbox->selectedId(), newest);
  // New and seen reports both count as open, so all three are listed.
  EXPECT_EQ(shownText(inbox, "inbox.count"), "3 open");
  EXPECT_NE(part(inbox, "inbox.row." + oldest), nullptr);
  EXPECT_TRUE(part(inbox, "inbox.row." + newest)->findChild<QWidget*>("inbox.row.new")->isVisibleTo(inbox));
  EXPECT_FALSE(part(inbox, "inbox.row." + middle)->findChild<QWidget*>("inbox.row.new")->isVisibleTo(inbox));
  EXPECT_EQ(shownText(inbox, "inbox.noDetails"), "No details attached.");

  key(inbox, Qt::Key_J);
  EXPECT_EQ(inbox->selectedId(), middle);
  EXPECT_EQ(shownText(inbox, "inbox.message"), "The fog stayed up.");
  // The system is the first word of the details' third line, "Windows 10.0.22631".
  EXPECT_TRUE(shownText(inbox, "inbox.facts").endsWith(" · Windows"));
  EXPECT_NE(part(inbox, "inbox.details"), nullptr);
  EXPECT_NE(part(inbox, "inbox.copyDetails"), nullptr);
  testing_support::saveSnapshot(kit.window(), "feedback-inbox");
  key(inbox, Qt::Key_End);
  EXPECT_EQ(inbox->selectedId(), oldest);
  EXPECT_EQ(shownText(inbox, "inbox.from"), "From a deleted account");
  EXPECT_EQ(part(inbox, "inbox.copyDiscord"), nullptr);
  key(inbox, Qt::Key_J);  // at the end: nothing
  EXPECT_EQ(inbox->selectedId(), oldest);
  key(inbox, Qt::Key_Home);
  EXPECT_EQ(inbox->selectedId(), newest);
  key(inbox, Qt::Key_K);
  EXPECT_EQ(inbox->selectedId(), newest);

  // N on a new report sends nothing; D marks it done at once and tells the service.
  key(inbox, Qt::Key_N);
  EXPECT_EQ(statusChanges(), 0u);
  key(inbox, Qt::Key_D);
  EXPECT_EQ(inbox->shownReport()->status, FeedbackStatus::done);
  EXPECT_EQ(inbox->items().front().status, FeedbackStatus::done);
  // The service holds the reports in the order added, so the newest, first in the list, is at
  // index 2 here.
  ASSERT_TRUE(waitUntil([&] { return local.feedbackReports()[2]["status"] == "DONE"; }));
  // The segmented control does the same.
  part<BrindlePress>(inbox, "inbox.status.seen")->press();
  ASSERT_TRUE(waitUntil([&] { return local.feedbackReports()[2]["status"] == "SEEN"; }));

  // A refused change goes back and says so.
  local.setInboxRefusal(500);
  inbox->setReportStatus(FeedbackStatus::done);
  // setReportStatus() shows done before it returns, so the status can be seen again only through
  // the rollback.
  ASSERT_TRUE(waitUntil([&] { return inbox->shownReport()->status == FeedbackStatus::seen; }));
  EXPECT_EQ(inbox->items().front().status, FeedbackStatus::seen);
  ASSERT_NE(BrindleToast::current(inbox), nullptr);
  EXPECT_EQ(BrindleToast::current(inbox)->message(), "Couldn't change the status.");
  local.setInboxRefusal(std::nullopt);

  // Filters reload; with nothing matching the page says so.
  inbox->setStatusFilter(InboxStatusFilter::done);
  ASSERT_TRUE(waitUntil([&] { return settled(inbox); }));
  EXPECT_TRUE(inbox->items().empty());
  EXPECT_NE(part(inbox, "inbox.empty"), nullptr);
  EXPECT_TRUE(part(inbox, "inbox.empty")->findChildren<QLabel*>().front()->text() == "No reports match these filters.");
  inbox->setStatusFilter(InboxStatusFilter::all);
  // Starts a second load before the first has answered; the first answer then belongs to an older
  // generation and is dropped, leaving the single bug report.
  inbox->setKindFilter(FeedbackKind::bug);
  ASSERT_TRUE(waitUntil([&] { return settled(inbox); }));
  ASSERT_EQ(inbox->items().size(), 1u);
  EXPECT_EQ(shownText(inbox, "inbox.count"), "1 report");
}

TEST_F(InboxOnLocalService, PagesFollowAsTheListScrollsAndTheEmptyInboxIsCaughtUp) {
  FeedbackInboxScreen* empty = open();
  ASSERT_TRUE(waitUntil([&] { return settled(empty); }));
  const QList<QLabel*> lines = part(empty, "inbox.empty")->findChildren<QLabel*>();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0]->text(), "All caught up.");
  EXPECT_EQ(lines[1]->text(), "New reports from the game menu land here.");
  kit.stack().pop();

  // Five more reports than the 50 of a first page, so the count reads "50+ open" while a cursor
  // for the rest is held.
  for (int i = 0; i < 55; ++i) local.addFeedback("BUG", QString("Report %1").arg(i));
  FeedbackInboxScreen* inbox = open();
  ASSERT_TRUE(waitUntil([&] { return settled(inbox); }));
  ASSERT_EQ(inbox->items().size(), 50u);
  EXPECT_EQ(shownText(inbox, "inbox.count"), "50+ open");
  // Opening the last row scrolls it into view, which fetches the remaining five; with no cursor
  // left the plus sign goes.
  key(inbox, Qt::Key_End);
  ASSERT_TRUE(waitUntil([&] { return inbox->items().size() == 55; }));
  EXPECT_EQ(shownText(inbox, "inbox.count"), "55 open");
  EXPECT_FALSE(inbox->hasMore());
  // Esc leaves the page.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(inbox->list(), &esc);
  EXPECT_TRUE(esc.isAccepted());
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->settings().name == "hall"; }));
}

TEST_F(InboxOnLocalService, WithdrawnRightsReplaceThePage) {
  local.addFeedback("BUG", "The fog stayed up.");
  local.setInboxRefusal(403);
  FeedbackInboxScreen* inbox = open();
  // settled() is no use here: after a 403 the load returns without ending its loading state, so
  // the test waits for the forbidden flag.
  ASSERT_TRUE(waitUntil([&] { return inbox->isForbidden(); }));
  EXPECT_TRUE(part(inbox, "inbox.back")->isVisibleTo(inbox));
  EXPECT_FALSE(part<BrindleSelect>(inbox, "inbox.filter.kind")->isEnabled());
  EXPECT_FALSE(part<BrindleSelect>(inbox, "inbox.filter.status")->isEnabled());
  part<BrindlePress>(inbox, "inbox.back")->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->settings().name == "hall"; }));
}

}  // namespace
}  // namespace app
