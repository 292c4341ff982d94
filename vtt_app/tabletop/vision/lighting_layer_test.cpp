/*
 * Draws the lighting layer into a 400 × 300 image and reads single pixels back, so most
 * expectations are a number at a place. The fixture keeps the lighting, the eyes and the switches
 * as plain fields which the layer reads through lambdas: a test sets a field and draws again. Over
 * a transparent frame the alpha is the darkness laid there, over a coloured one the tints and the
 * grey show. Time is moved by calling update between draws. Some tests count how often the kept
 * darkness is drawn anew, one compares the drift smoke at two sizes and the last draws the felt
 * rings.
 */
#include "vtt_app/tabletop/vision/lighting_layer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <algorithm>
#include <functional>

#include "platform/game/game_camera.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/fog/smoke_blend.h"
#include "vtt_app/tabletop/vision/drift_detail.h"

namespace app {
namespace {

using tabletop::LightAnimation;
using tabletop::SceneLight;
using tabletop::WorldPoint;

// A 400 × 300 view at `zoom` around (200, 150); at zoom 1 screen pixels are world units.
struct LightingFixture {
  // The order of the fields matters: the camera is built on the game camera and the layer on the
  // camera, so each must exist before the next.
  platform::GameCamera gameCamera;
  TabletopCamera camera{gameCamera};
  std::optional<SceneLighting> lighting;
  std::optional<std::vector<VisionEye>> eyes;
  bool gm = false;
  bool shown = true;
  bool animated = false;
  // Still by default: a torch keeps its full radius and the smoke one frame, so pixel values do
  // not depend on the time. A test about movement switches this off.
  bool reduced = true;
  // The lambdas capture this fixture and read its fields when called, so a change made after the
  // layer was built counts from the next draw. They also tie the layer to this address: a fixture
  // must not be copied or moved.
  LightingLayer layer{camera, LightingInputs{.animatedFog = [this] { return animated; },
                                             .cellSize = [] { return std::optional<double>(70); },
                                             .darknessShown = [this] { return shown; },
                                             .visionLighting = [this] { return lighting; },
                                             .visionEyes = [this] { return eyes; },
                                             .gmSeesAll = [this] { return gm; },
                                             .reducedMotion = [this] { return reduced; }}};

  explicit LightingFixture(double zoom = 1) {
    // The switch is static and so shared by the tests of this process; each fixture sets it,
    // whatever ran before.
    FogSmoke::forceFlat(false);
    camera.setViewportSize({400, 300});
    gameCamera.setViewportSize({400, 300});  // the game gives its camera the view's size
    camera.centerOn({200, 150});
    // Zooming keeps the centre: the ring test looks for the token at screen (200, 150) at zoom 2
    // as well as at zoom 1.
    camera.zoomTo(zoom);
  }

  // Drawn over `under` (transparent by default), as the frame would be.
  QImage draw(QRgb under = 0) {
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(under);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here the painter works in world units, so the layer gets the same mapping from world to
    // screen as in the game; the pixels read back are screen pixels.
    painter.setTransform(gameCamera.transform());  // as the game's world draws
    layer.render(painter);
    return image;
  }
};

// The lit area is the whole disc of the outer radius, as if no wall stood near. A test that needs
// a wall cuts the path afterwards.
LightArea lightingArea(std::string id, WorldPoint at, double bright, double outer,
                       std::optional<std::uint32_t> color = std::nullopt, LightAnimation animation = LightAnimation::none) {
  QPainterPath path;
  path.addEllipse(QPointF(at.x(), at.y()), outer, outer);
  return {tabletop::Glow(std::move(id), at, bright, outer, 360, 0, color, animation), path};
}

// An eye whose outline covers the whole first view, so that only lights, darkvision and pierce
// decide what a pixel shows. It is given paths and no polygon: what is drawn here comes from the
// paths.
VisionEye lightingEye(WorldPoint at, double darkSight = 0, double pierce = 0) {
  QPainterPath all;
  all.addRect(0, 0, 400, 300);
  VisionEye eye;
  eye.tokenId = "eye";
  eye.position = at;
  eye.path = all;
  eye.rangedPath = all;
  eye.darkSight = darkSight;
  eye.pierce = pierce;
  return eye;
}

SceneLighting lightingOf(SceneLight light, std::vector<LightArea> areas, std::vector<tabletop::Shroud> shrouds = {}) {
  return SceneLighting{.light = light, .areas = std::move(areas), .shrouds = std::move(shrouds)};
}

// Over a transparent frame this reads the darkness itself: 0.75 × 255 is about 191 in a dark scene
// and 0.35 × 255 about 89 in a dim one.
int lightingAlpha(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

TEST(LightingLayerTest, DimLightLeavesTheDimDarknessWithin82PercentAndBrightLightClearsIt) {
  // At darkness 0.75 the cut is 1 − 0.35 / 0.75, about 0.533. A hole that strong leaves 0.75 ×
  // 0.467 = 0.35, just the darkness of a dim scene.
  EXPECT_DOUBLE_EQ(LightingLayer::dimCut(0.75), 1 - 0.35 / 0.75);
  EXPECT_DOUBLE_EQ(LightingLayer::dimCut(0.35), 0);
  LightingFixture f;
  f.eyes = std::vector<VisionEye>{lightingEye({10, 10})};
  // 0 ft bright and 20 ft dim: an outer radius of 100 world units.
  f.lighting = lightingOf(SceneLight::dark, {lightingArea("dim", {100, 150}, 0, 100), lightingArea("bright", {300, 150}, 80, 80)});
  const QImage image = f.draw();
  // The offsets stay within 82 of the radius of 100, where the falloff is level; x = 190 below is
  // at 90 % and already fading back to the full darkness.
  for (const int dx : {0, 40, 78}) EXPECT_NEAR(lightingAlpha(image, 100 + dx, 150), 0.35 * 255, 2) << dx;
  EXPECT_GT(lightingAlpha(image, 190, 150), 0.36 * 255) << "fading out in the last 18 %";
  EXPECT_NEAR(lightingAlpha(image, 100, 20), 0.75 * 255, 1) << "the dark scene's darkness";
  // For a radius of 80 the fade starts at 65.6, so 63 is still clear, while 76 (x = 376) is at 95
  // % and mostly dark again.
  for (const int dx : {0, 30, 63}) EXPECT_LE(lightingAlpha(image, 300 + dx, 150), 2) << "bright: " << dx;
  EXPECT_GT(lightingAlpha(image, 376, 150), 20);

  // A dim scene is already at 0.35, so the alpha is the same as under dim light in the dark scene
  // above.
  f.lighting = lightingOf(SceneLight::dim, {});
  EXPECT_NEAR(lightingAlpha(f.draw(), 200, 150), 0.35 * 255, 1) << "a dim scene";
}

// The ratio is the bright radius over the outer one. Near the start of the fade the end of the
// bright part would fall on or behind the fade's own stop, so the cases crowd around 0.82 to 1 and
// around 0.
TEST(LightingLayerTest, FalloffStopsKeepTheBrightHoldWhenTheyWouldCoincide) {
  struct Case {
    double ratio;
    double alphaAt81;  // just inside the hold
  };
  const double cut = LightingLayer::dimCut(0.75);
  for (const Case c : {Case{1, 1}, {0.95, 1}, {0.88, 1}, {0.9, 1}, {0.5, cut}, {0, cut}, {0.03, cut}}) {
    const QGradientStops stops = LightingLayer::falloffStops(c.ratio, cut);
    // Strictly rising, not just sorted: QGradient replaces a stop when another is set at the same
    // position.
    for (qsizetype i = 1; i < stops.size(); ++i) EXPECT_GT(stops[i].first, stops[i - 1].first) << c.ratio;
    EXPECT_DOUBLE_EQ(stops.front().first, 0);
    EXPECT_DOUBLE_EQ(stops.back().first, 1);
    // The light ends at alpha 0, so the hole has no hard rim at the outer radius.
    EXPECT_EQ(stops.back().second.alpha(), 0);
    // The stop at or below 0.81 that is last holds the alpha there.
    double alpha = stops.front().second.alphaF();
    for (const auto& [at, colour] : stops) {
      // Taking the last stop without interpolating is enough because the alpha is level up to the
      // fade at 0.82.
      if (at <= 0.81) alpha = colour.alphaF();
    }
    EXPECT_NEAR(alpha, c.alphaAt81, 0.01) << c.ratio;
  }
}

TEST(LightingLayerTest, ABrightSceneDrawsOnlyMagicalDarknessAndAnEyeWithDevilsSightPiercesIt) {
  LightingFixture f;
  // The eye stands at the centre of the magical darkness of radius 60 and pierces 30. So x = 110
  // is 10 away and open, and x = 145 is 45 away, past the pierce but still inside the darkness.
  f.eyes = std::vector<VisionEye>{lightingEye({100, 150}, 0, 30)};
  f.lighting = lightingOf(SceneLight::bright, {lightingArea("l", {300, 150}, 50, 80, 0xFF3300)},
                          {tabletop::Shroud("d", {100, 150}, 60)});
  QImage image = f.draw();
  EXPECT_EQ(lightingAlpha(image, 300, 150), 0) << "no darkness or tint in a bright scene";
  EXPECT_EQ(lightingAlpha(image, 300, 40), 0);
  EXPECT_NEAR(lightingAlpha(image, 145, 150), 0.94 * 255, 1) << "magical darkness";
  EXPECT_EQ(lightingAlpha(image, 110, 150), 0) << "pierced within 30";
  // With the magical darkness gone the same pixel must be clear: nothing of the earlier frame may
  // be kept.
  f.lighting = lightingOf(SceneLight::bright, {});
  EXPECT_EQ(lightingAlpha(f.draw(), 145, 150), 0);
  // The switch comes before everything else: even a dark scene with magical darkness draws nothing
  // at all.
  f.shown = false;
  f.lighting = lightingOf(SceneLight::dark, {}, {tabletop::Shroud("d", {100, 150}, 60)});
  EXPECT_EQ(lightingAlpha(f.draw(), 145, 150), 0) << "darkness not shown: nothing at all";
}

TEST(LightingLayerTest, TheGmSeesEveryLightTheDarknessAtHalfTintsAt60PercentAndNoPierceHoles) {
  const QRgb grey = qRgb(128, 128, 128);
  // Grey ground has equal red and blue, so the difference is what the red light adds. At the
  // light's centre its bright part clears the darkness for both viewers, which leaves the tint
  // alone to compare.
  const auto redShift = [](const QImage& image, int x, int y) { return qRed(image.pixel(x, y)) - qBlue(image.pixel(x, y)); };
  LightingFixture player;
  player.eyes = std::vector<VisionEye>{lightingEye({100, 150}, 0, 30)};
  player.lighting = lightingOf(SceneLight::dim, {lightingArea("red", {300, 150}, 100, 100, 0xFF0000)},
                               {tabletop::Shroud("d", {100, 150}, 60)});
  LightingFixture gm;
  gm.gm = true;
  // The eye could pierce 30 from the centre of the magical darkness; the GM's frame must not show
  // that hole.
  gm.eyes = player.eyes;  // ignored when the GM sees all
  gm.lighting = player.lighting;
  const QImage seen = player.draw(grey);
  const QImage all = gm.draw(grey);
  EXPECT_GT(redShift(seen, 300, 150), 10);
  EXPECT_NEAR(double(redShift(all, 300, 150)) / redShift(seen, 300, 150), 0.6, 0.08) << "tints at 0.55 × 0.6";

  gm.lighting = lightingOf(SceneLight::dark, {}, {tabletop::Shroud("d", {100, 150}, 60)});
  const QImage dark = gm.draw();
  EXPECT_NEAR(lightingAlpha(dark, 250, 40), 0.75 * 0.5 * 255, 2) << "the darkness pass at 0.5";
  // Magical darkness at 0.5 over the darkness at 0.375, and no hole where the player's eye pierces it.
  const double over = 0.94 * 0.5 + 0.375 * (1 - 0.94 * 0.5);
  // One pixel lies inside the pierce radius and one outside; equal values prove that no hole was
  // cut.
  EXPECT_NEAR(lightingAlpha(dark, 110, 150), over * 255, 3);
  EXPECT_NEAR(lightingAlpha(dark, 145, 150), over * 255, 3);
}

TEST(LightingLayerTest, AViewerWithNoOpenEyeSeesFullDarknessAndNoLight) {
  LightingFixture f;
  // The eye stands right on a bright light and has darkvision, so either would open the darkness
  // if blindness did not shut out both.
  VisionEye blind = lightingEye({300, 150}, 40);
  blind.blinded = true;
  f.lighting = lightingOf(SceneLight::dark, {lightingArea("l", {300, 150}, 80, 80)});
  for (const auto& eyes : {std::vector<VisionEye>{blind}, std::vector<VisionEye>{}}) {
    f.eyes = eyes;
    EXPECT_NEAR(lightingAlpha(f.draw(), 300, 150), 0.75 * 255, 1) << eyes.size();
  }
  // No list of eyes is a case of its own beside an empty list. For a player both end in full
  // darkness, never in a view without any.
  f.eyes.reset();
  EXPECT_NEAR(lightingAlpha(f.draw(), 300, 150), 0.75 * 255, 1) << "no eyes at all";
}

TEST(LightingLayerTest, DarkvisionShowsDimColourlessGroundButLitGroundInColour) {
  LightingFixture f;
  // Darkvision reaches 100 from (150, 150) and the light spans x = 195 to 245, so the three pixels
  // read are 50 away and unlit, lit, and about 202 away, past the reach.
  f.eyes = std::vector<VisionEye>{lightingEye({150, 150}, 100)};
  f.lighting = lightingOf(SceneLight::dark, {lightingArea("l", {220, 150}, 25, 25)});
  // The ground must be opaque and strongly coloured: the grey takes colour out of the frame, which
  // could not be seen on a transparent one.
  const QImage image = f.draw(qRgb(200, 40, 40));
  const QRgb dim = image.pixel(100, 150);  // within darkvision, unlit
  EXPECT_NEAR(qRed(dim), qGreen(dim), 2) << "colourless";
  EXPECT_NEAR(qGreen(dim), qBlue(dim), 2);
  EXPECT_GT(qRed(image.pixel(220, 150)), qGreen(image.pixel(220, 150)) + 100) << "lit ground keeps its colour";
  const QRgb far = image.pixel(320, 40);  // beyond darkvision: dark and still coloured
  EXPECT_GT(qRed(far), qGreen(far));
  // Dimness: the darkness there is the dim scene's 0.35.
  LightingFixture clear;
  // The same scene again over a transparent frame, since the alpha of an opaque frame stays 255
  // and says nothing about the darkness.
  clear.eyes = f.eyes;
  clear.lighting = f.lighting;
  EXPECT_NEAR(lightingAlpha(clear.draw(), 100, 150), 0.35 * 255, 2);
}

TEST(LightingLayerTest, LightsSwayOutOfStepUnlessMotionIsReducedAndTheDriftSmokeStandsStill) {
  const tabletop::Glow torch("t1", {0, 0}, 10, 20, 360, 0, std::nullopt, LightAnimation::torch);
  const tabletop::Glow pulse("p1", {0, 0}, 10, 20, 360, 0, std::nullopt, LightAnimation::pulse);
  // This glow differs from the other pulse in its id alone, so the id is what puts two lights out
  // of step.
  const tabletop::Glow other("p2", {0, 0}, 10, 20, 360, 0, std::nullopt, LightAnimation::pulse);
  const tabletop::Glow still("s", {0, 0}, 10, 20, 360, 0, std::nullopt, LightAnimation::none);
  double lowest = 2, highest = 0;
  for (double t = 0; t < 2.6; t += 0.01) {
    const double s = LightingLayer::sway(pulse, t);
    lowest = std::min(lowest, s);
    highest = std::max(highest, s);
    EXPECT_NEAR(LightingLayer::sway(pulse, t + 2.6), s, 1e-9);
    // The torch stays between 0.919 and 0.991 of its radius, so a flicker never makes the light
    // larger than its set reach.
    EXPECT_NEAR(LightingLayer::sway(torch, t), 0.955, 0.036);
    EXPECT_EQ(LightingLayer::sway(still, t), 1);
  }
  EXPECT_NEAR(lowest, 0.91, 0.001);
  EXPECT_NEAR(highest, 1.0, 0.001);
  EXPECT_NE(LightingLayer::sway(pulse, 1), LightingLayer::sway(other, 1)) << "out of step";

  // The smoke program has to be there before the first draw, or the frames compared below might
  // carry no smoke.
  ASSERT_NE(FogSmoke::load().result(), nullptr);
  LightingFixture f;
  f.animated = true;
  f.eyes = std::vector<VisionEye>{lightingEye({10, 10})};
  f.lighting = lightingOf(SceneLight::dark, {lightingArea("t", {200, 150}, 0, 100, std::nullopt, LightAnimation::torch)});
  const QImage first = f.draw();
  f.layer.update(0.5);
  EXPECT_EQ(f.draw(), first) << "reduced motion: no sway and one still frame of smoke";
  std::set<QRgb> smoke;
  // The torch reaches up to y = 50, so the row at y = 20 is plain darkness. Flat darkness would
  // give one colour there; more than three among the 45 samples can only come from the smoke.
  for (int x = 0; x < 400; x += 9) smoke.insert(first.pixel(x, 20));
  EXPECT_GT(smoke.size(), 3u) << "the darkness carries the drift smoke";
  f.reduced = false;
  const QImage moving = f.draw();
  f.layer.update(0.5);
  EXPECT_NE(f.draw(), moving);
}

// The drift is drawn at most a few pixels a cell: a 4K view of the whole map or a close zoom draws no more of
// it than a full-HD view of the whole map, and the frame laid over with it differs from the frame laid over
// with the view's own half-size picture by at most a level of rounding, at the player's full darkness.
TEST(LightingLayerTest, TheDriftFollowsTheMapsCellsAndLooksAsAtTheViewsOwnSize) {
  struct Case {
    const char* name;
    QSize view;
    double zoom;
    bool capped;
  };
  // A cell of 70 units is about 9.2 screen pixels wide in the first case, 18.5 in the second, 70
  // in the third and 3.5 in the last. The limit bites between 9.2 and 18.5.
  const std::vector<Case> cases{
      {"full HD, the whole 8192 map", {1920, 1080}, 1080 / 8192.0, false},
      {"4K, the whole map", {3840, 2160}, 2160 / 8192.0, true},
      {"a close zoom", {1280, 720}, 1, true},
      {"zoomed far out", {1280, 720}, 0.05, false},
  };
  const SmokeProgramPtr program = FogSmoke::load().result();
  ASSERT_NE(program, nullptr);
  for (const Case& c : cases) {
    const QSizeF viewport(c.view);
    const tabletop::WorldRect rect =
        tabletop::WorldRect::fromLTWH(300, 200, viewport.width() / c.zoom, viewport.height() / c.zoom);
    const QSizeF drawn = driftViewport(viewport, rect, 70);
    EXPECT_EQ(drawn != viewport, c.capped) << c.name;
    // The picture's width is bounded by the cells in view and not by the screen: cells across
    // times pixels per cell, rounded up, with one pixel to spare.
    EXPECT_LE(SmokePicture::pictureSize(drawn).width(), int(std::ceil(rect.width() / 70 * driftPixelsPerCell)) + 1)
        << c.name;
    // Without the cap both pictures would be made for the same size, so there is nothing to
    // compare.
    if (!c.capped) continue;
    // The scale with this shift puts the corner of the world rectangle, (300, 200), at device
    // pixel (0, 0).
    const QTransform toDevice(c.zoom, 0, 0, c.zoom, -rect.left() * c.zoom, -rect.top() * c.zoom);
    SoftMask cover;
    // Begun at 255 with nothing cut out, the mask covers every pixel in full, so a difference in
    // the smoke shows as strongly as it can.
    ASSERT_NE(cover.begin(toDevice, c.view, 255, {}), nullptr);
    cover.close();
    for (const double time : {41.7, 900.0}) {
      const auto frameWith = [&](QSizeF pictureViewport) {
        SmokePicture picture(program);
        const QImage smoke = picture.render(rect, 70, pictureViewport, time, driftLook);
        // The lookup is built from the size of the picture at hand, so a coarse picture is
        // stretched over the same view as a fine one.
        const std::optional<SmokeLookup> lookup = SmokeLookup::of(toDevice, rect, smoke.size(), c.view);
        QImage frame(c.view, QImage::Format_ARGB32_Premultiplied);
        frame.fill(0xFF6E8A5C);
        layOver(frame, cover, LightingLayer::darkAlpha, {.smoke = &smoke, .lookup = &*lookup});
        return frame;
      };
      const QImage own = frameWith(viewport);
      const QImage coarse = frameWith(drawn);
      int most = 0;
      for (int y = 0; y < own.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(own.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(coarse.constScanLine(y));
        for (int x = 0; x < own.width(); ++x) {
          // Blue, green and red are compared apart, since a difference of the packed values would
          // mix the channels. The largest one over the frame counts, so a single bad pixel fails.
          for (const int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a[x] >> shift) & 0xFF) - int((b[x] >> shift) & 0xFF)));
        }
      }
      EXPECT_LE(most, 1) << c.name << " at " << time;
    }
  }
}

TEST(LightingLayerTest, ASwayingLightThatMovesLeavesNoHoleBehindAndTheDarknessIsTheSameThroughAPass) {
  // Motion is on so that the torch counts as swaying and is cut from a copy of the still darkness
  // each frame. The second light does not sway and belongs to the kept part.
  LightingFixture f;
  f.reduced = false;
  f.eyes = std::vector<VisionEye>{lightingEye({10, 10})};
  const auto torchAt = [](WorldPoint at) {
    return lightingOf(SceneLight::dark, {lightingArea("t", at, 40, 40, std::nullopt, LightAnimation::torch),
                                         lightingArea("s", {300, 250}, 0, 30)});
  };
  f.lighting = torchAt({100, 150});
  EXPECT_LE(lightingAlpha(f.draw(), 100, 150), 2) << "the torch's bright light";
  f.layer.update(0.1);
  f.lighting = torchAt({300, 100});
  const QImage moved = f.draw();
  // A hole cut into the kept darkness instead of its copy would still be open here.
  EXPECT_NEAR(lightingAlpha(moved, 100, 150), 0.75 * 255, 1) << "where the torch was";
  EXPECT_LE(lightingAlpha(moved, 300, 100), 2);
  EXPECT_NEAR(lightingAlpha(moved, 300, 250), 0.35 * 255, 2) << "the still light is kept";

  // Drawn through a clip the darkness cannot be laid onto the frame's pixels: a pass gives the same.
  QImage clipped(400, 300, QImage::Format_ARGB32_Premultiplied);
  clipped.fill(0);
  {
    QPainter painter(&clipped);
    painter.setRenderHint(QPainter::Antialiasing);
    // The clip is set before the world transform, so it is in device pixels and spans the whole
    // image. It hides nothing; having a clip at all is what sends the darkness through a pass.
    painter.setClipRect(0, 0, 400, 300);
    painter.setTransform(f.gameCamera.transform());
    // No update came since the compared frame, so the torch has the same radius in both.
    f.layer.render(painter);
  }
  for (const auto& [x, y] : {std::pair{100, 150}, {300, 100}, {300, 250}, {200, 20}}) {
    EXPECT_NEAR(lightingAlpha(clipped, x, y), lightingAlpha(moved, x, y), 1) << x << ", " << y;
  }
}

// While the view holds and only the time runs (a torch swaying, the drift moving) the still darkness is kept;
// a light moved, a light's area cut short by a wall, the sight opened by a door or an eye's darkvision
// changed draws it again, once, and it is kept again after.
TEST(LightingLayerTest, AHeldViewKeepsTheStillDarknessAndAChangeOfLightsOrSightDrawsItOnce) {
  const auto scene = [](WorldPoint still, bool walled) {
    LightArea lamp = lightingArea("lamp", still, 20, 60);
    if (walled) {
      QPainterPath half;
      // Only the left half of the disc is left, while the glow itself is unchanged. The kept
      // darkness must therefore compare the lit areas too, not just the lights.
      half.addRect(still.x() - 60, still.y() - 60, 60, 120);
      lamp.path = lamp.path.intersected(half);
    }
    return lightingOf(SceneLight::dark, {lamp, lightingArea("torch", {300, 200}, 30, 50, std::nullopt,
                                                                LightAnimation::torch)});
  };
  QPainterPath narrow;
  // The sight ends at x = 250 at first, so opening it to the full 400 is a real change.
  narrow.addRect(0, 0, 250, 300);
  struct Change {
    const char* name;
    std::function<void(LightingFixture&)> apply;
  };
  const Change changes[] = {
      {"a light moved", [&](LightingFixture& f) { f.lighting = scene({140, 120}, false); }},
      {"a wall cut a light short", [&](LightingFixture& f) { f.lighting = scene({100, 100}, true); }},
      {"a door opened the sight",
       [&](LightingFixture& f) {
         VisionEye eye = lightingEye({10, 10});
         f.eyes = std::vector<VisionEye>{eye};
       }},
      {"an eye's darkvision", [&](LightingFixture& f) { f.eyes = std::vector<VisionEye>{lightingEye({10, 10}, 80)}; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // Each change gets a fresh fixture, so that its count does not depend on the changes before
    // it.
    LightingFixture f;
    f.reduced = false;
    VisionEye eye = lightingEye({10, 10});
    eye.rangedPath = narrow;
    f.eyes = std::vector<VisionEye>{eye};
    f.lighting = scene({100, 100}, false);
    (void)f.draw();
    // The first draw always has to make the darkness, so the count is taken after it and later
    // counts are relative.
    const std::size_t made = f.layer.stillDarknessMade();
    for (int frame = 0; frame < 5; ++frame) {
      f.layer.update(1.0 / 60);
      (void)f.draw();
    }
    EXPECT_EQ(f.layer.stillDarknessMade(), made) << "held";
    change.apply(f);
    (void)f.draw();
    // Exactly one more: none would show the old scene, and a second one in the next frame would
    // mean the change was not remembered.
    EXPECT_EQ(f.layer.stillDarknessMade(), made + 1) << "changed";
    f.layer.update(1.0 / 60);
    (void)f.draw();
    EXPECT_EQ(f.layer.stillDarknessMade(), made + 1) << "held again";
  }
}

// A pan by whole mask pixels (two screen pixels at a time) moves the kept still darkness and draws only
// what came into view: the darkness is what a table drawn at once at the new place shows, within a level,
// lights coming in at the edges included. A pan by half a mask pixel draws it anew.
TEST(LightingLayerTest, APanByWholeMaskPixelsMovesTheStillDarknessAsDrawnAnewAtTheNewPlace) {
  const SceneLighting lighting =
      lightingOf(SceneLight::dark, {lightingArea("middle", {200, 150}, 30, 70), lightingArea("edge", {396, 40}, 20, 50),
                                    lightingArea("corner", {-20, 310}, 40, 60), lightingArea("dim", {120, 240}, 0, 45)});
  QPainterPath sight;
  // The sight ends at x = 330, inside the view, so its edge has to move with the pan; on the other
  // sides it reaches past the view, so open ground can come in there.
  sight.addRect(-100, -100, 430, 500);
  VisionEye eye = lightingEye({10, 10}, 60);
  eye.rangedPath = sight;
  LightingFixture f;
  f.lighting = lighting;
  f.eyes = std::vector<VisionEye>{eye};
  (void)f.draw();
  const std::size_t made = f.layer.stillDarknessMade();
  WorldPoint centre(200, 150);
  // All steps are even: at zoom 1 a mask pixel is two screen pixels, so (−14, 2) moves the mask by
  // −7 and 1. They run in all directions and follow one another, so errors of repeated moves would
  // add up.
  for (const auto& [dx, dy] : {std::pair{4, 6}, {-14, 2}, {0, -8}, {22, 0}, {-2, -2}}) {
    SCOPED_TRACE(testing::Message() << "panned by " << dx << ", " << dy);
    // The picture moves by (dx, dy) when the centre moves the other way.
    centre = WorldPoint(centre.x() - dx, centre.y() - dy);
    f.camera.centerOn(centre);
    const QImage moved = f.draw();
    EXPECT_EQ(f.layer.stillDarknessMade(), made);
    // A new fixture has nothing kept and draws everything at this centre, which makes it the
    // reference.
    LightingFixture anew;
    anew.lighting = lighting;
    anew.eyes = f.eyes;
    anew.camera.centerOn(centre);
    const QImage drawn = anew.draw();
    int worst = 0;
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) worst = std::max(worst, std::abs(lightingAlpha(moved, x, y) - lightingAlpha(drawn, x, y)));
    }
    EXPECT_LE(worst, 1);
  }
  // Three screen pixels are one and a half mask pixels. A kept mask cannot be moved by a half
  // without blurring, so the count goes up by one.
  f.camera.centerOn(WorldPoint(centre.x() - 3, centre.y()));
  (void)f.draw();
  EXPECT_EQ(f.layer.stillDarknessMade(), made + 1);
}

TEST(LightingLayerTest, SightIsCombinedOnlyWhenAnEyesRangedPathChanges) {
  LightingFixture f;
  QPainterPath a, b;
  a.addRect(0, 0, 100, 100);
  b.addRect(50, 50, 100, 100);
  VisionEye one = lightingEye({10, 10});
  one.rangedPath = a;
  VisionEye two = lightingEye({60, 60});
  two.rangedPath = b;
  const QPainterPath sight = f.layer.sightOf({one, two});
  // The squares span 0 to 100 and 50 to 150: each of these points lies in one of them, and (140,
  // 10) in neither.
  EXPECT_TRUE(sight.contains(QPointF(140, 140)));
  EXPECT_TRUE(sight.contains(QPointF(10, 10)));
  EXPECT_FALSE(sight.contains(QPointF(140, 10)));
  two.plain = false;  // a shadowed eye: the boolean union
  const QPainterPath united = f.layer.sightOf({one, two});
  // This point lies in both squares. Under QPainterPath's default odd-even fill, two outlines
  // simply put together would leave the overlap as a hole.
  EXPECT_TRUE(united.contains(QPointF(75, 75)));
  EXPECT_FALSE(united.contains(QPointF(140, 10)));
  two.blinded = true;
  // Equal to the path itself and not just to its area: with one eye left its outline comes back as
  // it was.
  EXPECT_EQ(f.layer.sightOf({one, two}), a) << "a blinded eye adds nothing";
}

TEST(LightingLayerTest, FeltRingsKeepTheirScreenWidthAtEveryZoom) {
  for (const double zoom : {1.0, 2.0}) {
    LightingFixture f(zoom);
    const tabletop::TokenModel felt("t", "Ghost", {200, 150}, tabletop::TokenFields{.width = 1, .height = 1});
    FeltLayer rings(f.camera, [&felt] { return std::vector<tabletop::TokenModel>{felt}; }, [] { return 70.0; });
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // The painter ends with this block, before the image's pixels are read.
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setTransform(f.gameCamera.transform());
      rings.render(painter);
    }
    // Along the row through the centre, rightwards: the solid ring at r = 28 world units, the faint one
    // 5 screen pixels further out.
    const int ring = 200 + static_cast<int>(std::lround(28 * zoom));
    int covered = 0;
    // Counts both rings along half a row, so lines that widened with the zoom would pass the limit
    // of 5.
    for (int x = 200; x < 400; ++x) covered += lightingAlpha(image, x, 150) > 40 ? 1 : 0;
    EXPECT_GT(lightingAlpha(image, ring, 150), 150) << zoom;
    EXPECT_GT(lightingAlpha(image, ring + 5, 150), 40) << zoom;
    EXPECT_EQ(lightingAlpha(image, 200, 150), 0) << "nothing inside the rings";
    EXPECT_LE(covered, 5) << "thin at zoom " << zoom;
  }
}

}  // namespace
}  // namespace app
