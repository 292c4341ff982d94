/*
 * Drives a `TabletopCamera` on a bare, started game and checks the state it ends in, how often its
 * listeners were told and, for glides and frames, at which moment. Each test builds its own
 * `CameraFixture`, whose counter stands at zero once the view has its size. The expected positions
 * follow from the 800 × 600 view, the insets and the 1400 × 1000 scene, so a change to either size
 * means working many of them out again.
 */
#include "vtt_app/tabletop/camera/tabletop_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/game/world.h"
#include "testing/error_matchers.h"

namespace {

using tabletop::CameraState;
using tabletop::ScreenPoint;
using tabletop::ScreenSize;
using tabletop::ViewInsets;
using tabletop::WorldPoint;
using tabletop::WorldRect;
using testing_support::throwsArgumentError;

// Started with an empty world on construction and disposed on destruction, so a test needs no
// set-up or clean-up of its own.
class CameraTestGame final : public platform::Game {
 public:
  CameraTestGame() { start(std::make_unique<platform::World>()); }
  ~CameraTestGame() override { dispose(); }
};

// A camera on a bare game with an 800 × 600 view that counts its notifications.
struct CameraFixture {
  // The first size differs from the camera's initial zero size and is therefore counted by
  // `counting`, which already exists when this body runs. The reset lets the tests count from 0.
  CameraFixture() {
    camera.setViewportSize({800, 600});
    notified = 0;
  }

  // The order of these members matters: the camera takes the game's camera in its constructor, and
  // `counting` needs both the camera and `notified`. Destruction runs the other way round, so the
  // subscription goes first and the game last.
  CameraTestGame game;
  app::TabletopCamera camera{game.camera(), &game};
  int notified = 0;
  app::ListenerHandle counting = camera.listen([this] { ++notified; });
};

const WorldRect sceneRect = WorldRect::fromLTWH(0, 0, 1400, 1000);

TEST(TabletopCameraTest, EveryChangeReachesTheGameCameraAndAnEqualStateNotifiesNobody) {
  CameraFixture f;
  f.camera.zoomTo(2, ScreenPoint(0, 0));
  EXPECT_EQ(f.notified, 1);
  EXPECT_EQ(f.game.camera().zoom(), 2.0);
  EXPECT_EQ(f.game.camera().position(), QPointF(f.camera.state().position().x(), f.camera.state().position().y()));

  // Each of these calls asks for what already holds: the same zoom, the same size, no offset, no
  // bounds. The count must stay at the 1 from above.
  f.camera.zoomTo(2);
  f.camera.setViewportSize({800, 600});
  f.camera.panBy({0, 0});
  f.camera.fitScene();  // no bounds: nothing
  f.camera.setSceneBounds(std::nullopt);
  EXPECT_EQ(f.notified, 1);
}

TEST(TabletopCameraTest, ZoomsStepByStepAndStopsAtTheLimits) {
  CameraFixture f;
  // From zoom 1, nine steps give 1.25⁹ = 7.45 and the tenth would give 9.31, so it stops at 8.
  // Going down from 8, the twentieth step passes 0.1; the loops run longer to show that the limits
  // hold.
  for (int i = 0; i < 20; ++i) f.camera.zoomIn();
  EXPECT_EQ(f.camera.state().zoom(), 8.0);
  for (int i = 0; i < 40; ++i) f.camera.zoomOut();
  EXPECT_EQ(f.camera.state().zoom(), 0.1);
  f.camera.zoomAt({400, 300}, 2);
  EXPECT_DOUBLE_EQ(f.camera.state().zoom(), 0.2);
}

TEST(TabletopCameraTest, TheStateErrorsPassThroughUnchanged) {
  CameraFixture f;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THAT([&] { f.camera.zoomTo(nan); }, throwsArgumentError("newZoom", "must not be NaN"));
  EXPECT_THAT([&] { f.camera.zoomAt({0, 0}, 0); }, throwsArgumentError("factor", "must be finite and > 0"));
  EXPECT_THAT([&] { f.camera.fitBounds(sceneRect, -1); }, throwsArgumentError("padding", "must be finite and >= 0"));
  // The errors are thrown while the next state is being worked out, before `apply` is reached.
  EXPECT_EQ(f.notified, 0);
}

TEST(TabletopCameraTest, ResetViewCentresTheSceneOrTheOriginInsideTheInsetsAtZoomOne) {
  CameraFixture f;
  f.camera.setInsets(ViewInsets(200, 0, 0, 100));
  f.camera.zoomTo(3);
  f.camera.resetView();
  EXPECT_EQ(f.camera.state().zoom(), 1.0);
  EXPECT_EQ(f.camera.viewCentre(), WorldPoint(0, 0));
  // Left 200 and bottom 100 leave x from 200 to 800 and y from 0 to 500 uncovered, whose centre is
  // (500, 250).
  EXPECT_EQ(f.camera.state().worldToScreen({0, 0}), ScreenPoint(500, 250));

  f.camera.setSceneBounds(sceneRect);
  f.camera.resetView();
  EXPECT_EQ(f.camera.viewCentre(), WorldPoint(700, 500));
}

TEST(TabletopCameraTest, FitSceneUsesTheInsetsAndTheDefaultPadding) {
  CameraFixture f;
  f.camera.setSceneBounds(sceneRect);
  f.camera.setInsets(ViewInsets(0, 0, 300, 0));
  f.camera.fitScene();
  const CameraState expected = CameraState(WorldPoint::origin, 1, ScreenSize(800, 600))
                                   .fitBounds(sceneRect, ViewInsets(0, 0, 300, 0), app::TabletopCamera::fitPadding);
  EXPECT_EQ(f.camera.state(), expected);
  // The width decides: 800 - 300 leaves 500, less 24 on both sides is 452, over 1400 about 0.32.
  // The height would allow 552 / 1000.
  EXPECT_DOUBLE_EQ(f.camera.state().zoom(), (500.0 - 48) / 1400);
}

TEST(TabletopCameraTest, InsetsNotifyWithoutMovingAndTheNextMovesUseThem) {
  CameraFixture f;
  const CameraState before = f.camera.state();
  f.camera.setInsets(ViewInsets(300, 0, 0, 0));
  EXPECT_EQ(f.notified, 1);
  EXPECT_EQ(f.camera.state(), before);
  f.camera.setInsets(ViewInsets(300, 0, 0, 0));
  EXPECT_EQ(f.notified, 1) << "equal insets change nothing";

  f.camera.centerOn({100, 100});
  // With 300 covered on the left the free part runs from 300 to 800, so its centre is at x = 550.
  EXPECT_EQ(f.camera.state().worldToScreen({100, 100}), ScreenPoint(550, 300));
  f.camera.glideTo({0, 0});
  f.camera.advance(1);
  EXPECT_EQ(f.camera.state().worldToScreen({0, 0}), ScreenPoint(550, 300));
}

TEST(TabletopCameraTest, TheClampKeepsTheCentreInsideTheSceneWhileOn) {
  CameraFixture f;
  f.camera.setSceneBounds(sceneRect);
  f.camera.centerOn({-500, 2000});  // off the scene while the clamp is off
  f.notified = 0;

  f.camera.setConstrainToScene(true);
  EXPECT_EQ(f.camera.state().position(), WorldPoint(0, 1000)) << "moved back onto the edge";
  EXPECT_EQ(f.notified, 1);
  f.camera.setConstrainToScene(true);
  EXPECT_EQ(f.notified, 1) << "the same flag does nothing";

  f.camera.panBy({-5000, 0});  // the picture follows the pointer left, so the centre goes right
  // The pan alone would put the centre at x = 5000; the clamp stops it at the scene's right edge.
  // This is the second notification, the flag below gives the third.
  EXPECT_EQ(f.camera.state().position(), WorldPoint(1400, 1000));

  f.camera.setConstrainToScene(false);
  EXPECT_EQ(f.notified, 3) << "switching the flag notifies even when the camera stays";
  f.camera.panBy({-5000, 0});
  // At zoom 1 a pan of 5000 pixels is 5000 world units, so 1400 becomes 6400 without the clamp.
  EXPECT_EQ(f.camera.state().position(), WorldPoint(6400, 1000));

  f.camera.setConstrainToScene(true);
  f.camera.setSceneBounds(WorldRect::fromLTWH(0, 0, 100, 100));
  EXPECT_EQ(f.camera.state().position(), WorldPoint(100, 100)) << "new bounds clamp at once";
}

TEST(TabletopCameraTest, AGlideEasesOutAndEndsExactlyOnItsTargetWhateverTheFrameTimes) {
  CameraFixture f;
  f.camera.zoomTo(2);
  f.camera.glideTo({1000, -333.3});
  EXPECT_TRUE(f.camera.isGliding());
  EXPECT_EQ(f.camera.state().position(), WorldPoint(0, 0)) << "nothing moves before the next frame";

  f.camera.advance(0.2);  // t = 0.5: k = 1 - 0.125
  EXPECT_DOUBLE_EQ(f.camera.state().position().x(), 875);
  // Uneven steps bring the elapsed time to 0.3679 s, still short of the 0.4 s a glide lasts.
  for (double dt : {0.013, 0.071, 0.0339, 0.05}) f.camera.advance(dt);
  EXPECT_TRUE(f.camera.isGliding());
  f.camera.advance(0.0331);  // 0.4001 s in all
  EXPECT_FALSE(f.camera.isGliding());
  EXPECT_EQ(f.camera.state().position(), WorldPoint(1000, -333.3));
  EXPECT_EQ(f.camera.state().zoom(), 2.0) << "a glide never zooms";
}

TEST(TabletopCameraTest, AMoveEndsAGlideWhereItIsButAResizeDoesNot) {
  CameraFixture f;
  f.camera.glideTo({1000, 0});
  f.camera.advance(0.1);
  f.camera.setViewportSize({1024, 768});
  EXPECT_TRUE(f.camera.isGliding());
  f.camera.advance(0.1);
  f.camera.panBy({10, 0});
  EXPECT_FALSE(f.camera.isGliding());
  const CameraState stopped = f.camera.state();
  f.camera.advance(0.3);
  EXPECT_EQ(f.camera.state(), stopped);
}

TEST(TabletopCameraTest, ChangesDuringAFrameGiveOneNotificationAfterIt) {
  CameraFixture f;
  f.game.requestRender();
  // Starts at -1 so that the check for 0 also fails when the frame never runs the callback.
  int duringFrame = -1;
  f.game.frame(0.016, [&] {
    f.camera.panBy({10, 0});
    f.camera.zoomTo(2);
    // Moves and insets share one pending flag, so these three changes queue a single callback.
    f.camera.setInsets(ViewInsets(10, 0, 0, 0));
    duringFrame = f.notified;
  });
  EXPECT_EQ(duringFrame, 0);
  EXPECT_EQ(f.notified, 1);

  f.camera.panBy({10, 0});  // outside a frame: at once
  EXPECT_EQ(f.notified, 2);

  f.game.requestRender();
  f.game.frame(0.016, [&] {
    // The pan queues a notification before the disposal; the callback still runs after the frame
    // but must stay silent.
    f.camera.panBy({10, 0});
    f.camera.dispose();
  });
  EXPECT_EQ(f.notified, 2) << "a disposed camera tells nobody";
}

}  // namespace
