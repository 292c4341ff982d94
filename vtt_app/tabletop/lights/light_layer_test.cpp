#include "vtt_app/tabletop/lights/light_layer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/layer_canvas_testing.h"

namespace app {
namespace {

using tabletop::PlacedLight;
using tabletop::WorldPoint;
using testing_layers::blank;
using testing_layers::LayerCanvas;
using testing_layers::near;

// A 640 × 480 view with world (200, 150) at pixel (320, 240), lights converted as on the default grid.
struct LightScene {
  LightScene() {
    inputs.shown = [this] { return shown; };
    inputs.box = [this] { return box; };
    inputs.lights = [this] { return tabletop::LightList(lights); };
    inputs.selectedIds = [this] { return selected; };
    inputs.feetToWorld = [](double feet) { return feet * 70 / 5; };
  }
  QImage paint() {
    LightLayer layer(canvas.camera, inputs);
    return canvas.paint(layer, {640, 480});
  }

  LayerCanvas canvas{{640, 480}, {200, 150}};
  LightLayerInputs inputs;
  bool shown = true;
  std::optional<tabletop::WorldRect> box;
  std::vector<PlacedLight> lights;
  std::set<std::string> selected;
};

TEST(LightLayerTest, MagicalDarknessHasADarkHandleNoRaysAndOneRing) {
  LightScene scene;
  scene.lights = {PlacedLight("dark", {200, 150}, 15, 0, {.darkness = true})};
  const QImage drawn = scene.paint();
  EXPECT_TRUE(near(drawn.pixel(320, 240), 0xFF05070C));
  EXPECT_TRUE(near(drawn.pixel(324, 240), 0xFFB3A893, 60)) << "its outline at 4.95 px";
  for (const QPoint ray : {QPoint(328, 240), QPoint(320, 232), QPoint(312, 240)}) {
    EXPECT_EQ(qAlpha(drawn.pixel(ray)), 0) << "no rays at " << ray.x() << ", " << ray.y();
  }
  // 15 ft is 210 world units on the default grid; the ring is half transparent.
  EXPECT_TRUE(near(drawn.pixel(530, 240) | 0xFF000000, 0xFFB3A893, 4));
  EXPECT_NEAR(qAlpha(drawn.pixel(530, 240)) + qAlpha(drawn.pixel(529, 240)), 128, 30);
  int rings = 0;
  for (int x = 330; x < 640; ++x) rings += qAlpha(drawn.pixel(x, 240)) > 40 ? 1 : 0;
  EXPECT_LE(rings, 2) << "one ring only";
}

TEST(LightLayerTest, ALightHasRaysItsColourAndBothRings) {
  LightScene scene;
  scene.inputs.feetToWorld = [](double feet) { return feet * 2; };
  // Half a pixel off the grid lines, so that thin strokes cover whole pixels.
  scene.lights = {PlacedLight("torch", {200.5, 150.5}, 20, 20, {.color = 0xFFFF9329})};
  QImage drawn = scene.paint();
  EXPECT_TRUE(near(drawn.pixel(320, 240), 0xFFFF9329));
  EXPECT_TRUE(near(drawn.pixel(328, 240), 0xFFFF9329, 40)) << "a ray";
  EXPECT_GT(qAlpha(drawn.pixel(360, 240)), 40) << "the bright ring at 40";
  EXPECT_GT(qAlpha(drawn.pixel(400, 240)), 40) << "the dim ring at 80";

  scene.lights = {PlacedLight("off", {200.5, 150.5}, 20, 20, {.enabled = false}),
                  PlacedLight("plain", {100.5, 100.5}, 0, 10)};
  drawn = scene.paint();
  EXPECT_TRUE(near(drawn.pixel(320, 240), 0xFF8A8F98)) << "an unlit light is grey";
  EXPECT_TRUE(near(drawn.pixel(220, 190), 0xFFFFC94D)) << "an untinted light is warm yellow";
  EXPECT_GT(qAlpha(drawn.pixel(240, 190)), 40) << "its only ring, at bright + dim";
}

TEST(LightLayerTest, ConesAreWedgesTurnedClockwiseOnScreen) {
  LightScene scene;
  scene.inputs.feetToWorld = [](double feet) { return feet * 2; };
  scene.lights = {PlacedLight("beam", {200, 150}, 20, 20, {.angle = 90, .rotation = 90})};
  QImage drawn = scene.paint();
  EXPECT_GT(qAlpha(drawn.pixel(320, 320)), 40) << "the arc below the light";
  EXPECT_EQ(qAlpha(drawn.pixel(320, 160)), 0) << "nothing above it";
  EXPECT_EQ(qAlpha(drawn.pixel(400, 240)), 0) << "nor to the side";
  EXPECT_GT(qAlpha(drawn.pixel(348, 268)), 40) << "an edge of the wedge at 45°";

  scene.lights = {PlacedLight("round", {200, 150}, 20, 20)};
  drawn = scene.paint();
  EXPECT_GT(qAlpha(drawn.pixel(320, 160)), 40) << "360° is a full circle";
}

TEST(LightLayerTest, TheSelectionRingAndBoxAreGold) {
  LightScene scene;
  scene.lights = {PlacedLight("lamp", {200, 150}, 0, 0)};
  scene.selected = {"lamp"};
  scene.box = tabletop::WorldRect::fromLTRB(150, 120, 250, 200);
  QImage drawn = scene.paint();
  EXPECT_TRUE(near(drawn.pixel(330, 240), 0xFFC9AA71, 30)) << "the ring at 10.8 px";
  const QRgb inside = drawn.pixel(350, 280);
  EXPECT_NEAR(qAlpha(inside), 0.12 * 255, 3) << "the box is filled with gold at 12 %";
  EXPECT_TRUE(near(inside | 0xFF000000, 0xFFC9AA71, 12));

  scene.shown = false;
  EXPECT_TRUE(blank(scene.paint()));
  scene.shown = true;
  scene.canvas.camera.setViewportSize({0, 0});
  EXPECT_TRUE(blank(scene.paint())) << "a zero-sized viewport paints nothing";
}

TEST(LightLayerTest, FindsTheLightWithinNineScreenPixels) {
  const std::vector<PlacedLight> lights{PlacedLight("first", {100, 100}, 20, 20),
                                        PlacedLight("second", {100, 100}, 5, 5),
                                        PlacedLight("third", {130, 100}, 5, 5)};
  struct Case {
    WorldPoint at;
    double zoom;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {{100, 109}, 1, "first"},  // exactly 9 px; two lights on the spot: the first in the list
      {{100, 109.01}, 1, std::nullopt},
      {{128, 100}, 1, "third"},
      {{100, 104.5}, 2, "first"},
      {{100, 104.6}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PlacedLight> light = LightLayer::lightAt(lights, c.at, c.zoom);
    EXPECT_EQ(light ? std::optional<std::string>(light->id()) : std::nullopt, c.found) << c.at << " at " << c.zoom;
  }
}

// The light handles for review (with BRINDLE_SNAPSHOT_DIR set): lit, unlit, darkness, a cone, a selected
// light and a box.
TEST(LightLayerTest, FramesOfTheHandles) {
  const QString folder = testing_support::snapshotFolder();
  if (folder.isEmpty() || !QDir().mkpath(folder)) GTEST_SKIP() << "snapshots are off";
  LightScene scene;
  scene.inputs.feetToWorld = [](double feet) { return feet * 3; };
  scene.lights = {PlacedLight("lit", {20, 20}, 10, 10, {.color = 0xFFFF9329}),
                  PlacedLight("unlit", {200, 20}, 10, 10, {.enabled = false}),
                  PlacedLight("dark", {380, 20}, 15, 0, {.darkness = true}),
                  PlacedLight("cone", {20, 250}, 20, 10, {.angle = 60, .rotation = -30}),
                  PlacedLight("selected", {200, 250}, 5, 10, {.color = 0xFF64B5F6}),
                  PlacedLight("boxed", {380, 250}, 0, 0)};
  scene.selected = {"selected", "boxed"};
  scene.box = tabletop::WorldRect::fromLTRB(340, 210, 420, 290);
  QImage frame(640, 480, QImage::Format_ARGB32);
  frame.fill(QColor(0x2b, 0x2f, 0x36));
  const QImage handles = scene.paint();
  QPainter painter(&frame);
  painter.drawImage(0, 0, handles);
  painter.end();
  EXPECT_TRUE(frame.save(QDir(folder).filePath("light_handles.png"), "PNG"));
}

TEST(LightLayerTest, TheGamesConverterUsesTheGrid) {
  TabletopGame game;
  EXPECT_DOUBLE_EQ(game.feetToWorld(15), 210);
  game.scene().unload();
  EXPECT_DOUBLE_EQ(game.feetToWorld(15), 0);
}

}  // namespace
}  // namespace app
