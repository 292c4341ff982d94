#include "vtt_app/scenes/sync/transient_sync.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/test_realtime_service.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/loopback_session_support.h"
#include "vtt_app/realtime/realtime_ticket.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::RealtimeConnection;
using testing_support::waitUntil;
using Service = testing_support::TestRealtimeService;

tabletop::SceneModel transientScene(const std::string& id) {
  return tabletop::SceneModel(id, "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1000, 1000), {});
}

class TransientSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rest.start());
    realtime.handOutTickets();
    api = std::make_shared<ApiClient>(http, ApiClientOptions{.serviceAddress = rest.url(), .log = &log});
    realtime.onConnect = [](Service& service, const RealtimeConnection&) {
      service.send(Service::snapshot(4, base::Json::object()));
      service.send(Service::synced(4, "e1"));
    };
    session = std::make_unique<CampaignSession>("c1", loopbackClients(api, rest.url(), clock, &log), &log);
    sync = std::make_unique<TransientSync>(activity, *session, store,
                                           [](const std::string& user) { return user == "gm"; });
  }

  void TearDown() override {
    sync->dispose();
    await(session->dispose());
  }

  void goLive() {
    session->start();
    ASSERT_TRUE(waitUntil([&] { return session->state().value().loaded(); }));
  }

  std::vector<base::Json> sentTransients() const {
    return realtime.latest() != nullptr ? realtime.latest()->framesOf("transient") : std::vector<base::Json>{};
  }

  // Sends a transient, then a marker ping, and waits for the marker: frames arrive in order, so the first
  // one has been handled by then.
  void receive(const base::Json& envelope) {
    realtime.send(envelope);
    realtime.send(Service::transient("PING", "s1", {{"x", 0}, {"y", 0}, {"userId", "marker"}}));
    ASSERT_TRUE(waitUntil([&] { return activity.users().contains("marker"); }));
    activity.forget("marker");
  }

  AppLog log;
  testing_support::EventDrain drain;
  QNetworkAccessManager http;
  testing_support::TestService rest;
  Service realtime{rest};
  std::shared_ptr<const ApiClient> api;
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  std::unique_ptr<CampaignSession> session;
  SceneStore store{transientScene("s1")};
  TableActivity activity{"me"};
  std::unique_ptr<TransientSync> sync;
};

TEST_F(TransientSyncTest, APingLeavesAtOnceOnTheSceneItWasMadeOn) {
  sync->ping("s1", {10, 20}, false);  // not live yet: lost, not queued
  goLive();
  sync->ping("s1", {35, 70.5}, true);
  sync->ping("s2", {1, 2}, false);
  ASSERT_TRUE(waitUntil([&] { return sentTransients().size() == 2; }));
  const std::vector<base::Json> sent = sentTransients();
  EXPECT_EQ(sent[0]["type"], "PING");
  EXPECT_EQ(sent[0]["sceneId"], "s1");
  EXPECT_EQ(sent[0]["payload"], (base::Json{{"x", 35.0}, {"y", 70.5}, {"pull", true}}));
  EXPECT_EQ(sent[1]["sceneId"], "s2");
  EXPECT_EQ(sent[1]["payload"], (base::Json{{"x", 1.0}, {"y", 2.0}})) << "no pull, no key";
}

TEST_F(TransientSyncTest, OtherUsersPingsOfTheSceneReachTheActivity) {
  goLive();
  std::vector<tabletop::WorldPoint> lookedAt;
  activity.lookAt = [&](tabletop::WorldPoint point) { lookedAt.push_back(point); };
  receive(Service::transient("PING", "s1", {{"x", 5}, {"y", 6}, {"userId", "gm"}, {"pull", true}}));
  ASSERT_EQ(activity.pings().size(), 1u);
  EXPECT_EQ(activity.pings()[0].userId, "gm");
  EXPECT_EQ(activity.pings()[0].point, tabletop::WorldPoint(5, 6));
  EXPECT_TRUE(activity.pings()[0].pull);
  EXPECT_EQ(lookedAt, std::vector<tabletop::WorldPoint>{tabletop::WorldPoint(5, 6)});

  // A player's pull is only a ping: the sender's own flag moves nobody's view.
  receive(Service::transient("PING", "s1", {{"x", 7}, {"y", 8}, {"userId", "u2"}, {"pull", true}}));
  ASSERT_EQ(activity.pings().size(), 2u);
  EXPECT_FALSE(activity.pings()[1].pull);
  EXPECT_EQ(lookedAt.size(), 1u);

  receive(Service::transient("PING", "s2", {{"x", 5}, {"y", 6}, {"userId", "u3"}}));
  receive(Service::transient("PING", "s1", {{"x", 5}, {"y", 6}}));
  receive(Service::transient("PING", "s1", {{"x", "five"}, {"y", 6}, {"userId", "u4"}}));
  receive(Service::transient("RULER", "s1", {{"waypoints", base::Json::array()}, {"userId", "u5"}}));
  EXPECT_EQ(activity.users(), (std::set<std::string>{"gm", "u2"})) << "other scenes, no sender and bad payloads drop";
}

TEST_F(TransientSyncTest, TheActivityForgetsUsersWhoLeaveAndEverythingOnAnotherScene) {
  activity.ping("me", {1, 1}, false);
  activity.ping("u2", {1, 1}, false);
  activity.ping("u3", {1, 1}, false);
  goLive();
  realtime.send(Service::direct("SESSION", {{"role", "GM"}, {"activeSceneId", "s1"}, {"online", {"u2"}}}));
  ASSERT_TRUE(waitUntil([&] { return !session->online()->value().empty(); }));
  EXPECT_EQ(activity.users(), (std::set<std::string>{"me", "u2"}));

  store.set(transientScene("s1"));
  EXPECT_FALSE(activity.isEmpty()) << "the same scene keeps it";
  store.set(transientScene("s2"));
  EXPECT_TRUE(activity.isEmpty());
}

}  // namespace
}  // namespace app
