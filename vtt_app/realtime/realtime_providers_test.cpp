/*
 * Runs real campaign sessions against a loopback service and checks how they are shared, released,
 * ticketed and reported as connection trouble. The base fixture scripts the service's answers and
 * keeps the subscriptions that stand in for open pages; the derived one also records the trouble
 * values that ActiveConnection publishes. Retry and grace delays move only when a test advances
 * the fake clock, while socket traffic needs the event loop, which waitFor and settle run. Tests
 * therefore wait for a status first and advance the clock afterwards.
 */
#include "vtt_app/realtime/realtime_providers.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/loopback_session.h"
#include "testing/test_realtime_service.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/active_connection.h"
#include "vtt_app/realtime/brindle_connection_badge.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::RealtimeConnection;
using testing_support::RecordedRequest;
using testing_support::Reply;
using testing_support::waitUntil;
using Service = testing_support::TestRealtimeService;

// A container of the app, pointed at the loopback service, on a fake clock. Tickets for campaign "refused"
// are answered 403; every other campaign gets one and goes live on a fresh snapshot.
class RealtimeProvidersTest : public LoopbackCampaignTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startLoopback());
    rest.on("POST", "/api/realtime/ticket", [this](const RecordedRequest& request) {
      if (request.json()["campaignId"] == "refused") {
        return Reply::problem(403, "FORBIDDEN", "You are not a member of this campaign");
      }
      return Reply::json({{"ticket", "ticket-" + std::to_string(++tickets)}});
    });
    // A connection that carries lastSeq is told it is synced at that same number; one without it
    // first gets an empty snapshot at sequence 1. With holdSync set the service stays silent, so
    // the client connects but does not reach live.
    realtime.onConnect = [this](Service& service, const RealtimeConnection& connection) {
      if (holdSync) return;
      if (const auto resumed = connection.queryValue("lastSeq")) {
        service.send(Service::synced(resumed->toLongLong(), "e1"));
        return;
      }
      service.send(Service::snapshot(1, base::Json::object()));
      service.send(Service::synced(1, "e1"));
    };
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(serverUrlProvider, rest.url()), platform::override(platform::clockProvider, clock),
        platform::override(apiClientProvider, api)});
  }

  void TearDown() override {
    // Dropping the subscriptions is what releases the sessions, so it has to come before the wait
    // for their sockets to close.
    subscriptions.clear();
    // Let the released sessions stop before the service goes.
    waitUntil([&] { return realtime.openConnections() == 0; }, 5s);
  }

  // Watches the campaign's session, as a page does, and gives it.
  std::shared_ptr<CampaignSession> watch(const QString& campaignId, platform::ProviderContainer* in = nullptr) {
    platform::ProviderContainer& target = in ? *in : *container;
    // The subscription comes before the read because the provider is auto-disposed: it keeps the
    // session in the container, and the read then returns that same session. Tests end a page's
    // visit by cancelling or erasing its entry, so the order of the vector matters.
    subscriptions.push_back(target.listen(campaignSessionProvider(campaignId), [](const auto&) {}));
    return target.read(campaignSessionProvider(campaignId));
  }

  static bool waitFor(const CampaignSession& session, RealtimeStatus status) {
    return waitUntil([&] { return session.status()->value() == status; });
  }

  std::unique_ptr<platform::ProviderContainer> container;
  std::vector<platform::Subscription> subscriptions;
  int tickets = 0;
  bool holdSync = false;
};

TEST_F(RealtimeProvidersTest, PagesOfOneCampaignShareOneStartedSessionThatIsDisposedWhenTheLastStopsWatching) {
  auto first = watch("c1");
  auto second = watch("c1");
  ASSERT_EQ(first, second);
  ASSERT_TRUE(waitFor(*first, RealtimeStatus::live));
  EXPECT_EQ(realtime.connections().size(), 1u);
  EXPECT_EQ(first->campaignId(), "c1");

  // One of two watchers goes. Running the event loop gives a wrongly scheduled disposal the chance
  // to happen before the check.
  subscriptions.erase(subscriptions.begin());
  QCoreApplication::processEvents();
  EXPECT_FALSE(first->isDisposed());

  subscriptions.clear();
  ASSERT_TRUE(waitUntil([&] { return first->isDisposed() && realtime.openConnections() == 0; }));
  // The service's list also counts closed connections, so 1 here, with none open, means both pages
  // used a single socket and disposal opened no other.
  EXPECT_EQ(realtime.connections().size(), 1u);
  // A page that comes back gets a new session.
  auto again = watch("c1");
  // The test still holds `first`, so its address cannot be reused and comparing the pointers is a
  // sound check for a new session.
  EXPECT_NE(again, first);
  ASSERT_TRUE(waitFor(*again, RealtimeStatus::live));
}

TEST_F(RealtimeProvidersTest, OnlyATestPlayersContainerAsksForItsTicketAsThatPlayer) {
  auto own = watch("c1");
  ASSERT_TRUE(waitFor(*own, RealtimeStatus::live));
  // The child container overrides only the acting-as user, yet it must make its own session for
  // the same campaign id instead of sharing the parent's.
  platform::ProviderContainer player(*container, {platform::override(actingAsProvider, std::optional<QString>("p2"))});
  auto played = watch("c1", &player);
  EXPECT_NE(played, own);
  ASSERT_TRUE(waitFor(*played, RealtimeStatus::live));

  const auto requests = rest.requests("POST", "/api/realtime/ticket");
  ASSERT_EQ(requests.size(), 2u);
  // Waiting for `own` to be live before making the player's session fixes the order of the two
  // requests. Without an acting-as user the "as" key is absent, not null.
  EXPECT_EQ(requests[0].json().dump(), R"({"campaignId":"c1"})");
  EXPECT_EQ(requests[1].json().dump(), R"({"campaignId":"c1","as":"p2"})");
  // TearDown clears the subscriptions only after this test's locals are destroyed, so the entry
  // that belongs to `player` has to be removed here.
  subscriptions.pop_back();  // before `player` goes
}

class ActiveConnectionTest : public RealtimeProvidersTest {
 protected:
  void SetUp() override {
    RealtimeProvidersTest::SetUp();
    troubleListening = container->listen(
        activeConnectionProvider, [this](const std::optional<ConnectionTrouble>& next) { troubles.push_back(next); });
  }
  void TearDown() override {
    // Stops recording before the base class releases the sessions, whose unregistering could still
    // change the trouble value.
    troubleListening.cancel();
    RealtimeProvidersTest::TearDown();
  }

  ActiveConnection& active() { return container->read(activeConnectionProvider.notifier()); }
  const std::optional<ConnectionTrouble>& trouble() { return container->read(activeConnectionProvider); }
  // Runs the disposal of a session nothing watches and the follow step that (un)registering schedules.
  static void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  platform::Subscription troubleListening;
  std::vector<std::optional<ConnectionTrouble>> troubles;
};

TEST_F(ActiveConnectionTest, AReconnectionWithinTheGracePeriodNeverShows) {
  auto session = watch("c1");
  ASSERT_TRUE(waitFor(*session, RealtimeStatus::live));
  settle();
  EXPECT_TRUE(active().hasLiveTable());

  realtime.drop();
  ASSERT_TRUE(waitFor(*session, RealtimeStatus::connecting));
  EXPECT_FALSE(active().hasLiveTable());
  clock->advance(800ms);  // the back-off wait
  ASSERT_TRUE(waitFor(*session, RealtimeStatus::live));
  // The clock is now 2.8 s past the drop, beyond the 2 s limit, so a grace timer left running
  // after the recovery would have fired. The empty record also rules out trouble that appeared
  // briefly and went away.
  clock->advance(2s);
  EXPECT_EQ(trouble(), std::nullopt);
  EXPECT_TRUE(troubles.empty());
}

TEST_F(ActiveConnectionTest, AConnectionThatStaysDownShowsAfterTwoSecondsAndKeepsShowingWhileItSyncs) {
  auto session = watch("c1");
  ASSERT_TRUE(waitFor(*session, RealtimeStatus::live));
  auto connection = TableConnection::of(*session);
  settle();

  holdSync = true;  // the next connection opens but never catches up
  realtime.drop();
  ASSERT_TRUE(waitFor(*session, RealtimeStatus::connecting));
  // 1900 ms is just short of the grace period and the next 100 ms reach exactly 2000 ms, so both
  // sides of the limit are checked.
  clock->advance(1900ms);
  EXPECT_EQ(trouble(), std::nullopt);
  clock->advance(100ms);
  ASSERT_TRUE(trouble().has_value());
  const auto* shown = std::get_if<Reconnecting>(&*trouble());
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->wasLive);
  EXPECT_TRUE(shown->connecting);
  EXPECT_EQ(shown->retry, connection->retry);

  ASSERT_TRUE(waitFor(*session, RealtimeStatus::syncing));  // the back-off fired within those 2 s
  // Fetched again because the pointer refers into the current trouble value, which the change of
  // status replaces.
  shown = std::get_if<Reconnecting>(&*trouble());
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->connecting);  // without a new grace period

  holdSync = false;
  // holdSync is looked at only when a connection opens, so clearing it does nothing for the one
  // already open; the test has to send the missing message itself.
  realtime.send(Service::synced(1, "e1"));
  ASSERT_TRUE(waitFor(*session, RealtimeStatus::live));
  EXPECT_EQ(trouble(), std::nullopt);
}

TEST_F(ActiveConnectionTest, ARefusalShowsAtOnceWithTheServicesProblemAndTheBadgeSaysSo) {
  auto session = watch("refused");
  settle();
  BrindleConnectionBadge badge(session->status(), session->lastError());
  // The clock is not advanced in this test, so the trouble below appears without any grace period.
  ASSERT_TRUE(waitFor(*session, RealtimeStatus::refused));

  ASSERT_TRUE(trouble().has_value());
  const auto* refused = std::get_if<Refused>(&*trouble());
  ASSERT_NE(refused, nullptr);
  ASSERT_TRUE(refused->lastError);
  try {
    // The stored error is an exception_ptr, so rethrowing it is the way to reach its type;
    // anything other than an ApiProblem escapes the catch and fails the test.
    std::rethrow_exception(refused->lastError);
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.status(), 403);
  }
  EXPECT_EQ(badge.label(), "Disconnected");
  EXPECT_EQ(badge.toolTip(), "You are not a member of this campaign");
}

TEST_F(ActiveConnectionTest, TheNewestSessionIsFollowedAndDisposingItGoesBackWithWasLiveCleared) {
  auto first = watch("c1");
  ASSERT_TRUE(waitFor(*first, RealtimeStatus::live));
  settle();

  auto second = watch("refused");
  settle();
  ASSERT_TRUE(waitFor(*second, RealtimeStatus::refused));
  ASSERT_TRUE(trouble().has_value());
  EXPECT_NE(std::get_if<Refused>(&*trouble()), nullptr);
  // hasLiveTable is not limited to the followed session: the refused one is followed here, while
  // the answer comes from the first.
  EXPECT_TRUE(active().hasLiveTable());  // the first is still live

  // The first drops while the second is followed; once it is followed again it has not been live since.
  holdSync = true;
  // The back-off fires within the 2 s advanced below, so without holdSync the first session could
  // become live again and no trouble would show.
  realtime.drop();
  ASSERT_TRUE(waitFor(*first, RealtimeStatus::connecting));
  second.reset();
  subscriptions.back().cancel();  // the page of the second table goes
  settle();
  // No time has passed on the fake clock since the drop, so the first session is still within its
  // grace period although it is already down.
  EXPECT_EQ(trouble(), std::nullopt);
  clock->advance(2s);
  ASSERT_TRUE(trouble().has_value());
  const auto* shown = std::get_if<Reconnecting>(&*trouble());
  ASSERT_NE(shown, nullptr);
  // The first session was live earlier, but it dropped while the other was followed, so that
  // earlier state must not carry over.
  EXPECT_FALSE(shown->wasLive);

  // With the last session gone there is nothing left to follow, so the trouble that was showing
  // has to clear.
  first.reset();
  subscriptions.front().cancel();
  settle();
  EXPECT_EQ(trouble(), std::nullopt);
  EXPECT_FALSE(active().hasLiveTable());
}

}  // namespace
}  // namespace app
