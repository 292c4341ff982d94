#include "vtt_app/scenes/sync/transient_sync.h"

#include <gtest/gtest.h>

#include "testing/await.h"
#include "testing/loopback_session.h"
#include "testing/test_realtime_service.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/realtime_ticket.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::RealtimeConnection;
using testing_support::waitUntil;
using Service = testing_support::TestRealtimeService;

using namespace std::chrono_literals;
using tabletop::WorldPoint;

tabletop::SceneModel transientScene(const std::string& id) {
  return tabletop::SceneModel(id, "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1000, 1000), tabletop::GridConfiguration(),
                              {.tokens = {tabletop::TokenModel("t1", "Ogre", {35, 35}),
                                          tabletop::TokenModel("t2", "Wolf", {105, 35})}});
}

// A token at a drag's preview pose.
tabletop::TokenModel transientPose(const std::string& id, WorldPoint at) {
  return tabletop::TokenModel(id, "Ogre", at);
}

base::Json transientPoints(std::size_t count) {
  base::Json points = base::Json::array();
  for (std::size_t i = 0; i < count; ++i) points.push_back({{"x", 1.0 * i}, {"y", 0.0}});
  return points;
}

class TransientSyncTest : public LoopbackCampaignTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startLoopback());
    realtime.onConnect = [](Service& service, const RealtimeConnection&) {
      service.send(Service::snapshot(4, base::Json::object()));
      service.send(Service::synced(4, "e1"));
    };
    session = makeSession();
    sync = std::make_unique<TransientSync>(activity, *session, store,
                                           [](const std::string& user) { return user == "gm"; }, clock);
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

  // The types and payloads sent so far, once a marker ping has arrived behind them (frames arrive in
  // order, so nothing sent before it is still on the way).
  std::vector<std::pair<std::string, base::Json>> sentUpToHere() {
    sync->ping("marker", {0, 0}, false);
    ++markers;
    EXPECT_TRUE(waitUntil([&] {
      const std::vector<base::Json> sent = sentTransients();
      return std::ranges::count_if(sent, [](const base::Json& f) { return f["sceneId"] == "marker"; }) == markers;
    }));
    std::vector<std::pair<std::string, base::Json>> found;
    for (const base::Json& frame : sentTransients()) {
      if (frame["sceneId"] != "marker") found.emplace_back(frame["type"].get<std::string>(), frame["payload"]);
    }
    return found;
  }

  // Sends a transient, then a marker ping, and waits for the marker: frames arrive in order, so the first
  // one has been handled by then.
  void receive(const base::Json& envelope) {
    realtime.send(envelope);
    realtime.send(Service::transient("PING", "s1", {{"x", 0}, {"y", 0}, {"userId", "marker"}}));
    ASSERT_TRUE(waitUntil([&] { return activity.users().contains("marker"); }));
    activity.forget("marker");
  }

  static base::Json dragPayload(double x) {
    return {{"tokens", {{{"id", "t1"}, {"x", x}, {"y", 35.0}, {"width", 1.0}, {"height", 1.0}, {"rotation", 0.0}}}}};
  }

  std::ptrdiff_t markers = 0;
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


TEST_F(TransientSyncTest, EachTypeSendsTheNewestOfA50msWindowAndFinalMessagesAtOnce) {
  goLive();
  const tabletop::Ruler moveRuler = tabletop::Ruler::through({{35, 35}, {70, 35}}, {70, 70}, true);
  sync->dragging("s1", {transientPose("t1", {40, 35})}, DragMoveRuler{moveRuler, "t1"});
  sync->dragging("s1", {transientPose("t1", {50, 35})}, std::nullopt);
  sync->dragging("s1", {transientPose("t1", {60, 35})}, std::nullopt);
  EXPECT_EQ(sentUpToHere().size(), 1u) << "the first at once, the rest wait for the window";
  clock->advance(50ms);
  std::vector<std::pair<std::string, base::Json>> sent = sentUpToHere();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].second,
            (base::Json{{"tokens",
                         {{{"id", "t1"}, {"x", 40.0}, {"y", 35.0}, {"width", 1.0}, {"height", 1.0}, {"rotation", 0.0}}}},
                        {"ruler",
                         {{"tokenId", "t1"},
                          {"turns", {{{"x", 70.0}, {"y", 35.0}}}},
                          {"end", {{"x", 70.0}, {"y", 70.0}}},
                          {"snapped", true}}}}))
      << "the drag's start is left out of the turns";
  EXPECT_EQ(sent[1].second["tokens"][0]["x"], 60.0) << "the newest of the window; the second never leaves";

  // A window runs again (the pending message went at its end): an update waits, the end drops it.
  sync->dragging("s1", {transientPose("t1", {70, 35})}, std::nullopt);
  sync->dragging("s1", {}, std::nullopt);
  sent = sentUpToHere();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].second, (base::Json{{"tokens", base::Json::array()}}));
  clock->advance(50ms);
  EXPECT_EQ(sentUpToHere().size(), 3u) << "nothing left pending";

  // A ping during a ruler window goes at once and leaves the pending ruler alone.
  sync->ruler("s1", tabletop::Ruler::through({{0, 0}}, {10, 0}, false));
  sync->ruler("s1", tabletop::Ruler::through({{0, 0}}, {20, 0}, false));
  sync->ping("s1", {5, 5}, false);
  sent = sentUpToHere();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[3].first, "RULER");
  EXPECT_EQ(sent[4].first, "PING");
  clock->advance(50ms);
  sent = sentUpToHere();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[5].second, (base::Json{{"waypoints", {{{"x", 0.0}, {"y", 0.0}}}}, {"end", {{"x", 20.0}, {"y", 0.0}}}}));

  // Clearing goes at once, and so does a new ruler right after it: no window is left running.
  sync->ruler("s1", std::nullopt);
  sync->ruler("s1", tabletop::Ruler::through({{0, 0}}, {30, 0}, false));
  sent = sentUpToHere();
  ASSERT_EQ(sent.size(), 8u);
  EXPECT_EQ(sent[6].second, (base::Json{{"waypoints", base::Json::array()}}));
  EXPECT_EQ(sent[7].second["end"]["x"], 30.0);
}

TEST_F(TransientSyncTest, NothingIsSentForADragMadeWhileNotLive) {
  sync->dragging("s1", {transientPose("t1", {40, 35})}, std::nullopt);
  sync->dragging("s1", {transientPose("t1", {50, 35})}, std::nullopt);
  clock->advance(50ms);  // the window ends before the connection is up
  goLive();
  EXPECT_TRUE(sentUpToHere().empty());
}

TEST_F(TransientSyncTest, OtherUsersDragsAndRulersOfTheSceneReachTheActivityWithinBounds) {
  goLive();
  base::Json drag = dragPayload(60);
  drag["tokens"].push_back(
      {{"id", "t9"}, {"x", 1.0}, {"y", 1.0}, {"width", 1.0}, {"height", 1.0}, {"rotation", 0.0}});
  drag["tokens"].push_back(
      {{"id", "t1"}, {"x", 65.0}, {"y", 35.0}, {"width", 2.0}, {"height", 1.0}, {"rotation", 90.0}});
  drag["ruler"] = {{"tokenId", "t1"}, {"turns", {{{"x", 50.0}, {"y", 35.0}}}}, {"end", {{"x", 65.0}, {"y", 35.0}}}};
  drag["userId"] = "u2";
  receive(Service::transient("TOKEN_DRAGGING", "s1", drag));
  ASSERT_TRUE(activity.drags().contains("u2"));
  EXPECT_EQ(activity.drags().at("u2"), (TableActivity::Poses{{"t1", DragPose{{65, 35}, 2, 1, 90}}}))
      << "the later pose wins; a token not on the scene is left out";
  EXPECT_EQ(activity.moveRulers().at("u2"), (MoveRulerPose{"t1", {{50, 35}}, WorldPoint(65, 35), false}));

  base::Json other = dragPayload(80);
  other["userId"] = "u3";
  receive(Service::transient("TOKEN_DRAGGING", "s2", other));
  base::Json long_ = dragPayload(80);
  long_["userId"] = "u3";
  long_["ruler"] = {{"tokenId", "t1"}, {"turns", transientPoints(1000)}};
  receive(Service::transient("TOKEN_DRAGGING", "s1", long_));
  EXPECT_FALSE(activity.drags().contains("u3")) << "another scene, a move ruler of 1,001 points";

  receive(Service::transient("RULER", "s1",
                             {{"waypoints", transientPoints(2)}, {"end", {{"x", 9}, {"y", 9}}}, {"userId", "u4"}}));
  EXPECT_EQ(activity.rulers().at("u4"), tabletop::Ruler::through({{0, 0}, {1, 0}}, {9, 9}, false));
  receive(Service::transient("RULER", "s1",
                             {{"waypoints", transientPoints(1001)}, {"end", {{"x", 9}, {"y", 9}}}, {"userId", "u5"}}));
  EXPECT_FALSE(activity.rulers().contains("u5"));
  receive(Service::transient("RULER", "s1",
                             {{"waypoints", base::Json::array()}, {"end", {{"x", 9}, {"y", 9}}}, {"userId", "u4"}}));
  EXPECT_FALSE(activity.rulers().contains("u4")) << "an end without a start removes the ruler";
  receive(Service::transient("RULER", "s1", {{"waypoints", "many"}, {"userId", "u6"}}));
  EXPECT_EQ(activity.users(), std::set<std::string>{"u2"});
}

TEST_F(TransientSyncTest, GoingOfflineTakesAUsersGesturesAndALostConnectionEverything) {
  activity.dragging("u2", {{"t1", DragPose{{1, 1}, 1, 1, 0}}}, std::nullopt);
  activity.ruler("u3", tabletop::Ruler::through({{0, 0}}, {30, 0}, false));
  goLive();
  realtime.send(Service::direct("SESSION", {{"role", "GM"}, {"activeSceneId", "s1"}, {"online", {"u2", "me"}}}));
  ASSERT_TRUE(waitUntil([&] { return !activity.rulers().contains("u3"); }));
  EXPECT_TRUE(activity.drags().contains("u2"));
  realtime.drop();
  ASSERT_TRUE(waitUntil([&] { return activity.isEmpty(); }));
}

// Two tables of the same scene on the service, which passes each one's transients to the other with the
// sender's id stamped on them.
TEST_F(TransientSyncTest, TwoTablesSeeEachOthersDragsRulersAndPings) {
  realtime.relayTransientsAs = [](const RealtimeConnection& connection) {
    return connection.queryValue("ticket") == "ticket-1" ? std::string("alice") : std::string("bob");
  };
  goLive();
  std::unique_ptr<CampaignSession> bobSession = makeSession();
  SceneStore bobStore{transientScene("s1")};
  TableActivity bobActivity{"bob"};
  TransientSync bob(bobActivity, *bobSession, bobStore, {}, clock);
  bobSession->start();
  ASSERT_TRUE(waitUntil([&] { return bobSession->state().value().loaded(); }));

  sync->dragging("s1", {transientPose("t1", {70, 35}), transientPose("t2", {140, 35})},
                 DragMoveRuler{tabletop::Ruler::through({{35, 35}}, {70, 35}, false), "t1"});
  sync->ruler("s1", tabletop::Ruler::through({{0, 0}}, {30, 0}, true));
  ASSERT_TRUE(activity.ping("me", {400, 300}, false));
  sync->ping("s1", {400, 300}, false);
  ASSERT_TRUE(waitUntil([&] { return !bobActivity.pings().empty(); }));
  EXPECT_EQ(bobActivity.drags().at("alice").size(), 2u);
  EXPECT_EQ(bobActivity.drags().at("alice").at("t2").position, WorldPoint(140, 35));
  EXPECT_EQ(bobActivity.moveRulers().at("alice"), (MoveRulerPose{"t1", {}, WorldPoint(70, 35), false}));
  EXPECT_EQ(bobActivity.rulers().at("alice"), tabletop::Ruler::through({{0, 0}}, {30, 0}, true));
  EXPECT_EQ(bobActivity.pings()[0].userId, "alice");

  bob.ruler("s1", tabletop::Ruler::through({{5, 5}}, {50, 5}, false));
  ASSERT_TRUE(waitUntil([&] { return activity.rulers().contains("bob"); }));

  sync->dragging("s1", {}, std::nullopt);
  sync->ruler("s1", std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return !bobActivity.drags().contains("alice") && bobActivity.rulers().empty(); }));
  bob.dispose();
  await(bobSession->dispose());
}

}  // namespace
}  // namespace app