#include "vtt_app/tabletop/activity/activity_layer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <cmath>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/activity/ping_markers.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/tokens/token_component.h"

namespace app {
namespace {

using tabletop::SceneLayer;
using tabletop::WorldPoint;

// Three tokens on a 70-unit grid; the rug lies on the map layer.
tabletop::SceneModel activityScene() {
  std::vector<tabletop::TokenModel> tokens{
      tabletop::TokenModel("ogre", "Ogre", {105, 175}), tabletop::TokenModel("wolf", "Wolf", {245, 175}),
      tabletop::TokenModel("rug", "Rug", {385, 175}, {.layer = SceneLayer::map})};
  return tabletop::SceneModel("s1", "Hall", tabletop::WorldRect::fromLTRB(0, 0, 640, 360),
                              tabletop::GridConfiguration(), {.tokens = std::move(tokens)});
}

struct ActivityTable {
  ActivityTable() {
    game.resize({640, 360});
    game.attach();
    game.tabletopCamera().zoomTo(1);
    game.tabletopCamera().centerOn({320, 180});
    for (const auto& child : game.tabletopWorld().layer(SceneLayer::overlay).children()) {
      if (auto* found = dynamic_cast<ActivityLayer*>(child.get())) layer = found;
    }
    activity().nameOf = [](const std::string& user) { return user == "u1" ? std::string("Alice") : user; };
  }

  TableActivity& activity() { return game.activity(); }

  QImage frame(double dt = 0) {
    QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x20, 0x20, 0x20));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    game.requestRender();
    game.frame(dt, [&] { game.render(painter); });
    return image;
  }

  // With BRINDLE_SNAPSHOT_DIR set, for review.
  void save(const QString& name) {
    const QImage image = frame();
    const QString folder = testing_support::snapshotFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) return;
    EXPECT_TRUE(image.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG"));
  }

  TabletopGame game{{.scene = std::make_shared<SceneStore>(activityScene()), .userId = "me"}};
  ActivityLayer* layer = nullptr;
};

TEST(ActivityLayerTest, APlainDragShowsGhostsLinesOneDistanceLabelAndTheNameAboveTheHigherGhost) {
  ActivityTable t;
  ASSERT_NE(t.layer, nullptr);
  t.activity().dragging("u1",
                        {{"ogre", DragPose{{105, 315}, 1, 1, 0}}, {"wolf", DragPose{{385, 105}, 1, 1, 0}},
                         {"ghost-of-nothing", DragPose{{10, 10}, 1, 1, 0}}},
                        std::nullopt);
  t.save("activity_two_ghosts");
  EXPECT_EQ(t.layer->ghostCount(), 2u) << "a token this scene lacks shows nothing";
  const TokenComponent* ogre = t.layer->ghost("u1", "ogre");
  ASSERT_NE(ogre, nullptr);
  EXPECT_EQ(ogre->token().position(), WorldPoint(105, 315));
  EXPECT_EQ(t.layer->drawn().lines, 2u);
  EXPECT_EQ(t.layer->drawn().distanceLabels, std::vector<std::string>{"10.0 ft"}) << "on the first that qualifies";
  ASSERT_EQ(t.layer->drawn().nameLabels.size(), 1u);
  EXPECT_EQ(t.layer->drawn().nameLabels[0].first, "Alice");
  EXPECT_EQ(t.layer->drawn().nameLabels[0].second, WorldPoint(385, 70)) << "the wolf's ghost stands higher";

  // The same model again keeps its component; a new pose re-poses it.
  t.activity().dragging("u1", {{"ogre", DragPose{{250, 315}, 1, 1, 0}}}, std::nullopt);
  t.frame();
  EXPECT_EQ(t.layer->ghost("u1", "ogre"), ogre);
  EXPECT_EQ(ogre->token().position(), WorldPoint(250, 315));
  EXPECT_EQ(t.layer->ghost("u1", "wolf"), nullptr);
}

TEST(ActivityLayerTest, TurnsAndTheMapLayerGetNoDistanceLabel) {
  struct Case {
    const char* what;
    const char* token;
    DragPose pose;
  };
  for (const Case& c : {Case{"a turn", "ogre", DragPose{{105, 175}, 1, 1, 45}},
                        Case{"a resize", "ogre", DragPose{{140, 175}, 2, 2, 0}},
                        Case{"the map layer", "rug", DragPose{{455, 245}, 1, 1, 0}}}) {
    ActivityTable t;
    t.activity().dragging("u1", {{c.token, c.pose}}, std::nullopt);
    t.frame();
    EXPECT_EQ(t.layer->drawn().lines, 1u) << c.what;
    EXPECT_TRUE(t.layer->drawn().distanceLabels.empty()) << c.what;
    EXPECT_EQ(t.layer->drawn().nameLabels.size(), 1u) << c.what;
  }
}

TEST(ActivityLayerTest, AMoveRulerMeasuresFromWhereTheTokenStoodWhenItFirstCame) {
  ActivityTable t;
  t.activity().dragging("u2", {{"ogre", DragPose{{175, 175}, 1, 1, 0}}},
                        MoveRulerPose{"ogre", {}, WorldPoint(175, 175), false});
  t.frame();
  // The scene's token moves under the drag (a command acknowledged early): the start stays.
  t.game.scene().update([](const tabletop::SceneModel& scene) {
    return scene.withToken(scene.tokens().find("ogre")->copyWith({.position = WorldPoint(140, 175)}));
  });
  t.activity().dragging("u2", {{"ogre", DragPose{{245, 245}, 1, 1, 0}}},
                        MoveRulerPose{"ogre", {{245, 175}}, WorldPoint(245, 245), false});
  t.save("activity_move_ruler");
  EXPECT_EQ(t.layer->drawn().moveRulers, 1u);
  EXPECT_EQ(t.layer->drawn().lines, 0u);
  EXPECT_TRUE(t.layer->drawn().distanceLabels.empty()) << "the move ruler carries the distance";

  // Another user known to send move rulers gets no label for a plain drag either.
  t.activity().dragging("u2", {{"wolf", DragPose{{315, 175}, 1, 1, 0}}}, std::nullopt);
  t.frame();
  EXPECT_EQ(t.layer->drawn().lines, 1u);
  EXPECT_TRUE(t.layer->drawn().distanceLabels.empty());
}

TEST(ActivityLayerTest, OtherUsersRulersGetOverlaysThatLeaveWithTheRuler) {
  ActivityTable t;
  t.activity().ruler("u1", tabletop::Ruler::through({{70, 70}, {280, 70}}, {280, 280}, true));
  t.save("activity_measuring_ruler");
  const RulerOverlay* overlay = t.layer->rulerOverlay("u1");
  ASSERT_NE(overlay, nullptr);
  t.activity().ruler("u1", tabletop::Ruler::through({{70, 70}}, {350, 70}, false));
  t.frame();
  EXPECT_EQ(t.layer->rulerOverlay("u1"), overlay);
  EXPECT_EQ(overlay->ruler().end(), WorldPoint(350, 70));
  t.activity().ruler("u1", std::nullopt);
  t.frame();
  EXPECT_EQ(t.layer->rulerOverlay("u1"), nullptr);
}

TEST(ActivityLayerTest, PingsFadeAsTheyAgeAndOnlyOtherUsersAreNamed) {
  ActivityTable t;
  t.activity().colourOf = [](const std::string&) { return QColor(Qt::red); };
  const QColor below = t.frame().pixelColor(160, 180);
  ASSERT_TRUE(t.activity().ping("me", {160, 180}, false));
  ASSERT_TRUE(t.activity().ping("u1", {480, 180}, false));
  t.frame(0.8);  // 40 % of a 2 s life
  ASSERT_EQ(t.layer->drawn().nameLabels.size(), 1u) << "the local user's own ping has no name";
  EXPECT_EQ(t.layer->drawn().nameLabels[0].second, WorldPoint(480, 132));
  const QImage image = t.frame();
  const QColor dot = image.pixelColor(160, 180);
  // The dot at 0.6 of red over what lies below.
  EXPECT_NEAR(dot.red(), 0.6 * 255 + 0.4 * below.red(), 3);
  EXPECT_NEAR(dot.green(), 0.4 * below.green(), 3);
  t.save("activity_pings");
  t.frame(1.2);
  EXPECT_TRUE(t.activity().pings().empty());
}

TEST(PingMarkersTest, AnOffViewPingOfAnotherUserGetsAnEdgeMarkerThatBringsTheCameraThere) {
  ActivityTable t;
  const tabletop::ViewInsets insets(100, 0, 50, 20);
  t.game.tabletopCamera().setInsets(insets);
  t.game.tabletopCamera().zoomTo(2);
  t.game.tabletopCamera().centerOn({160, 90});
  std::vector<WorldPoint> lookedAt;
  PingMarkers markers(t.activity(), t.game.tabletopCamera(), [&](WorldPoint p) { lookedAt.push_back(p); });
  markers.resize(640, 360);
  markers.setInsets(insets);
  ASSERT_TRUE(t.activity().ping("me", {600, 340}, false));
  ASSERT_TRUE(t.activity().ping("u1", {600, 340}, false));
  ASSERT_TRUE(t.activity().ping("u2", {160, 90}, false));  // in view
  ASSERT_EQ(markers.markers().size(), 1u) << "never for the local user, nor for a ping in view";
  PingMarker* marker = markers.markers()[0];
  EXPECT_EQ(marker->accessibleName(), "Ping from Alice. Go there");
  EXPECT_GT(marker->angle(), 0);
  EXPECT_LT(marker->angle(), M_PI / 2) << "toward the lower right";
  const QRect at = marker->geometry();
  EXPECT_EQ(at.right() + 1, 640 - 50 - 8) << "8 px clear of the right panel";
  EXPECT_LE(at.bottom() + 1, 360 - 20 - 8);
  EXPECT_EQ(marker->focusPolicy(), Qt::NoFocus);
  const QString folder = testing_support::snapshotFolder();
  if (!folder.isEmpty()) {
    t.frame();
    testing_support::saveSnapshot(markers, QStringLiteral("activity_edge_marker"));
  }

  marker->click();
  ASSERT_EQ(lookedAt, std::vector<WorldPoint>{WorldPoint(600, 340)});
  t.game.tabletopCamera().centerOn(lookedAt[0]);
  t.frame();
  ASSERT_EQ(markers.markers().size(), 1u);
  EXPECT_EQ(markers.markers()[0]->name(), "u2") << "Alice's ping is in view now, and u2's has left it";
}

}  // namespace
}  // namespace app
