// Two tables on the loopback service, which passes each one's transients to the other: a drag on one shows
// on the other as ghosts and ends there with the empty list.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "testing/await.h"
#include "testing/loopback_session.h"
#include "vtt_app/scenes/sync/transient_sync.h"
#include "vtt_app/tabletop/activity/activity_layer.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::RealtimeConnection;
using testing_support::waitUntil;
using tabletop::WorldPoint;

// Each call builds a new scene, so the two tables have no store in common and a drag can reach the
// other one only through the service. The tokens start 140 units apart in one row.
tabletop::SceneModel sharedDragScene() {
  return tabletop::SceneModel("s1", "Crypt", tabletop::WorldRect::fromLTRB(0, 0, 1400, 1400),
                              tabletop::GridConfiguration(),
                              {.tokens = {tabletop::TokenModel("ogre", "Ogre", {105, 105}),
                                          tabletop::TokenModel("wolf", "Wolf", {245, 105})}});
}

// One user's table: a game on its own copy of the scene, its session and its transient sync.
struct SharingTable {
  // `sync` is built from `*session` because `campaign` is already moved from by then. The
  // transients are connected before the session starts, so the game has its sender before the
  // connection comes up.
  SharingTable(std::unique_ptr<CampaignSession> campaign, std::shared_ptr<platform::Clock> clock, std::string user)
      : session(std::move(campaign)),
        game({.gm = true, .scene = std::make_shared<SceneStore>(sharedDragScene()), .userId = std::move(user)}),
        sync(game.activity(), *session, game.scene(), {}, std::move(clock)) {
    game.resize({800, 600});
    game.attach();
    game.transients = &sync;
    session->start();
  }
  // Teardown runs against the set-up: the game drops its pointer before the sync is disposed, and
  // the sync ends before the session it refers to. Awaiting the session's disposal keeps its work
  // from outliving the members.
  ~SharingTable() {
    game.transients = nullptr;
    sync.dispose();
    await(session->dispose());
  }
  // Finds the layer by its type among the overlay's children; the result is null if there is none,
  // which the test asserts against before using it.
  const ActivityLayer* activityLayer() const {
    for (const auto& child : game.tabletopWorld().layer(tabletop::SceneLayer::overlay).children()) {
      if (auto* found = dynamic_cast<const ActivityLayer*>(child.get())) return found;
    }
    return nullptr;
  }
  void frame() {
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    game.requestRender();
    game.frame(0, [&] { game.render(painter); });
  }
  static ToolPointerEvent at(WorldPoint point) {
    return ToolPointerEvent{.screenPoint = {point.x(), point.y()}, .worldPoint = point, .buttons = 1};
  }

  // The order of these three fields matters: `sync` is constructed from the session and the game,
  // so it must come last, and it is then destroyed first.
  std::unique_ptr<CampaignSession> session;
  TabletopGame game;
  TransientSync sync;
};

class TokenDragSharingTest : public LoopbackCampaignTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startLoopback());
    // Every connection is answered with an empty snapshot and the matching synced message, both at
    // 4, and the test waits for the session to be loaded after that.
    realtime.onConnect = [](testing_support::TestRealtimeService& service, const RealtimeConnection&) {
      service.send(testing_support::TestRealtimeService::snapshot(4, base::Json::object()));
      service.send(testing_support::TestRealtimeService::synced(4, "e1"));
    };
    // The relay names the sender by its ticket: "ticket-1" is alice, any other is bob. This is why
    // the test lets alice's session load before it creates bob's.
    realtime.relayTransientsAs = [](const RealtimeConnection& connection) {
      return connection.queryValue("ticket") == "ticket-1" ? std::string("alice") : std::string("bob");
    };
  }
};

TEST_F(TokenDragSharingTest, ADragShowsOnTheOtherTableAsGhostsAndEndsWithTheEmptyList) {
  SharingTable alice(makeSession(), clock, "alice");
  ASSERT_TRUE(waitUntil([&] { return alice.session->state().value().loaded(); }));
  SharingTable bob(makeSession(), clock, "bob");
  ASSERT_TRUE(waitUntil([&] { return bob.session->state().value().loaded(); }));

  alice.game.toolContext().selection.set(tabletop::Selection::only("ogre").add("wolf"));
  TokenInteractionController& hand = alice.game.tokenInteraction();
  hand.press(SharingTable::at({105, 105}), "ogre");
  // The pointer moves by (75, 5), so the pressed ogre goes from (105, 105) to (180, 110) and the
  // wolf, selected with it, from (245, 105) to (320, 110).
  hand.update(SharingTable::at({180, 110}));
  ASSERT_TRUE(waitUntil([&] { return bob.game.activity().drags().contains("alice"); }));
  const TableActivity::Poses& poses = bob.game.activity().drags().at("alice");
  ASSERT_EQ(poses.size(), 2u);
  EXPECT_EQ(poses.at("ogre").position, WorldPoint(180, 110)) << "the live pose, as the dragger sees it";
  EXPECT_EQ(bob.game.activity().moveRulers().at("alice").tokenId, "ogre");
  // The ghosts are looked up after bob's table has run a frame with the received drag.
  bob.frame();
  ASSERT_NE(bob.activityLayer(), nullptr);
  EXPECT_EQ(bob.activityLayer()->ghostCount(), 2u);
  ASSERT_NE(bob.activityLayer()->ghost("alice", "wolf"), nullptr);
  EXPECT_EQ(bob.activityLayer()->ghost("alice", "wolf")->token().position(), WorldPoint(320, 110));

  // Releasing snaps the ogre, so alice's scene ends with (175, 105) and not with the live (180,
  // 110).
  ASSERT_TRUE(hand.end(SharingTable::at({180, 110})));
  ASSERT_TRUE(waitUntil([&] { return !bob.game.activity().drags().contains("alice"); }));
  bob.frame();
  EXPECT_EQ(bob.activityLayer()->ghostCount(), 0u);
  EXPECT_EQ(alice.game.scene().value()->tokens().find("ogre")->position(), WorldPoint(175, 105));
}

}  // namespace
}  // namespace app
