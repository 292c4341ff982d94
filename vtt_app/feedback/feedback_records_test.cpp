/*
 * Checks how feedback reports, inbox pages, list paths, drafts and inbox texts behave. The record
 * tests feed JSON to the fromJson readers and pin which gaps are tolerated and which throw. The
 * remaining tests call plain functions and value types, with the current time passed in where an
 * age is worked out, so no server, clock or window is needed.
 */
#include "vtt_app/feedback/feedback_records.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "vtt_app/feedback/feedback_draft.h"
#include "vtt_app/feedback/feedback_inbox_screen.h"
#include "vtt_app/feedback/feedback_inbox_views.h"

namespace app {
namespace {

// A report with the five required keys and a null for details. Tests take a fresh copy and add,
// erase or retype a key, so one change doesn't leak into the next check.
base::Json feedbackReportJson() {
  return {{"id", "r1"},        {"kind", "BUG"},
          {"status", "NEW"},   {"message", "The map went dark."},
          {"details", nullptr}, {"createdAt", "2025-03-07T09:05:00Z"}};
}

TEST(FeedbackRecords, ReadReportsWithTheirOptionalParts) {
  const FeedbackReport bare = FeedbackReport::fromJson(feedbackReportJson());
  EXPECT_EQ(bare.kind, FeedbackKind::bug);
  EXPECT_EQ(bare.status, FeedbackStatus::newReport);
  EXPECT_FALSE(bare.details);
  EXPECT_FALSE(bare.detailsTrimmed);
  EXPECT_FALSE(bare.reporterName);
  EXPECT_FALSE(bare.reporterProviderName);
  // Comparing in UTC keeps the test independent of the machine's zone; the next check pins that
  // the value itself is held as local time.
  EXPECT_EQ(bare.createdAt.toUTC(), QDateTime(QDate(2025, 3, 7), QTime(9, 5), Qt::UTC));
  EXPECT_EQ(bare.createdAt.timeSpec(), Qt::LocalTime);

  base::Json full = feedbackReportJson();
  full["details"] = "App\nBrindlemoor 0.18.0 (protocol 9)\nWindows 10.0.22631";
  full["detailsTrimmed"] = true;
  full["clientVersion"] = "0.18.0";
  full["reporter"] = {{"displayName", "Pat"}, {"providerName", "pat_rolls"}};
  const FeedbackReport report = FeedbackReport::fromJson(full);
  EXPECT_EQ(report.details->left(3), "App");
  EXPECT_TRUE(report.detailsTrimmed);
  EXPECT_EQ(report.reporterName, "Pat");
  EXPECT_EQ(report.reporterProviderName, "pat_rolls");
  // withStatus is used as a copying change: the result carries the new status while the message
  // stays as it was read.
  EXPECT_EQ(report.withStatus(FeedbackStatus::done).status, FeedbackStatus::done);
  EXPECT_EQ(report.withStatus(FeedbackStatus::done).message, report.message);

  // One required key is erased per round from a fresh report, and the trace names that key when a
  // round fails.
  for (const char* missing : {"id", "kind", "status", "message", "createdAt"}) {
    SCOPED_TRACE(missing);
    base::Json broken = feedbackReportJson();
    broken.erase(missing);
    EXPECT_THROW(FeedbackReport::fromJson(broken), base::TypeError);
  }
  base::Json wrongType = feedbackReportJson();
  // A number is not turned into text: a message of 3 is rejected just as a missing one is.
  wrongType["message"] = 3;
  EXPECT_THROW(FeedbackReport::fromJson(wrongType), base::TypeError);
  EXPECT_THROW(FeedbackReport::fromJson(base::Json()), base::TypeError);
}

TEST(FeedbackRecords, KindsAndStatusesReadInAnyCaseAndUnknownStatusesAreDone) {
  EXPECT_EQ(parseFeedbackKind("IDEA"), FeedbackKind::idea);
  EXPECT_EQ(parseFeedbackKind("idea"), FeedbackKind::idea);
  EXPECT_EQ(parseFeedbackKind("Other"), FeedbackKind::other);
  // Kinds and statuses differ on unknown words: a kind throws a format error, while a status such
  // as "ARCHIVED" reads as done.
  EXPECT_THROW(parseFeedbackKind("PRAISE"), base::FormatError);
  EXPECT_EQ(parseFeedbackStatus("new"), FeedbackStatus::newReport);
  EXPECT_EQ(parseFeedbackStatus("Seen"), FeedbackStatus::seen);
  EXPECT_EQ(parseFeedbackStatus("DONE"), FeedbackStatus::done);
  EXPECT_EQ(parseFeedbackStatus("ARCHIVED"), FeedbackStatus::done);

  // The item leaves out the excerpt and the reporter, and the page has no cursor. These read as an
  // empty excerpt, no name and no next page rather than as errors.
  base::Json page = {{"items",
                      {{{"id", "a"}, {"kind", "bug"}, {"status", "SEEN"}, {"createdAt", "2025-03-07T09:05:00Z"}}}}};
  const FeedbackPage read = FeedbackPage::fromJson(page);
  ASSERT_EQ(read.items.size(), 1u);
  EXPECT_EQ(read.items[0].excerpt, "");
  EXPECT_FALSE(read.items[0].reporterName);
  EXPECT_FALSE(read.nextBefore);
  // One unknown kind fails the whole page.
  page["items"].push_back({{"id", "b"}, {"kind", "praise"}, {"status", "NEW"}, {"createdAt", "2025-03-07T09:05:00Z"}});
  EXPECT_THROW(FeedbackPage::fromJson(page), base::FormatError);
}

TEST(FeedbackRecords, ListPathsCarryTheFiltersInOrderAndEncodeTheCursor) {
  EXPECT_EQ(feedbackListPath(std::nullopt, InboxStatusFilter::open), "api/admin/feedback?status=open");
  // The cursor holds characters with a meaning in a query: "&" becomes %26, "=" becomes %3D and
  // "+" becomes %2B. Left raw, they would end the value early or could be read as a space.
  EXPECT_EQ(feedbackListPath(FeedbackKind::bug, InboxStatusFilter::newReport, QString("c&x=1+2")),
            "api/admin/feedback?kind=BUG&status=NEW&before=c%26x%3D1%2B2");
  EXPECT_EQ(feedbackListPath(std::nullopt, InboxStatusFilter::all), "api/admin/feedback?status=all");
  EXPECT_EQ(feedbackListPath(std::nullopt, InboxStatusFilter::done), "api/admin/feedback?status=DONE");
}

TEST(FeedbackDraft, DetailsFollowTheKindUntilChosenByHand) {
  FeedbackDraft draft;
  EXPECT_TRUE(draft.includeDetails);
  draft = draft.withKind(FeedbackKind::idea);
  EXPECT_FALSE(draft.includeDetails);
  draft = draft.withKind(FeedbackKind::bug);
  EXPECT_TRUE(draft.includeDetails);
  // Choosing by hand sets includeChosen, and from then on a change of kind leaves includeDetails
  // alone, even on the way back to bug.
  draft = draft.withInclude(false).withKind(FeedbackKind::other).withKind(FeedbackKind::bug);
  EXPECT_FALSE(draft.includeDetails);
  EXPECT_TRUE(draft.includeChosen);
  EXPECT_EQ(draft.withMessage("  hi ").message, "  hi ");
}

TEST(FeedbackInboxTexts, AgesDatesSystemsAndCounts) {
  const QDateTime now(QDate(2025, 3, 20), QTime(12, 0));
  EXPECT_EQ(feedbackRelativeTime(now.addSecs(-30), now), "now");
  // A time 30 seconds ahead also reads "now", so a slightly fast clock gives no negative age.
  EXPECT_EQ(feedbackRelativeTime(now.addSecs(30), now), "now");
  // Ages are cut to whole units, not rounded: 359 seconds is "5m", and 6 days 23 hours is "6d".
  // From 7 days on the date is shown.
  EXPECT_EQ(feedbackRelativeTime(now.addSecs(-5 * 60 - 59), now), "5m");
  EXPECT_EQ(feedbackRelativeTime(now.addSecs(-3 * 3600), now), "3h");
  EXPECT_EQ(feedbackRelativeTime(now.addSecs(-(6 * 86400 + 23 * 3600)), now), "6d");
  EXPECT_EQ(feedbackRelativeTime(now.addDays(-7), now), "13 Mar");
  EXPECT_EQ(feedbackLongTime(QDateTime(QDate(2025, 3, 7), QTime(9, 5))), "7 Mar 2025, 09:05");

  EXPECT_EQ(feedbackReportSystem(QString("App\nBrindlemoor 0.18.0 (protocol 9)\nWindows 10.0.22631\nWindow unknown")),
            "Windows");
  // The third line does name Windows, but the text doesn't open with the "App" heading, so no
  // system is read from it.
  EXPECT_FALSE(feedbackReportSystem(QString("Notes\na\nWindows 10")));
  EXPECT_FALSE(feedbackReportSystem(QString("App\nBrindlemoor")));
  EXPECT_FALSE(feedbackReportSystem(std::nullopt));

  EXPECT_EQ(feedbackCountLine(1, false, InboxStatusFilter::all), "1 report");
  // The flag adds "+" to the number. Under the open and new filters the filter's word takes the
  // place of "reports".
  EXPECT_EQ(feedbackCountLine(50, true, InboxStatusFilter::all), "50+ reports");
  EXPECT_EQ(feedbackCountLine(3, false, InboxStatusFilter::open), "3 open");
  EXPECT_EQ(feedbackCountLine(20, true, InboxStatusFilter::newReport), "20+ new");

  // With no reporter name the label says "Deleted account"; 300 seconds give "5m", and the excerpt
  // is cut at its first line break.
  const FeedbackItem item{.id = "a",
                          .kind = FeedbackKind::bug,
                          .status = FeedbackStatus::newReport,
                          .createdAt = now.addSecs(-300),
                          .reporterName = std::nullopt,
                          .excerpt = "It crashed\nwhen I zoomed"};
  EXPECT_EQ(feedbackRowLabel(item, now), "New Bug from Deleted account, 5m: It crashed");
}

}  // namespace
}  // namespace app
