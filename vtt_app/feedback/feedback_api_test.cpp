/*
 * Runs the API and the inbox count against a local service, with an administrator and a player in
 * separate containers. One test follows the count through roles, new reports and a refusal; the
 * other takes reports from sending through paging to a status change. Both build up state on the
 * service, so later numbers depend on the earlier steps.
 */
#include "vtt_app/feedback/feedback_api.h"

#include <gtest/gtest.h>

#include "testing/local_service_users.h"
#include "vtt_app/profile/profile_repository.h"

namespace app {
namespace {

using testing_support::await;

class FeedbackOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  std::optional<int> inboxCount(platform::ProviderContainer& container) {
    return await(container.read(feedbackInboxCountProvider.future()));
  }
};

TEST_F(FeedbackOnLocalService, TheInboxCountIsForAdministratorsAndARefusalReadsAsNone) {
  platform::ProviderContainer& admin = signedIn("Ada", QString("admin"));
  platform::ProviderContainer& player = signedIn("Pat");
  EXPECT_TRUE(await(admin.read(profileRepositoryProvider)->load()).admin);
  EXPECT_FALSE(await(player.read(profileRepositoryProvider)->load()).admin);

  EXPECT_EQ(inboxCount(admin), 0);
  // Of these three reports one is already SEEN, so the count read below is 2.
  local.addFeedback("BUG", "The map went dark.");
  local.addFeedback("IDEA", "Dice with sounds, please.", std::nullopt, std::nullopt, "SEEN");
  local.addFeedback("OTHER", "Thanks for the app!");
  admin.invalidate(feedbackInboxCountProvider);
  EXPECT_EQ(inboxCount(admin), 2);

  // Taken before the player's read: an unchanged number shows that a player's count is answered
  // without asking for the summary.
  const std::size_t asked = local.service().requests("GET", "/api/admin/feedback/summary").size();
  EXPECT_EQ(inboxCount(player), std::nullopt);
  EXPECT_EQ(local.service().requests("GET", "/api/admin/feedback/summary").size(), asked);

  // Rights withdrawn a moment ago: the summary is refused, and the count is 0.
  local.setInboxRefusal(403);
  admin.invalidate(feedbackInboxCountProvider);
  EXPECT_EQ(inboxCount(admin), 0);
}

TEST_F(FeedbackOnLocalService, ReportsAreSentListedInPagesAndTriaged) {
  platform::ProviderContainer& player = signedIn("Pat");
  platform::ProviderContainer& admin = signedIn("Ada", QString("admin"));
  const std::shared_ptr<FeedbackApi> sender = player.read(feedbackApiProvider);
  await(sender->send(FeedbackKind::idea, "Dice with sounds, please.", std::nullopt));
  await(sender->send(FeedbackKind::bug, "The map went dark at once.", QString("App\nBrindlemoor 0.18.0")));
  ASSERT_EQ(local.feedbackReports().size(), 2u);
  // The sender passed no details, so the key was left out of the request and the service holds
  // null.
  EXPECT_TRUE(local.feedbackReports()[0]["details"].is_null());
  EXPECT_EQ(local.feedbackReports()[1]["details"], "App\nBrindlemoor 0.18.0");
  EXPECT_EQ(local.feedbackReports()[1]["reporter"]["displayName"], "Pat");
  // Only the administrators read the inbox.
  EXPECT_EQ(problemCode(sender->list(std::nullopt, InboxStatusFilter::all)), "FORBIDDEN");

  // With the two sent above this makes 55 open reports: a page of 50, then one of 5. Pages run
  // from newest to oldest, so number 52 leads the first and the idea, sent before all others, ends
  // the second.
  for (int i = 0; i < 53; ++i) local.addFeedback("OTHER", QString("Report number %1").arg(i));
  const std::shared_ptr<FeedbackApi> inbox = admin.read(feedbackApiProvider);
  const FeedbackPage first = await(inbox->list(std::nullopt, InboxStatusFilter::open));
  ASSERT_EQ(first.items.size(), 50u);
  EXPECT_EQ(first.items.front().excerpt, "Report number 52");
  ASSERT_TRUE(first.nextBefore);
  const FeedbackPage second = await(inbox->list(std::nullopt, InboxStatusFilter::open, first.nextBefore));
  ASSERT_EQ(second.items.size(), 5u);
  EXPECT_FALSE(second.nextBefore);
  EXPECT_EQ(second.items.back().excerpt, "Dice with sounds, please.");
  EXPECT_EQ(await(inbox->list(FeedbackKind::bug, InboxStatusFilter::open)).items.size(), 1u);

  const QString id = second.items.back().id;
  EXPECT_EQ(await(inbox->setStatus(id, FeedbackStatus::done)).status, FeedbackStatus::done);
  EXPECT_EQ(await(inbox->get(id)).status, FeedbackStatus::done);
  EXPECT_EQ(await(inbox->list(std::nullopt, InboxStatusFilter::done)).items.size(), 1u);
  // Of the 55 reports one is now done, which leaves 54 new.
  EXPECT_EQ(await(inbox->summary()), 54);
}

}  // namespace
}  // namespace app
