/*
 * Draws fog into offscreen images and checks the alpha of chosen pixels, where 255 is full fog and
 * 0 is none. A fixture holds the cameras and the eyes, lighting and view that the layer's inputs
 * read back through lambdas, so a test changes a field and draws the same layer again. Several
 * tests compare a layer kept through such changes with a new one that has nothing kept, which
 * shows whether partial redraws lay the same fog. Explored images and smoke come from work done in
 * the background, so tests of explored ground poll until the image has arrived. The flat-fog
 * switch is static, so the fixture resets it on both sides of a test.
 */
#include "vtt_app/tabletop/fog/fog_layer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <algorithm>

#include "platform/game/game_camera.h"
#include "testing/await.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"

namespace app {
namespace {

using tabletop::FogOperation;
using tabletop::FogRegion;
using tabletop::WorldPoint;

// A 400 × 300 view at zoom 1 whose screen pixels are world units; the layer drawn onto a clear image.
struct FogFixture {
  // Declared before `camera`, which is built on it: members are initialised in this order.
  platform::GameCamera gameCamera;
  TabletopCamera camera{gameCamera};
  // No list at all means manual vision. An empty list is another state: dynamic vision in which
  // nobody sees.
  std::optional<std::vector<VisionEye>> eyes;
  std::optional<SceneLighting> lighting;
  protocol::FogView view = protocol::FogView::player;
  bool animated = false;

  // Clears a flat-fog setting that an earlier test in the same process may have left.
  FogFixture() {
    FogSmoke::forceFlat(false);
    camera.setViewportSize({400, 300});
    gameCamera.setViewportSize({400, 300});  // the game gives its camera the view's size
    // At zoom 1 the view's left edge is 200 - 400 / 2 = 0 and its top 150 - 300 / 2 = 0, so pixel
    // (x, y) shows world point (x, y) until a test pans.
    camera.centerOn({200, 150});
  }
  // The switch outlives the fixture, so a test that forced flat fog must not pass it on to the
  // next one.
  ~FogFixture() { FogSmoke::forceFlat(false); }

  // The layer's inputs hold `this`, so the fixture has to outlive the layers it makes and must not
  // be moved. Tests declare it first for that reason.
  std::unique_ptr<FogLayer> layer(tabletop::FogModel fog, tabletop::ExploredMap explored = tabletop::ExploredMap::none(),
                                  bool explores = false) {
    // Reduced motion holds the smoke at its still frame, so two draws of one state can be compared
    // pixel by pixel. The other lambdas read the fixture's fields when called, not when the layer
    // is made.
    FogLayerInputs inputs{.cellSize = [] { return std::optional<double>(70); },
                          .animatedFog = [this] { return animated; },
                          .visionEyes = [this] { return eyes; },
                          .visionLighting = [this] { return lighting; },
                          .reducedMotion = [] { return true; },
                          .fogView = [this] { return view; }};
    return std::make_unique<FogLayer>(camera, std::move(inputs), std::move(explored), std::move(fog), explores);
  }

  QImage draw(FogLayer& fog) {
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    // Nothing lies below the fog here, so the alpha read later is the fog's own opacity.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setTransform(gameCamera.transform());  // as the game's world draws
    fog.render(painter);
    return image;
  }
};

int fogAlpha(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

QPainterPath fogBox(double l, double t, double w, double h) {
  QPainterPath path;
  path.addRect(l, t, w, h);
  return path;
}

// The same path serves as full and as ranged sight, which is an eye without a range limit; a test
// that sets a range has to replace `rangedPath` too. Eyes made here share the id "eye", even two
// in one list, unless the test names them.
VisionEye fogEye(WorldPoint at, QPainterPath path) {
  VisionEye eye;
  eye.tokenId = "eye";
  eye.position = at;
  eye.path = path;
  eye.rangedPath = path;
  return eye;
}

// Fills chunk (0, 0) alone. A chunk is 64 texels a side, so it covers world 0 to 128 on both axes
// at texel 2, 0 to 256 at texel 4 and 0 to 512 at texel 8; ground outside it stays unexplored.
tabletop::ExploredMap fogExploredEverywhere(double texel) {
  tabletop::ExploredChunk::Bytes all{};
  all.fill(0xFF);
  return tabletop::ExploredMap(texel, {{{0, 0}, tabletop::ExploredChunk(all)}});
}

TEST(FogLayerTest, NothingWithoutFogOrEyesAndEverythingHiddenOutsideTheEyes) {
  FogFixture f;
  // The region covers (20, 20), the point checked below once there are eyes, so a disabled fog
  // that still applied its regions would show there as alpha 0.
  const tabletop::FogModel off(false, {FogRegion("fog-0", FogOperation::reveal,
                                                 tabletop::FogRect(tabletop::WorldRect::fromLTWH(0, 0, 50, 50)))});
  auto manual = f.layer(off);
  EXPECT_EQ(fogAlpha(f.draw(*manual), 100, 100), 0) << "manual vision, fog off";

  // Giving the eyes turns the same layer to dynamic vision: it now hides all but the eye's box,
  // 250 to 350 by 100 to 200, although the fog model is off.
  f.eyes = std::vector<VisionEye>{fogEye({300, 150}, fogBox(250, 100, 100, 100))};
  f.lighting = SceneLighting{};
  const QImage dynamic = f.draw(*manual);
  EXPECT_EQ(fogAlpha(dynamic, 20, 20), 255) << "the region of a disabled fog is not drawn";
  EXPECT_EQ(fogAlpha(dynamic, 100, 100), 255);
  EXPECT_EQ(fogAlpha(dynamic, 300, 150), 0) << "the eye sees";
  EXPECT_EQ(dynamic.pixel(100, 100), FogLayer::fogColor) << "flat fog without smoke";
}

TEST(FogLayerTest, RegionsApplyInListOrderAndEyesComeAfterThem) {
  // The point (100, 150) lies in the room and at the centre of the spot, so the last region in the
  // list decides its alpha. The long stroke from x 60 to 140 passes over it as well.
  const auto room = tabletop::FogRect(tabletop::WorldRect::fromLTWH(0, 0, 200, 300));
  const auto spot = tabletop::FogCircle({100, 150}, 30);
  struct Case {
    const char* name;
    std::vector<FogRegion> regions;
    int alphaAt100x150;
  };
  const std::vector<Case> cases{
      {"reveal", {FogRegion("a", FogOperation::reveal, room)}, 0},
      {"reveal then hide", {FogRegion("a", FogOperation::reveal, room), FogRegion("b", FogOperation::hide, spot)}, 255},
      {"hide then reveal", {FogRegion("a", FogOperation::hide, room), FogRegion("b", FogOperation::reveal, spot)}, 0},
      {"one-point stroke", {FogRegion("a", FogOperation::reveal, tabletop::FogStroke({{100, 150}}, 20))}, 0},
      {"long stroke", {FogRegion("a", FogOperation::reveal, tabletop::FogStroke({{60, 150}, {140, 150}}, 10))}, 0},
  };
  for (const Case& c : cases) {
    FogFixture f;
    auto fog = f.layer(tabletop::FogModel(true, c.regions));
    const QImage image = f.draw(*fog);
    EXPECT_EQ(fogAlpha(image, 100, 150), c.alphaAt100x150) << c.name;
    // Beyond the room's right edge at 200 and out of reach of the other regions, so this shows
    // that enabled fog starts out hidden.
    EXPECT_EQ(fogAlpha(image, 350, 150), 255) << c.name;
  }
  FogFixture f;
  auto dot = f.layer(tabletop::FogModel(true, {FogRegion("a", FogOperation::reveal, tabletop::FogStroke({{100, 150}}, 20))}));
  const QImage disc = f.draw(*dot);
  // With centre 100 and radius 20 the disc ends at x 120. The points at 118 and 123 stand a little
  // inside and outside, clear of the smoothed edge.
  EXPECT_EQ(fogAlpha(disc, 118, 150), 0) << "a one-point stroke reveals a disc of its radius";
  EXPECT_EQ(fogAlpha(disc, 123, 150), 255);
  // Two elements are a move and a line, so a single point still gives the round brush something to
  // sweep.
  EXPECT_EQ(FogLayer::strokePath(tabletop::FogStroke({{5, 5}}, 1)).elementCount(), 2);

  // A hide region over a token's sight does not cover it.
  f.eyes = std::vector<VisionEye>{fogEye({100, 150}, fogBox(50, 100, 100, 100))};
  f.lighting = SceneLighting{};
  auto hidden = f.layer(tabletop::FogModel(true, {FogRegion("a", FogOperation::hide, room)}));
  EXPECT_EQ(fogAlpha(f.draw(*hidden), 100, 150), 0);
}

TEST(FogLayerTest, EyesSeeWithinTheirRangeAndInTheDarkOnlyLitGroundDarkSightAndBlindsight) {
  FogFixture f;
  f.lighting = SceneLighting{.light = tabletop::SceneLight::bright, .areas = {}, .shrouds = {}};
  VisionEye ranged = fogEye({200, 150}, fogBox(0, 0, 400, 300));
  // The open path spans the whole view and the range alone limits sight: from x 200 it reaches
  // 250, so 240 is seen and 260 is not. `fogEye` had copied the uncut path into `rangedPath`, so
  // it is cut here to agree with the range.
  ranged.range = 50;
  ranged.rangedPath = TableVision::inReach(ranged.path, ranged.position, 50);
  f.eyes = std::vector<VisionEye>{ranged};
  auto fog = f.layer(tabletop::FogModel::none());
  QImage image = f.draw(*fog);
  EXPECT_EQ(fogAlpha(image, 240, 150), 0);
  EXPECT_EQ(fogAlpha(image, 260, 150), 255) << "nothing beyond the range, even in open ground";

  // In the dark: a light at (350, 150), dark sight 40, blindsight (pierce) 15.
  QPainterPath lit;
  // The lit ground is given by hand as a disc from x 320 to 380; the test does not derive it from
  // the glow.
  lit.addEllipse(QPointF(350, 150), 30, 30);
  f.lighting = SceneLighting{.light = tabletop::SceneLight::dark,
                             .areas = {LightArea{tabletop::Glow("l", {350, 150}, 30, 30, 360, 0, std::nullopt,
                                                                tabletop::LightAnimation::none),
                                                 lit}},
                             .shrouds = {}};
  // The eye has open sight over the whole view, so only light and its senses decide. Dark sight
  // reaches x 140: 135 is seen, while 200 lies past it and short of the lit disc. The light at 350
  // is seen at any distance.
  VisionEye dark = fogEye({100, 150}, fogBox(0, 0, 400, 300));
  dark.darkSight = 40;
  dark.pierce = 15;
  f.eyes = std::vector<VisionEye>{dark};
  image = f.draw(*fog);
  EXPECT_EQ(fogAlpha(image, 135, 150), 0) << "within dark sight";
  EXPECT_EQ(fogAlpha(image, 200, 150), 255) << "unlit and out of dark sight";
  EXPECT_EQ(fogAlpha(image, 350, 150), 0) << "lit ground";
  // The list holds a copy of the eye, so it must be assigned again for the change to reach the
  // layer. Blindsight reaches x 115: 110 stays seen, 135 is lost with the dark sight.
  dark.blinded = true;
  f.eyes = std::vector<VisionEye>{dark};
  image = f.draw(*fog);
  EXPECT_EQ(fogAlpha(image, 110, 150), 0) << "a blinded eye keeps its blindsight";
  EXPECT_EQ(fogAlpha(image, 135, 150), 255);
  EXPECT_EQ(fogAlpha(image, 350, 150), 255) << "and sees no light";
}

TEST(FogLayerTest, ExploredGroundKeeps62PercentOfTheFogAndTheGmSeesThroughIt) {
  FogFixture f;
  f.lighting = SceneLighting{};
  f.eyes = std::vector<VisionEye>{fogEye({350, 250}, fogBox(330, 230, 40, 40))};
  auto fog = f.layer(tabletop::FogModel::none(), fogExploredEverywhere(2), true);  // chunk 0 covers 0..128
  f.draw(*fog);  // starts the chunk's image
  // The poll draws anew each time, because a draw is what picks up the chunk's image once it is
  // there. Until then explored ground shows as full fog.
  ASSERT_TRUE(testing_support::waitUntil([&] { return fogAlpha(f.draw(*fog), 60, 60) < 255; }));
  QImage image = f.draw(*fog);
  EXPECT_NEAR(fogAlpha(image, 60, 60), 0.62 * 255, 1) << "explored, outside every eye and region";
  EXPECT_EQ(fogAlpha(image, 200, 60), 255) << "unexplored";
  EXPECT_EQ(fogAlpha(image, 350, 250), 0);

  // A new texel size drops every chunk image before the new ones are drawn.
  fog->setExplored(fogExploredEverywhere(4), true);
  image = f.draw(*fog);
  EXPECT_EQ(fogAlpha(image, 60, 60), 255) << "the old image is not stretched over the new grid";
  ASSERT_TRUE(testing_support::waitUntil([&] { return fogAlpha(f.draw(*fog), 200, 60) < 255; }));

  // Without the explores flag the explored map is not drawn; the GM sees all fog at 0.55.
  fog->setExplored(fogExploredEverywhere(4), false);
  f.view = protocol::FogView::gm;
  image = f.draw(*fog);
  // 0.55 × 255 is about 140. Had the explored cut still applied, it would be 0.62 × 0.55 × 255,
  // about 87.
  EXPECT_NEAR(fogAlpha(image, 60, 60), 0.55 * 255, 2);
}

TEST(FogLayerTest, AMovedEyeRedrawsTheCutAndAPassGivesTheSameFog) {
  FogFixture f;
  f.lighting = SceneLighting{};
  f.eyes = std::vector<VisionEye>{fogEye({100, 150}, fogBox(50, 100, 100, 100))};
  auto fog = f.layer(tabletop::FogModel(true, {FogRegion("a", FogOperation::reveal,
                                                         tabletop::FogRect(tabletop::WorldRect::fromLTWH(300, 0, 100, 300)))}));
  EXPECT_EQ(fogAlpha(f.draw(*fog), 100, 150), 0);
  // The sight moves from x 50 to 150 over to 200 to 300, with no overlap, so the old place can
  // only be fogged again by a redraw there.
  f.eyes = std::vector<VisionEye>{fogEye({250, 150}, fogBox(200, 100, 100, 100))};
  const QImage moved = f.draw(*fog);
  EXPECT_EQ(fogAlpha(moved, 100, 150), 255) << "the old sight is fogged again";
  EXPECT_EQ(fogAlpha(moved, 250, 150), 0);
  EXPECT_EQ(fogAlpha(moved, 350, 150), 0) << "the region stays revealed";
  // At y 20 the eye's box, which starts at y 100, plays no part, so these two pixels test the
  // region's edge at x 300 alone.
  EXPECT_EQ(fogAlpha(moved, 299, 20), 255) << "the region's hard edge";
  EXPECT_EQ(fogAlpha(moved, 300, 20), 0);

  // Through a clip the fog is drawn into a pass and composited: the same pixels.
  f.view = protocol::FogView::gm;
  // The GM's fog is partly transparent, so a pass laid at the wrong opacity would change the
  // alpha, which full fog could conceal.
  const QImage direct = f.draw(*fog);
  QImage clipped(400, 300, QImage::Format_ARGB32_Premultiplied);
  clipped.fill(Qt::transparent);
  {
    // The clip spans the whole image and hides nothing; it only makes the layer take the other
    // route. It is set before the transform, so it is in image pixels. The inner scope ends the
    // painter before the image is read.
    QPainter painter(&clipped);
    painter.setClipRect(0, 0, 400, 300);
    painter.setTransform(f.gameCamera.transform());
    fog->render(painter);
  }
  // The point (200, 101) lies at the cut's left edge and near its top, where a pass out of place
  // by a few pixels would show.
  for (const auto& [x, y] : {std::pair{100, 150}, {250, 150}, {350, 150}, {200, 101}}) {
    EXPECT_NEAR(fogAlpha(clipped, x, y), fogAlpha(direct, x, y), 1) << x << ", " << y;
  }
}

// Eyes moving, overlapping, leaving the view's edge and going: a layer that redraws only where they were and
// are lays the same pixels as a new layer drawing each state whole.
TEST(FogLayerTest, EyesRedrawnWhereTheyMovedLayTheSameFogAsDrawnWhole) {
  FogFixture f;
  const auto round = [](double x, double y, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(x, y), r, r);
    return path;
  };
  const tabletop::FogModel fog(true, {FogRegion("a", FogOperation::reveal,
                                                tabletop::FogRect(tabletop::WorldRect::fromLTWH(300, 0, 100, 120)))});
  // In the first state the circles are apart; in the second their centres are 42 apart with radii
  // 40 and 30, so they overlap. The third reaches x 440, past the view. The empty fourth must fog
  // again what the third had cut, and the fifth starts from no eyes at all.
  const std::vector<std::vector<VisionEye>> states{
      {fogEye({100, 150}, round(100, 150, 40)), fogEye({200, 100}, round(200, 100, 30))},
      {fogEye({130, 150}, round(130, 150, 40)), fogEye({160, 120}, round(160, 120, 30))},
      {fogEye({390, 290}, round(390, 290, 50))},
      {},
      {fogEye({40, 40}, fogBox(10, 10, 90, 60)), fogEye({320, 60}, round(320, 60, 45))},
  };
  for (const tabletop::SceneLight light : {tabletop::SceneLight::bright, tabletop::SceneLight::dark}) {
    f.lighting = SceneLighting{};
    f.lighting->light = light;
    const auto kept = f.layer(fog);
    for (std::size_t i = 0; i < states.size(); ++i) {
      f.eyes = states[i];
      // In the dark, 60 covers the circles, whose largest radius is 50, but not the box: its
      // corner (100, 70) is 67 from the eye at (40, 40).
      for (VisionEye& eye : *f.eyes) eye.darkSight = 60;
      const QImage drawn = f.draw(*kept);
      // A new layer for each state has no earlier coverage to build on, so it draws the state
      // whole.
      const auto fresh = f.layer(fog);
      const QImage whole = f.draw(*fresh);
      EXPECT_EQ(drawn, whole) << "state " << i;
    }
  }
}

// Five tokens' eyes, each its own: one moves, one goes, one comes back, the darkness falls. Each frame draws
// again only where eyes changed (the mask is kept to what it filled again), and lays the fog a layer drawn
// whole lays.
TEST(FogLayerTest, OneChangedEyeOfManyIsDrawnAgainWhereItWasAndIsAndLaysTheFogDrawnWhole) {
  FogFixture f;
  const auto eyeOf = [](const std::string& id, double x, double y, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(x, y), r, r);
    VisionEye eye = fogEye({x, y}, path);
    eye.tokenId = id;
    // Half the radius makes the dark run cut smaller shapes than the bright one.
    eye.darkSight = r / 2;
    return eye;
  };
  const std::vector<VisionEye> party{eyeOf("a", 60, 60, 40), eyeOf("b", 150, 80, 35), eyeOf("c", 200, 150, 45),
                                     eyeOf("d", 300, 220, 40), eyeOf("e", 340, 80, 30)};
  // Each state below is copied from the one before, so consecutive frames differ by one change.
  std::vector<std::vector<VisionEye>> states(6, party);
  states[1][4] = eyeOf("e", 350, 70, 30);      // e moves a little, far from the others
  states[2] = states[1];
  // The two discs do not touch: their centres are 92 apart and their radii add up to 85. The boxes
  // around them do cross, c's ending at (275, 205) and d's starting at (260, 180), and d's disc
  // covers part of that corner. Redrawing c's box without d would therefore fog ground that d,
  // which stood still, sees.
  states[2][2] = eyeOf("c", 230, 160, 45);     // then c, still since the first frame, over d's edge
  states[3] = states[2];
  states[3].erase(states[3].begin() + 3);      // d goes
  states[4] = states[3];
  states[4].push_back(eyeOf("d", 120, 250, 40));  // d comes back elsewhere
  states[5] = states[4];
  std::swap(states[5][0], states[5][1]);       // the same eyes in another order
  for (const tabletop::SceneLight light : {tabletop::SceneLight::bright, tabletop::SceneLight::dark}) {
    f.lighting = SceneLighting{};
    f.lighting->light = light;
    // No regions, so outside the eyes' cuts there is full fog and a leftover of an old cut would
    // stand out.
    const auto kept = f.layer(tabletop::FogModel(true, {}));
    for (std::size_t i = 0; i < states.size(); ++i) {
      f.eyes = states[i];
      const QImage drawn = f.draw(*kept);
      const auto fresh = f.layer(tabletop::FogModel(true, {}));
      EXPECT_EQ(drawn, f.draw(*fresh)) << "state " << i;
    }
  }
}

// A pan by whole mask pixels (two screen pixels at a time) moves the kept coverage of the regions, the
// explored ground and the eyes' cuts and draws only what came into view: the fog is what a layer drawn at
// once at the new place lays, within a level, with regions and a cut coming in at the edges.
TEST(FogLayerTest, APanByWholeMaskPixelsMovesTheKeptCoverageAsDrawnAnewAtTheNewPlace) {
  // The circle reaches past the left and top edges of the view and the rectangle past the right
  // one, at x 400, so a pan brings unseen parts of both into view.
  const tabletop::FogModel fog(true, {FogRegion("a", FogOperation::reveal, tabletop::FogCircle({30, 40}, 50)),
                                      FogRegion("b", FogOperation::reveal,
                                                tabletop::FogRect(tabletop::WorldRect::fromLTWH(380, 200, 60, 90))),
                                      FogRegion("c", FogOperation::hide, tabletop::FogCircle({200, 150}, 20))});
  // The first eye's box runs to x 420; the second's spans x -60 to 30 and y 250 to 330. Both cross
  // an edge, so their cuts come into view as well.
  const std::vector<VisionEye> eyes{fogEye({250, 120}, fogBox(220, 60, 200, 120)), fogEye({-10, 280}, fogBox(-60, 250, 90, 80))};
  FogFixture f;
  f.eyes = eyes;
  const std::unique_ptr<FogLayer> layer = f.layer(fog, fogExploredEverywhere(8), true);
  // Explored ground, outside every cut, once the chunk's image arrived.
  ASSERT_TRUE(testing_support::waitUntil([&] { return fogAlpha(f.draw(*layer), 120, 250) < 255; }));
  (void)f.draw(*layer);
  // The count is taken after the explored image has arrived and one more draw has settled the kept
  // coverage. A whole redraw during the pans would raise it.
  const std::size_t made = layer->coverMade();
  WorldPoint centre(200, 150);
  // The offsets say how far the picture moves, so the centre moves the other way: 200 - 6 = 194
  // and 150 - 4 = 146 after the first. All are even, since a mask pixel spans two screen pixels;
  // (6, 4) is three by two of them.
  for (const auto& [dx, dy] : {std::pair{6, 4}, {-12, -2}, {0, 10}, {-2, 0}}) {
    SCOPED_TRACE(testing::Message() << "panned by " << dx << ", " << dy);
    centre = WorldPoint(centre.x() - dx, centre.y() - dy);
    f.camera.centerOn(centre);
    const QImage moved = f.draw(*layer);
    EXPECT_EQ(layer->coverMade(), made);
    // A fixture of its own gives the new layer a camera that was never anywhere else.
    FogFixture anew;
    anew.eyes = eyes;
    anew.camera.centerOn(centre);
    const std::unique_ptr<FogLayer> fresh = anew.layer(fog, fogExploredEverywhere(8), true);
    ASSERT_TRUE(testing_support::waitUntil([&] { return fogAlpha(anew.draw(*fresh), 120, 250) < 255; }));
    const QImage drawn = anew.draw(*fresh);
    int worst = 0;
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x)
        worst = std::max(worst, std::abs(fogAlpha(moved, x, y) - fogAlpha(drawn, x, y)));
    }
    EXPECT_LE(worst, 1);
  }
}

TEST(FogLayerTest, AChangedChunkShowsItsOldImageUntilTheNewOneArrivesAndLateDecodesAreDropped) {
  ExploredTextures textures;
  const tabletop::ExploredMap first = fogExploredEverywhere(2);
  textures.keepOnly(first);
  EXPECT_EQ(textures.image(first, {0, 0}), nullptr) << "never shown before";
  ASSERT_TRUE(testing_support::waitUntil([&] { return textures.image(first, {0, 0}) != nullptr; }));
  // A QImage's cache key tells its contents apart from another image's, so it shows below which of
  // the two is being served.
  const qint64 shown = textures.image(first, {0, 0})->cacheKey();

  tabletop::ExploredChunk::Bytes half{};
  // A row of 64 texels takes 8 bytes, so 256 set bytes are the first 32 rows.
  std::fill(half.begin(), half.begin() + 256, std::uint8_t{0xFF});
  const tabletop::ExploredMap changed(2, {{{0, 0}, tabletop::ExploredChunk(half)}});
  ASSERT_NE(textures.image(changed, {0, 0}), nullptr);
  EXPECT_EQ(textures.image(changed, {0, 0})->cacheKey(), shown) << "the old image while the new one decodes";
  ASSERT_TRUE(testing_support::waitUntil([&] { return textures.image(changed, {0, 0})->cacheKey() != shown; }));
  const QImage& now = *textures.image(changed, {0, 0});
  EXPECT_EQ(qAlpha(now.pixel(10, 10)), 255) << "rows 0 to 31 explored";
  EXPECT_EQ(qAlpha(now.pixel(10, 40)), 0);

  // A decode whose texture is dropped meanwhile is discarded.
  const tabletop::ExploredMap again(2, {{{0, 0}, tabletop::ExploredChunk(half)}, {{1, 0}, tabletop::ExploredChunk(half)}});
  // This starts a decode for chunk (1, 0). `changed` has no such chunk, so `keepOnly` drops its
  // texture while the result is still due.
  textures.image(again, {1, 0});
  textures.keepOnly(changed);
  EXPECT_EQ(textures.size(), 1u);
  ASSERT_TRUE(testing_support::waitUntil([&] { return textures.discarded() == 1; }));
  // Checked again after the late result was counted: it must not bring the dropped texture back.
  EXPECT_EQ(textures.size(), 1u);
}

TEST(FogLayerTest, SmokeReplacesTheFogColourWhereFogRemainsAndIsFlatWithoutTheProgram) {
  // Without the program the fog is one flat colour, and the comparisons below would say nothing
  // about smoke.
  ASSERT_NE(FogSmoke::load().result(), nullptr);
  FogFixture f;
  f.animated = true;
  auto fog = f.layer(tabletop::FogModel(true, {FogRegion("a", FogOperation::reveal,
                                                         tabletop::FogRect(tabletop::WorldRect::fromLTWH(0, 0, 100, 300)))}));
  const QImage smoky = f.draw(*fog);
  EXPECT_EQ(fogAlpha(smoky, 50, 150), 0) << "smoke only where fog remains";
  std::set<QRgb> colours;
  // Starts at the region's right edge, where the fog begins. Flat fog would give a single colour
  // along the row.
  for (int x = 100; x < 400; x += 7) {
    EXPECT_EQ(fogAlpha(smoky, x, 150), 255);
    colours.insert(smoky.pixel(x, 150));
  }
  EXPECT_GT(colours.size(), 3u);
  FogSmoke::forceFlat(true);
  EXPECT_EQ(f.draw(*fog).pixel(300, 150), FogLayer::fogColor);
}

// The smoke started on a pool thread before the fog is drawn is the smoke the fog would make itself; one
// started for another view is made again for the view drawn.
TEST(FogLayerTest, SmokeStartedAheadIsTheSmokeDrawnAndAStaleOneIsMadeAgain) {
  ASSERT_NE(FogSmoke::load().result(), nullptr);
  FogFixture f;
  f.animated = true;
  const tabletop::FogModel fogModel(true, {FogRegion("a", FogOperation::reveal,
                                                     tabletop::FogRect(tabletop::WorldRect::fromLTWH(0, 0, 100, 300)))});
  auto fog = f.layer(fogModel);
  // Nothing was started ahead for this draw, so it is the picture of smoke made on the spot.
  const QImage made = f.draw(*fog);
  fog->startSmoke();
  EXPECT_EQ(f.draw(*fog), made);

  fog->startSmoke();
  // The camera moves after the smoke was started, so what that smoke was made from no longer
  // matches the view being drawn.
  f.camera.centerOn({260, 150});
  const QImage moved = f.draw(*fog);
  EXPECT_EQ(moved, f.draw(*f.layer(fogModel))) << "the smoke of the view drawn";
  // Guards the comparison above: the two views must differ, or stale smoke would pass unnoticed.
  EXPECT_NE(moved, made);

  fog->startSmoke();  // never taken: the layer waits for it as it goes
  fog.reset();
}

}  // namespace
}  // namespace app
