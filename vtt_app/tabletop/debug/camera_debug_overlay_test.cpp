/*
 * Tests the camera readout at two levels: the exact text for given values, then a live overlay on
 * a game whose camera, pointer and scene change.
 */
#include "vtt_app/tabletop/debug/camera_debug_overlay.h"

#include <gtest/gtest.h>

#include "vtt_app/tabletop/game/tabletop_game.h"

namespace app {
namespace {

// The camera centre lies at the viewport's middle (500, 300), so screen x 700 is 200 pixels right
// of it, or 400 world units at zoom 0.5: 1400 + 400 = 1800. Likewise 1050 - 250 / 0.5 = 550.
TEST(CameraDebugOverlayTest, PrintsTheCameraAndThePointerWithItsDistanceFromTheWell) {
  const tabletop::CameraState camera(tabletop::WorldPoint(1400, 1050), 0.5, tabletop::ScreenSize(1000, 600));
  const tabletop::GridConfiguration grid;
  EXPECT_EQ(CameraDebugOverlay::textOf(camera, false, std::nullopt, grid),
            QStringLiteral("zoom 50%\ncentre 1400.0, 1050.0\nviewport 1000.0, 600.0\ncursor -"));
  // (700, 50) on screen is (1800, 550) in the world, in cell (25, 7), six cells from the well.
  EXPECT_EQ(CameraDebugOverlay::textOf(camera, true, tabletop::ScreenPoint(700, 50), grid),
            QStringLiteral("zoom 50%\ncentre 1400.0, 1050.0\nviewport 1000.0, 600.0\nscreen 700.0, 50.0\n"
                           "world 1800.0, 550.0\ncell 25, 7\nlandmark 30 ft\nkept on scene"));
}

TEST(CameraDebugOverlayTest, FollowsTheCameraAndThePointer) {
  TabletopGame game;
  game.resize(QSizeF(800, 600));
  game.attach();
  // Declared after the game so that it is destroyed first, since it refers to the game's objects.
  // The text is expected to change within each call below, with no event loop running.
  CameraDebugOverlay overlay(game.tabletopCamera(), game.tools().pointerPosition, game.scene());
  EXPECT_TRUE(overlay.text().endsWith(QStringLiteral("cursor -")));
  EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
  game.tools().pointerPosition.set(tabletop::ScreenPoint(400, 300));
  EXPECT_TRUE(overlay.text().contains(QStringLiteral("screen 400.0, 300.0")));
  game.tabletopCamera().zoomTo(2);
  EXPECT_TRUE(overlay.text().startsWith(QStringLiteral("zoom 200%")));
  game.scene().unload();
  EXPECT_TRUE(overlay.text().contains(QStringLiteral("landmark "))) << "a default grid without a scene";
}

}  // namespace
}  // namespace app
