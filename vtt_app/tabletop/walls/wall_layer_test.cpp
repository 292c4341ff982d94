/*
 * Paints wall, door and light layers into pictures and checks them by pixel colour, measured line
 * width, or comparison of whole frames. Small fixtures own a canvas, the flags and lists that a
 * layer reads through callbacks, and the layer itself, so a test changes a member and paints again
 * to see the effect. The tile tests run update before render for each frame, because tiles are
 * made only once the view has held. They compare tiled frames with vector drawn ones and follow a
 * running count of tiles made to learn which change remakes what.
 */
#include "vtt_app/tabletop/walls/wall_layer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <cstdlib>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/layers/layer_canvas_testing.h"
#include "vtt_app/tabletop/layers/layer_tiles.h"
#include "vtt_app/tabletop/lights/light_layer.h"
#include "vtt_app/tabletop/tokens/token_stamp_cache.h"
#include "vtt_app/tabletop/walls/door_layer.h"

namespace app {
namespace {

using tabletop::DoorState;
using tabletop::DoorType;
using tabletop::PlacedLight;
using tabletop::Wall;
using tabletop::WallDirection;
using tabletop::WallMove;
using tabletop::WallSight;
using tabletop::WorldPoint;
using testing_layers::blank;
using testing_layers::LayerCanvas;
using testing_layers::near;

// The layer keeps a reference to the canvas's camera and callbacks that capture `this`, so it is
// declared after what it reads, and a scene must stay where it was built: in a moved copy the
// callbacks would still read the old object. Setting a member takes effect at the next paint, with
// no call to the layer.
struct WallScene {
  explicit WallScene(std::vector<Wall> list)
      : layer(
            canvas.camera, [this] { return shown; }, [this] { return toolActive; }, [this] { return toolDrawn; },
            tabletop::WallList(std::move(list))) {}
  QImage paint() { return canvas.paint(layer); }

  LayerCanvas canvas;
  bool shown = true;
  bool toolActive = false;
  std::set<std::string> toolDrawn;
  WallLayer layer;
};

// The midpoint lies at x 200, where the door square and the arrow are drawn; tests that sample a
// plain line can use the same column.
Wall across(std::string id, double y, tabletop::WallTraits traits = {}) {
  return Wall(std::move(id), {100, y}, {300, y}, traits);
}

// The summed brightness of column x over rows from..to: the width in pixels of a light line crossing it.
double lineWidthAt(const QImage& image, int x, int from, int to) {
  // Each pixel adds red times alpha, so a partly covered row counts for its share and the dark
  // edge, which has no red, adds nothing. A fully covered row of 0xF5 gives 245 / 255 = 0.96, so a
  // 2 px line sums to about 1.92 and a 3 px line to about 2.88, both within the 0.3 the callers
  // allow.
  double sum = 0;
  for (int y = from; y <= to; ++y) sum += qRed(image.pixel(x, y)) * qAlpha(image.pixel(x, y)) / (255.0 * 255.0);
  return sum;
}

// Pins three rules of styleOf: doors keep the plain wall's look, since their square tells them
// apart; traits that match no preset fall back to the plain wall; and the direction does not
// change the style, as it shows only in the arrow.
TEST(WallLayerTest, EachKindHasItsColourAndPattern) {
  struct Case {
    const char* kind;
    tabletop::WallTraits traits;
    WallStyle style;
  };
  const Case cases[] = {
      {"wall", {}, {0xFFF5F5F5, std::nullopt}},
      {"door", {.door = DoorType::door}, {0xFFF5F5F5, std::nullopt}},
      {"secret door", {.door = DoorType::secret}, {0xFFF5F5F5, std::nullopt}},
      {"see-through", {.sight = WallSight::none}, {0xFF64B5F6, WallDashes{8, 6}}},
      {"terrain", {.sight = WallSight::limited, .move = WallMove::none}, {0xFF81C784, WallDashes{2, 5}}},
      {"ethereal", {.move = WallMove::none}, {0xFFBA68C8, WallDashes{8, 6}}},
      {"no preset", {.sight = WallSight::limited}, {0xFFF5F5F5, std::nullopt}},
      {"one-sided see-through", {.sight = WallSight::none, .direction = WallDirection::left},
       {0xFF64B5F6, WallDashes{8, 6}}},
  };
  for (const Case& c : cases) EXPECT_EQ(WallLayer::styleOf(across("w", 0, c.traits)), c.style) << c.kind;
}

TEST(WallLayerTest, PaintsTheWallsInViewOnlyWhileShown) {
  // The first wall lies on the view's right edge.
  WallScene scene({Wall("edge", {400, 50}, {400, 250}), across("inside", 150)});
  QImage drawn = scene.paint();
  // With its edge the line is 4 px wide, from x 398 to 402, so the picture's last column is
  // covered although the wall's own line lies on the border.
  EXPECT_GT(qAlpha(drawn.pixel(399, 150)), 0) << "a wall touching the view's edge is painted";
  EXPECT_TRUE(near(drawn.pixel(200, 150), 0xFFF5F5F5));

  scene.shown = false;
  EXPECT_TRUE(blank(scene.paint()));

  // Shown is set back first, so that the empty viewport alone is the reason for the blank picture.
  scene.shown = true;
  scene.canvas.camera.setViewportSize({0, 0});
  EXPECT_TRUE(blank(scene.paint())) << "a zero-sized viewport paints nothing";
}

TEST(WallLayerTest, TheWallToolWidensTheLinesAndDrawsItsOwnWalls) {
  WallScene scene({across("a", 100), across("b", 200)});
  // Rows 90 to 110 hold wall a alone; wall b at y 200 is far outside the sum.
  const double normal = lineWidthAt(scene.paint(), 200, 90, 110);
  EXPECT_NEAR(normal, 2, 0.3);
  scene.toolActive = true;
  // Skipping goes by wall id, and the layer reads the set at each render, so wall b vanishes
  // without a new walls list.
  scene.toolDrawn = {"b"};
  const QImage drawn = scene.paint();
  EXPECT_NEAR(lineWidthAt(drawn, 200, 90, 110), 3, 0.3);
  EXPECT_EQ(qAlpha(drawn.pixel(200, 200)), 0) << "the tool draws wall b itself";
}

TEST(WallLayerTest, DashesCountFromEndAWhateverPartIsInView) {
  // Period 14: dashes start at -1000 + 14k, so at 8, 22, 36, … with gaps 16–22, 30–36, …
  const Wall glass("glass", {-1000, 150}, {1000, 150}, {.sight = WallSight::none});
  // The clip may start inside a period. For one starting at x -24, 976 units along the wall, the
  // phase is 976 mod 14 = 10, so the first dash is placed at -34 = -1000 + 14 · 69 and the pattern
  // still counts from end a.
  WallScene scene({glass});
  QImage drawn = scene.paint();
  // Pixel 12 is the middle of the dash from 8 to 16. The tolerance leaves room for antialiasing.
  EXPECT_TRUE(near(drawn.pixel(12, 150), 0xFF64B5F6, 12));
  EXPECT_EQ(qBlue(drawn.pixel(19, 150)), 0) << "a gap, over the dark edge only";
  // Panned by 5 px the same world points keep their dashes.
  scene.canvas.camera.centerOn({205, 150});
  // World x 12 is now at screen x 7 and world x 19 at 14. Had the dashes been counted from the
  // view's edge, they would have stayed at their old screen places.
  drawn = scene.paint();
  EXPECT_TRUE(near(drawn.pixel(7, 150), 0xFF64B5F6, 12));
  EXPECT_EQ(qBlue(drawn.pixel(14, 150)), 0);
}

// Near 1e17 neighbouring doubles are 16 apart, so adding the terrain period of 7 rounds back to
// the same number and a loop stepping by position would never end. Counting by index bounds the
// work by the length in view.
TEST(WallLayerTest, AVeryLongDashedWallStillEndsItsFrame) {
  // Adding the period to a position this far along no longer moves it: the dashes are counted instead.
  WallScene scene({Wall("far", {-1e17, 150}, {1e17, 150}, {.sight = WallSight::limited, .move = WallMove::none})});
  const QImage drawn = scene.paint();
  int lit = 0;
  for (int x = 0; x < 400; ++x) lit += qGreen(drawn.pixel(x, 150)) > 100 ? 1 : 0;
  // Asks only that some dash is seen: at this distance the clipped start is itself rounded by
  // several units, so the exact columns can't be foretold. The terrain green is 0xC7 = 199, well
  // above the threshold of 100.
  EXPECT_GT(lit, 0);
}

TEST(WallLayerTest, DoorsHaveTheirSquareAndOneSidedWallsTheirArrow) {
  WallScene scene({across("door", 100, {.direction = WallDirection::left, .door = DoorType::door}),
                   across("secret", 200, {.direction = WallDirection::right, .door = DoorType::secret})});
  // Each square spans 5 px either side of its midpoint, so the door's covers 195 to 205 by 95 to
  // 105. The arrow's shaft runs 10 px from the midpoint, to y 90 for the door and y 210 for the
  // secret door.
  const QImage drawn = scene.paint();
  // The arrows start at the midpoint, so the squares are sampled beside them.
  EXPECT_TRUE(near(drawn.pixel(203, 103), 0xFFFFB74D)) << "the door's square at the midpoint";
  EXPECT_TRUE(near(drawn.pixel(203, 197), 0xFFBA68C8)) << "the secret door's square";
  // Walking from a to b along +x, left is up the screen.
  EXPECT_TRUE(near(drawn.pixel(200, 92), 0xFFF5F5F5, 40)) << "the arrow of a left-blocking wall points up";
  // The square and its 1 px outline end before row 106, so row 108 would be covered only by an
  // arrow pointing the wrong way.
  EXPECT_EQ(qAlpha(drawn.pixel(200, 108)), 0);
  EXPECT_TRUE(near(drawn.pixel(200, 208), 0xFFF5F5F5, 40)) << "the arrow of a right-blocking wall points down";
  EXPECT_EQ(qAlpha(drawn.pixel(200, 192)), 0);
}

TEST(WallLayerTest, ThePaintersTakeAHighlightAndLeaveOutTheEdge) {
  LayerCanvas canvas;
  QImage image(400, 300, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    // Antialiasing stays off here: the 3 px line spans y 98.5 to 101.5, and with smoothing it
    // would half cover row 98, which is checked to be empty. The block ends the painter before the
    // pixels are read.
    QPainter painter(&image);
    QPen pen;
    WallLayer::paintWall(painter, across("a", 100), pen, 1, 3, {.edge = false, .highlight = 0xFFEED9AE});
    // paintWall takes the pen by reference and leaves it changed: after this wall it holds the
    // dark edge colour at 1 px. dashedLine draws with the pen as given, so colour and width are
    // set again.
    pen.setColor(Qt::white);
    pen.setWidthF(2);
    WallLayer::dashedLine(painter, {0, 200}, {400, 200}, pen, 1);
  }
  EXPECT_TRUE(near(image.pixel(200, 100), 0xFFEED9AE));
  EXPECT_EQ(qAlpha(image.pixel(200, 98)), 0) << "no dark edge beyond the 3 px line";
  EXPECT_GT(qAlpha(image.pixel(4, 200)), 0) << "dashes of 8";
  // Dashes run 0 to 8 and 13 to 21. The pen's round ends, left by paintWall, reach to 9 and from
  // 12, so pixel 10 is still clear.
  EXPECT_EQ(qAlpha(image.pixel(10, 200)), 0) << "gaps of 5";
  EXPECT_GT(qAlpha(image.pixel(17, 200)), 0);
}

// A horizontal wall of 70 units with its midpoint at (x, 50), the point around which the tests
// sample the marker.
Wall doorAtX(std::string id, double x, DoorState state, DoorType type = DoorType::door) {
  return Wall(std::move(id), {x - 35, 50}, {x + 35, 50}, {.door = type, .doorState = state});
}

// The reach is fixed on the screen, so in world units it is 8 / zoom, and a point exactly at the
// limit still finds the door. The point (108, 50) is 8 from both midpoints, which makes the order
// of the list decide.
TEST(DoorLayerTest, FindsTheDoorWithinEightScreenPixels) {
  const std::vector<Wall> doors{doorAtX("d1", 100, DoorState::closed), doorAtX("d2", 116, DoorState::closed)};
  struct Case {
    WorldPoint at;
    double zoom;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {{100, 58}, 1, "d1"},      // exactly 8 px
      {{100, 58.01}, 1, std::nullopt},
      {{108, 50}, 1, "d1"},      // as near to both: the first wins
      {{100, 54}, 2, "d1"},      // 4 world units are 8 px at zoom 2
      {{100, 54.01}, 2, std::nullopt},
      {{300, 50}, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Wall> door = DoorLayer::doorAt(doors, c.at, c.zoom);
    EXPECT_EQ(door ? std::optional<std::string>(door->id()) : std::nullopt, c.found) << c.at << " at " << c.zoom;
  }
}

TEST(DoorLayerTest, MarkersShowTheStateAndSecretDoorsAPurpleOutline) {
  LayerCanvas canvas;
  std::vector<Wall> doors{doorAtX("closed", 50, DoorState::closed), doorAtX("open", 150, DoorState::open),
                          doorAtX("locked", 250, DoorState::locked),
                          doorAtX("secret", 350, DoorState::open, DoorType::secret)};
  // The callback reads the test's own vector by reference, so the later changes to it show at the
  // next paint, and the vector must outlive the layer.
  DoorLayer layer(canvas.camera, [&doors] { return doors; });
  const QImage drawn = canvas.paint(layer);
  EXPECT_TRUE(near(drawn.pixel(50, 50), 0xFFFFB74D)) << "closed: a plain amber square";
  EXPECT_TRUE(near(drawn.pixel(54, 54), 0xFFFFB74D));
  EXPECT_TRUE(near(drawn.pixel(154, 54), 0xAA000000)) << "open: translucent black";
  EXPECT_TRUE(near(drawn.pixel(149, 50), 0xFF81C784, 20)) << "with a green slash through the middle";
  // The upper left corner keeps the plain fill; a slash running the other way would cross it.
  EXPECT_TRUE(near(drawn.pixel(146, 46), 0xAA000000)) << "running from lower left to upper right";
  EXPECT_TRUE(near(drawn.pixel(250, 45), 0xFFE57373)) << "locked: red";
  // The bar spans 4.8 px either side of x 250, to 254.8, so 253 is inside it and 256 is back on
  // red.
  const QRgb bar = drawn.pixel(253, 50);
  EXPECT_LT(qRed(bar), 60) << "with a black bar 9.6 px wide";
  EXPECT_TRUE(near(drawn.pixel(256, 50), 0xFFE57373));
  // The outline's pixel on the left edge (x 342) is purple for the secret door, dark for the others.
  const QRgb secretEdge = drawn.pixel(342, 50);
  EXPECT_GT(qRed(secretEdge), 120);
  EXPECT_GT(qBlue(secretEdge), 120);
  EXPECT_LT(qRed(drawn.pixel(42, 50)), 120);
  EXPECT_TRUE(near(drawn.pixel(354, 54), 0xAA000000, 30)) << "the secret door keeps its state's fill";

  doors.clear();
  EXPECT_TRUE(blank(canvas.paint(layer)));
  // A door is put back so that the empty viewport, not an empty list, explains the blank picture.
  doors = {doorAtX("closed", 50, DoorState::closed)};
  canvas.camera.setViewportSize({0, 0});
  EXPECT_TRUE(blank(canvas.paint(layer))) << "a zero-sized viewport paints nothing";
}

TEST(DoorLayerTest, MarkersJustOutsideTheViewAreStillDrawnWithinTheMargin) {
  LayerCanvas canvas;
  std::vector<Wall> doors{doorAtX("near", 200, DoorState::closed)};
  DoorLayer layer(canvas.camera, [&doors] { return doors; });
  // A marker whose midpoint lies 6 px above the view shows its lower edge.
  doors = {Wall("near", {165, -6}, {235, -6}, {.door = DoorType::door})};
  // The marker reaches 8 px from its midpoint, as its outline at x 342 for a door at 350 shows, so
  // here it spans y -14 to 2 and covers row 1. Choosing markers by midpoint alone would drop it.
  EXPECT_GT(qAlpha(canvas.paint(layer).pixel(200, 1)), 0);
}

// Frames of every wall kind and door state, for review (with BRINDLE_SNAPSHOT_DIR set).
TEST(WallLayerTest, FramesOfEveryKindAndDoorState) {
  // Without a folder, or when it can't be made, the test is skipped rather than failed. When it
  // runs, it checks only that the picture was saved; the look is left to the eye.
  const QString folder = testing_support::snapshotFolder();
  if (folder.isEmpty() || !QDir().mkpath(folder)) GTEST_SKIP() << "snapshots are off";
  // At zoom 1.2 the picture holds 400 × 267 world units, enough for the walls at x 90 to 250
  // beside the doors at x 290 to 350.
  LayerCanvas canvas({480, 320}, {220, 135}, 1.2);
  std::vector<Wall> walls;
  const tabletop::WallTraits kinds[] = {
      {},
      {.door = DoorType::door},
      {.door = DoorType::secret},
      {.sight = WallSight::none},
      {.sight = WallSight::limited, .move = WallMove::none},
      {.move = WallMove::none},
      {.direction = WallDirection::left},
      {.direction = WallDirection::right, .door = DoorType::secret},
  };
  double y = 20;
  for (const tabletop::WallTraits& traits : kinds) {
    walls.emplace_back("w" + std::to_string(walls.size()), WorldPoint(90, y), WorldPoint(250, y + 8), traits);
    y += 30;
  }
  std::vector<Wall> doors{doorAtX("closed", 310, DoorState::closed), doorAtX("open", 310, DoorState::open),
                          doorAtX("locked", 310, DoorState::locked),
                          doorAtX("secret", 310, DoorState::locked, DoorType::secret)};
  // doorAtX put all the doors in one place; they are spread here to y 60, 110, 160 and 210, with
  // only their ends replaced.
  for (std::size_t i = 0; i < doors.size(); ++i) {
    doors[i] = doors[i].copyWith({.a = WorldPoint(290, 60 + 50.0 * static_cast<double>(i)),
                                  .b = WorldPoint(350, 60 + 50.0 * static_cast<double>(i))});
  }
  WallLayer walling(canvas.camera, [] { return true; }, [] { return false; }, [] { return std::set<std::string>(); },
                    tabletop::WallList(walls));
  DoorLayer doorsLayer(canvas.camera, [&doors] { return doors; });
  QImage frame(480, 320, QImage::Format_ARGB32);
  frame.fill(QColor(0x2b, 0x2f, 0x36));
  QPainter painter(&frame);
  painter.drawImage(0, 0, canvas.paint(doorsLayer, {480, 320}));
  painter.drawImage(0, 0, canvas.paint(walling, {480, 320}));
  painter.end();
  EXPECT_TRUE(frame.save(QDir(folder).filePath("walls_and_doors.png"), "PNG"));
}

// Walls of every look and lights of every kind over a 640 × 480 view, which spans six tiles at zoom 1,
// their strokes crossing the tiles' edges.
struct TiledLayers {
  // The callbacks capture `this` while the struct is being built, which works because the lists
  // and flags are declared before the two layers. As the callbacks keep that pointer, an object
  // must not be moved or copied.
  TiledLayers()
      : walls(
            canvas.camera, [this] { return wallsShown; }, [this] { return toolActive; }, [this] { return toolDrawn; },
            tabletop::WallList(std::vector<Wall>{
                Wall("plain", {-100, 0}, {700, 500}),
                Wall("glass", {0, 256.3}, {640, 255.7}, {.sight = WallSight::none}),
                Wall("terrain", {250, -50}, {262, 600}, {.sight = WallSight::limited, .move = WallMove::none}),
                Wall("door", {380, 120}, {520, 140}, {.direction = WallDirection::left, .door = DoorType::door}),
                Wall("secret", {100, 400}, {256, 380}, {.direction = WallDirection::right, .door = DoorType::secret}),
                Wall("ethereal", {600, 20}, {20, 470}, {.move = WallMove::none}),
            })),
        lights(canvas.camera, lightInputs()) {}

  // Lists and selection are read through `this`, so tests change the members directly. Five feet
  // make 70 world units, so the cone's 10 feet make 140.
  LightLayerInputs lightInputs() {
    return {.shown = [] { return true; },
            .lights = [this] { return placed; },
            .selectedIds = [this] { return selected; },
            .feetToWorld = [](double feet) { return feet * 70 / 5; }};
  }

  // One frame: the layers' updates, then their paint into one premultiplied picture.
  QImage frame() {
    // WallLayer's update hands the camera's state to its tiles, which is how they learn whether
    // the view has held since the last frame. Rendering without it would leave them with an old
    // view.
    walls.update(1.0 / 60);
    lights.update(1.0 / 60);
    QImage image(640, 480, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const tabletop::CameraState& state = canvas.camera.state();
    // Puts the camera's position at the middle of the picture: screen = (world - position) · zoom
    // + (320, 240). At zoom 1 centred on (320, 240), world and screen coordinates are the same.
    painter.translate(320, 240);
    painter.scale(state.zoom(), state.zoom());
    painter.translate(-state.position().x(), -state.position().y());
    walls.render(painter);
    lights.render(painter);
    return image;
  }

  LayerCanvas canvas{{640, 480}, {320, 240}};
  bool wallsShown = true;
  bool toolActive = false;
  std::set<std::string> toolDrawn;
  tabletop::LightList placed{std::vector<PlacedLight>{
      PlacedLight("torch", {250, 250}, 5, 5, {.color = 0xFFFF9329}),
      PlacedLight("cone", {500, 100}, 10, 10, {.angle = 90, .rotation = 30}),
      PlacedLight("dark", {120, 380}, 5, 0, {.darkness = true}),
      PlacedLight("off", {600, 420}, 5, 5, {.enabled = false}),
  }};
  std::set<std::string> selected{"cone"};
  WallLayer walls;
  LightLayer lights;
};

// The largest difference in any channel, and the mean over every channel of every pixel, of `b` against `a`
// moved by (shift, shift) pixels, where both have pixels.
std::pair<int, double> tileDifference(const QImage& a, const QImage& b, int shift = 0) {
  // Loop bounds come from `a` alone, so both pictures need the same size and a 32-bit format, and
  // the shift must be at least 0 and smaller than either side.
  int largest = 0;
  double sum = 0;
  for (int y = 0; y + shift < a.height(); ++y) {
    // Scan lines give the stored premultiplied bytes. Reading through pixel() would divide by
    // alpha and blow up rounding differences in faint pixels.
    const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y + shift)) + shift;
    const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x + shift < a.width(); ++x) {
      for (const int d : {std::abs(qAlpha(p[x]) - qAlpha(q[x])), std::abs(qRed(p[x]) - qRed(q[x])),
                          std::abs(qGreen(p[x]) - qGreen(q[x])), std::abs(qBlue(p[x]) - qBlue(q[x]))}) {
        largest = std::max(largest, d);
        sum += d;
      }
    }
  }
  return {largest, sum / (4.0 * (a.width() - shift) * (a.height() - shift))};
}

TEST(LayerTilesTest, OnceTheViewHoldsWallsAndLightsComeFromTilesThatDifferFromTheVectorDrawingOnlyByRounding) {
  struct View {
    double zoom;
    tabletop::WorldPoint centre;
  };
  // On quarter pixels and between them, where the tiles lie up to 1/8 px from the strokes.
  const View views[] = {{1, {320, 240}}, {1.5, {303.5, 251.5}}, {0.5, {321, 239.5}}, {1.37, {318.1, 242.3}}};
  for (const View& view : views) {
    const auto vectorAt = [&](double dx) {
      const TokenStampCache::VectorOnly vectorOnly;
      TiledLayers layers;
      layers.canvas.camera.zoomTo(view.zoom);
      // Moving the centre by dx / zoom world units moves the picture dx pixels up and left. So
      // pixel (x, y) at dx 1 matches (x + 1, y + 1) at dx 0, the pairing that a shift of 1
      // compares.
      layers.canvas.camera.centerOn({view.centre.x() + dx / view.zoom, view.centre.y() + dx / view.zoom});
      return layers.frame();
    };
    // The raster engine does not draw the same strokes alike moved by a whole pixel (where long lines are cut
    // at the edges differs) nor by an eighth: the tiles may differ by as much, and a little more.
    const QImage vector = vectorAt(0);
    const int allowed =
        std::max(tileDifference(vector, vectorAt(1), 1).first, tileDifference(vector, vectorAt(0.125)).first) + 4;
    TiledLayers layers;
    layers.canvas.camera.zoomTo(view.zoom);
    layers.canvas.camera.centerOn(view.centre);
    // The first frame at a new view is drawn by vector; the second finds the view unchanged and
    // makes the tiles.
    layers.frame();
    EXPECT_EQ(layers.walls.tiles().made() + layers.lights.tiles().made(), 0u) << "the view has not held yet";
    const QImage tiled = layers.frame();
    EXPECT_GT(layers.walls.tiles().made(), 0u);
    EXPECT_GT(layers.lights.tiles().made(), 0u);
    const auto [largest, mean] = tileDifference(vector, tiled);
    EXPECT_LE(largest, allowed) << "zoom " << view.zoom;
    EXPECT_LE(mean, 0.5) << "zoom " << view.zoom;
    // The count only grows, so finding it unchanged after another frame proves that nothing was
    // remade, which equal pictures alone would not.
    const std::size_t made = layers.walls.tiles().made() + layers.lights.tiles().made();
    EXPECT_EQ(layers.frame(), tiled) << "the next frame is the same and makes nothing";
    EXPECT_EQ(layers.walls.tiles().made() + layers.lights.tiles().made(), made);
  }
}

TEST(LayerTilesTest, AChangedWallOrLightRemakesOnlyItsOwnLayersTiles) {
  TiledLayers layers;
  // Two frames, so that both layers hold tiles before anything changes. From here each change is
  // followed by one frame, and the count rises by a full set when a layer's tiles were dropped.
  layers.frame();
  layers.frame();
  const std::size_t wallTiles = layers.walls.tiles().made();
  const std::size_t lightTiles = layers.lights.tiles().made();
  EXPECT_EQ(wallTiles, 6u);

  // The same walls in new storage change nothing.
  layers.walls.setWalls(tabletop::WallList(*layers.walls.walls()));
  // setWalls compares the lists by value before dropping tiles, so an equal copy is taken over at
  // no cost.
  layers.frame();
  EXPECT_EQ(layers.walls.tiles().made(), wallTiles);

  std::vector<Wall> moved = *layers.walls.walls();
  moved[0] = Wall("plain", {-100, 10}, {700, 510});
  layers.walls.setWalls(tabletop::WallList(std::move(moved)));
  const QImage afterWall = layers.frame();
  EXPECT_EQ(layers.walls.tiles().made(), 2 * wallTiles);
  EXPECT_EQ(layers.lights.tiles().made(), lightTiles) << "the lights' tiles stay";
  // The moved wall falls 500 over 800, so at x 100 it is at 10 + 200 · 0.625 = 135. Before the
  // move it was at 125, too far for its 4 px edge to reach this pixel.
  EXPECT_GT(qAlpha(afterWall.pixel(100, 135)), 200) << "the moved wall shows where it went";

  layers.selected = {};
  layers.frame();
  EXPECT_EQ(layers.lights.tiles().made(), 2 * lightTiles) << "the selection is on the lights' tiles";
  std::vector<PlacedLight> lights = *layers.placed;
  lights[0] = lights[0].copyWith({.position = tabletop::WorldPoint(260, 250)});
  layers.placed = tabletop::LightList(std::move(lights));
  layers.frame();
  EXPECT_EQ(layers.lights.tiles().made(), 3 * lightTiles);
  EXPECT_EQ(layers.walls.tiles().made(), 2 * wallTiles) << "the walls' tiles stay";

  // Width and skipped walls are changed one at a time, because render drops the tiles once for
  // either: changed together they would add one set of 6, not two, and would not show that each
  // counts.
  layers.toolActive = true;
  layers.frame();
  EXPECT_EQ(layers.walls.tiles().made(), 3 * wallTiles) << "the tool widens every wall";
  layers.toolDrawn = {"glass"};
  layers.frame();
  EXPECT_EQ(layers.walls.tiles().made(), 4 * wallTiles) << "the tool draws that wall itself";

  layers.wallsShown = false;
  layers.placed = tabletop::LightList();
  layers.frame();
  // tiles() tells how many are held now, while made() keeps its total, so only the former can show
  // that hiding frees them.
  EXPECT_EQ(layers.walls.tiles().tiles() + layers.lights.tiles().tiles(), 0u) << "what is not drawn holds no pixels";
}

TEST(LayerTilesTest, APanByWholePixelsMakesOnlyTheTilesNewlyInViewAndAZoomDrawsByVectorUntilItHolds) {
  TiledLayers layers;
  layers.frame();
  layers.frame();
  EXPECT_EQ(layers.walls.tiles().made(), 6u);
  // A tile's width to the right: one column of two comes into view, one goes.
  const tabletop::WorldPoint right(320 + LayerTiles::side, 240);
  layers.canvas.camera.centerOn(right);
  // One frame is enough: unlike a zoom, a pan by whole pixels keeps the tiles in use. Of three
  // columns by two rows, one column is new, so 6 + 2 = 8 are made while 6 stay held.
  const QImage panned = layers.frame();
  EXPECT_EQ(layers.walls.tiles().made(), 8u);
  EXPECT_EQ(layers.walls.tiles().tiles(), 6u) << "only the tiles meeting the view are kept";
  TiledLayers there;
  there.canvas.camera.centerOn(right);
  // This first frame is the vector drawn one; the comparison takes the next, which comes from
  // tiles.
  there.frame();
  EXPECT_EQ(tileDifference(panned, there.frame()).first, 0) << "the kept tiles are those made there";

  // Tiles made for zoom 1 don't fit the new scale, and making new ones at each step of a running
  // zoom would be wasted, so one frame must pass with the zoom unchanged first.
  layers.canvas.camera.zoomTo(1.2);
  const std::size_t made = layers.walls.tiles().made();
  layers.frame();
  EXPECT_EQ(layers.walls.tiles().made(), made) << "the zooming frame draws by vector";
  layers.frame();
  EXPECT_GT(layers.walls.tiles().made(), made) << "the held zoom makes its tiles";
}

}  // namespace
}  // namespace app
