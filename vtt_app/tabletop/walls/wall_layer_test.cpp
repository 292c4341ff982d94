#include "vtt_app/tabletop/walls/wall_layer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/layers/layer_canvas_testing.h"
#include "vtt_app/tabletop/walls/door_layer.h"

namespace app {
namespace {

using tabletop::DoorState;
using tabletop::DoorType;
using tabletop::Wall;
using tabletop::WallDirection;
using tabletop::WallMove;
using tabletop::WallSight;
using tabletop::WorldPoint;
using testing_layers::blank;
using testing_layers::LayerCanvas;
using testing_layers::near;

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

Wall across(std::string id, double y, tabletop::WallTraits traits = {}) {
  return Wall(std::move(id), {100, y}, {300, y}, traits);
}

// The summed brightness of column x over rows from..to: the width in pixels of a light line crossing it.
double lineWidthAt(const QImage& image, int x, int from, int to) {
  double sum = 0;
  for (int y = from; y <= to; ++y) sum += qRed(image.pixel(x, y)) * qAlpha(image.pixel(x, y)) / (255.0 * 255.0);
  return sum;
}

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
  EXPECT_GT(qAlpha(drawn.pixel(399, 150)), 0) << "a wall touching the view's edge is painted";
  EXPECT_TRUE(near(drawn.pixel(200, 150), 0xFFF5F5F5));

  scene.shown = false;
  EXPECT_TRUE(blank(scene.paint()));

  scene.shown = true;
  scene.canvas.camera.setViewportSize({0, 0});
  EXPECT_TRUE(blank(scene.paint())) << "a zero-sized viewport paints nothing";
}

TEST(WallLayerTest, TheWallToolWidensTheLinesAndDrawsItsOwnWalls) {
  WallScene scene({across("a", 100), across("b", 200)});
  const double normal = lineWidthAt(scene.paint(), 200, 90, 110);
  EXPECT_NEAR(normal, 2, 0.3);
  scene.toolActive = true;
  scene.toolDrawn = {"b"};
  const QImage drawn = scene.paint();
  EXPECT_NEAR(lineWidthAt(drawn, 200, 90, 110), 3, 0.3);
  EXPECT_EQ(qAlpha(drawn.pixel(200, 200)), 0) << "the tool draws wall b itself";
}

TEST(WallLayerTest, DashesCountFromEndAWhateverPartIsInView) {
  // Period 14: dashes start at -1000 + 14k, so at 8, 22, 36, … with gaps 16–22, 30–36, …
  const Wall glass("glass", {-1000, 150}, {1000, 150}, {.sight = WallSight::none});
  WallScene scene({glass});
  QImage drawn = scene.paint();
  EXPECT_TRUE(near(drawn.pixel(12, 150), 0xFF64B5F6, 12));
  EXPECT_EQ(qBlue(drawn.pixel(19, 150)), 0) << "a gap, over the dark edge only";
  // Panned by 5 px the same world points keep their dashes.
  scene.canvas.camera.centerOn({205, 150});
  drawn = scene.paint();
  EXPECT_TRUE(near(drawn.pixel(7, 150), 0xFF64B5F6, 12));
  EXPECT_EQ(qBlue(drawn.pixel(14, 150)), 0);
}

TEST(WallLayerTest, AVeryLongDashedWallStillEndsItsFrame) {
  // Adding the period to a position this far along no longer moves it: the dashes are counted instead.
  WallScene scene({Wall("far", {-1e17, 150}, {1e17, 150}, {.sight = WallSight::limited, .move = WallMove::none})});
  const QImage drawn = scene.paint();
  int lit = 0;
  for (int x = 0; x < 400; ++x) lit += qGreen(drawn.pixel(x, 150)) > 100 ? 1 : 0;
  EXPECT_GT(lit, 0);
}

TEST(WallLayerTest, DoorsHaveTheirSquareAndOneSidedWallsTheirArrow) {
  WallScene scene({across("door", 100, {.direction = WallDirection::left, .door = DoorType::door}),
                   across("secret", 200, {.direction = WallDirection::right, .door = DoorType::secret})});
  const QImage drawn = scene.paint();
  // The arrows start at the midpoint, so the squares are sampled beside them.
  EXPECT_TRUE(near(drawn.pixel(203, 103), 0xFFFFB74D)) << "the door's square at the midpoint";
  EXPECT_TRUE(near(drawn.pixel(203, 197), 0xFFBA68C8)) << "the secret door's square";
  // Walking from a to b along +x, left is up the screen.
  EXPECT_TRUE(near(drawn.pixel(200, 92), 0xFFF5F5F5, 40)) << "the arrow of a left-blocking wall points up";
  EXPECT_EQ(qAlpha(drawn.pixel(200, 108)), 0);
  EXPECT_TRUE(near(drawn.pixel(200, 208), 0xFFF5F5F5, 40)) << "the arrow of a right-blocking wall points down";
  EXPECT_EQ(qAlpha(drawn.pixel(200, 192)), 0);
}

TEST(WallLayerTest, ThePaintersTakeAHighlightAndLeaveOutTheEdge) {
  LayerCanvas canvas;
  QImage image(400, 300, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    QPen pen;
    WallLayer::paintWall(painter, across("a", 100), pen, 1, 3, {.edge = false, .highlight = 0xFFEED9AE});
    pen.setColor(Qt::white);
    pen.setWidthF(2);
    WallLayer::dashedLine(painter, {0, 200}, {400, 200}, pen, 1);
  }
  EXPECT_TRUE(near(image.pixel(200, 100), 0xFFEED9AE));
  EXPECT_EQ(qAlpha(image.pixel(200, 98)), 0) << "no dark edge beyond the 3 px line";
  EXPECT_GT(qAlpha(image.pixel(4, 200)), 0) << "dashes of 8";
  EXPECT_EQ(qAlpha(image.pixel(10, 200)), 0) << "gaps of 5";
  EXPECT_GT(qAlpha(image.pixel(17, 200)), 0);
}

Wall doorAtX(std::string id, double x, DoorState state, DoorType type = DoorType::door) {
  return Wall(std::move(id), {x - 35, 50}, {x + 35, 50}, {.door = type, .doorState = state});
}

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
  DoorLayer layer(canvas.camera, [&doors] { return doors; });
  const QImage drawn = canvas.paint(layer);
  EXPECT_TRUE(near(drawn.pixel(50, 50), 0xFFFFB74D)) << "closed: a plain amber square";
  EXPECT_TRUE(near(drawn.pixel(54, 54), 0xFFFFB74D));
  EXPECT_TRUE(near(drawn.pixel(154, 54), 0xAA000000)) << "open: translucent black";
  EXPECT_TRUE(near(drawn.pixel(149, 50), 0xFF81C784, 20)) << "with a green slash through the middle";
  EXPECT_TRUE(near(drawn.pixel(146, 46), 0xAA000000)) << "running from lower left to upper right";
  EXPECT_TRUE(near(drawn.pixel(250, 45), 0xFFE57373)) << "locked: red";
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
  EXPECT_GT(qAlpha(canvas.paint(layer).pixel(200, 1)), 0);
}

// Frames of every wall kind and door state, for review (with BRINDLE_SNAPSHOT_DIR set).
TEST(WallLayerTest, FramesOfEveryKindAndDoorState) {
  const QString folder = testing_support::snapshotFolder();
  if (folder.isEmpty() || !QDir().mkpath(folder)) GTEST_SKIP() << "snapshots are off";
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

}  // namespace
}  // namespace app
