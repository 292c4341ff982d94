#include "vtt_app/tabletop/pins/pin_layer.h"

#include <gtest/gtest.h>

#include <QImage>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/layer_canvas_testing.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/pins/table_pins.h"

namespace app {
namespace {

using tabletop::MapPin;
using testing_layers::LayerCanvas;

struct PinCanvas {
  explicit PinCanvas(double zoom = 1)
      : canvas({400, 300}, {200, 150}, zoom), pins(canvas.camera, true), layer(canvas.camera, pins) {}

  QImage paint() { return canvas.paint(layer); }
  // The screen pixel of a world point, shifted by (dx, dy) screen pixels.
  QRgb at(const QImage& image, tabletop::WorldPoint point, double dx = 0, double dy = 0) const {
    const tabletop::ScreenPoint screen = canvas.camera.state().worldToScreen(point);
    return image.pixel(static_cast<int>(screen.x() + dx), static_cast<int>(screen.y() + dy));
  }

  LayerCanvas canvas;
  TablePins pins;
  PinLayer layer;
};

// Revealed and hovered, hidden with a long title, and a key too wide for the diamond without a title.
TEST(PinLayerTest, DrawsRevealedPinsWholeHiddenOnesDimmedAndTaggedAndRingsTheHoveredOne) {
  PinCanvas t;
  t.pins.pins.set({MapPin("b3", {80, 80}, "B3", "Crypt", true),
                   MapPin("b4", {80, 200}, "B4", "The long-forgotten cellar under the old mill's granary", false),
                   MapPin("b5", {300, 80}, "B12-WEST", "", true)});
  t.pins.hovered.set("b3");
  const QImage drawn = t.paint();
  testing_layers::saveOverGround(drawn, QStringLiteral("book_pins"));

  ASSERT_EQ(t.layer.drawn().size(), 3u);
  const PinLayer::DrawnPin& revealed = t.layer.drawn()[0];
  const PinLayer::DrawnPin& hidden = t.layer.drawn()[1];
  const PinLayer::DrawnPin& wide = t.layer.drawn()[2];
  EXPECT_TRUE(revealed.ringed);
  EXPECT_FALSE(revealed.hidden);
  EXPECT_EQ(revealed.title, QStringLiteral("Crypt"));
  EXPECT_TRUE(hidden.hidden);
  EXPECT_FALSE(hidden.ringed);
  EXPECT_TRUE(hidden.title.endsWith(QChar(0x2026))) << hidden.title.toStdString();
  EXPECT_LE(hidden.titleWidth, PinLayer::titleMaxWidth);
  EXPECT_NEAR(wide.keyWidth, PinLayer::keyMaxWidth, 1e-9) << "a wide key is scaled down to 20 px";
  EXPECT_TRUE(wide.title.isEmpty()) << "no pill without a title";

  // The diamond's fill (0xFF211D1A at 94 %, over its shadow) just below the key; dimmed when hidden.
  const QRgb fill = t.at(drawn, {80, 80}, 0, 9);
  EXPECT_GE(qAlpha(fill), 0xF0);
  EXPECT_TRUE(testing_layers::near(fill, 0xF4201C19, 8)) << std::hex << fill;
  const QRgb dimmed = t.at(drawn, {80, 200}, 0, 9);
  EXPECT_NEAR(qAlpha(dimmed), 0xF3 * 0x8C / 0xFF, 12) << std::hex << dimmed;

  // The hover ring (white at 60 %) on the diamond's lower-right edge, 16.5 px out; none on the hidden pin.
  EXPECT_GT(qRed(t.at(drawn, {80, 80}, 8, 8)), 140);
  EXPECT_LT(qRed(t.at(drawn, {80, 200}, 8, 8)), 60);

  // The shadow: below the diamond, fading over its blur, gone 3 sigma out.
  const int under = qAlpha(t.at(drawn, {300, 80}, 0, 16));
  const int further = qAlpha(t.at(drawn, {300, 80}, 0, 28));
  EXPECT_GT(under, further);
  EXPECT_GT(further, 0);
  EXPECT_LT(under, 0x66);
  EXPECT_EQ(qAlpha(t.at(drawn, {300, 80}, 0, 42)), 0);

  // The title pill's fill right of the diamond, the hidden tag's blue box up and left of the hidden pin.
  EXPECT_GE(qAlpha(t.at(drawn, {80, 80}, 14, 0)), 0xF0);
  const QRgb tag = t.at(drawn, {80, 200}, -12, -20);
  EXPECT_GT(qBlue(tag), qRed(tag) + 15) << std::hex << tag;
}

TEST(PinLayerTest, KeepsItsScreenSizeAtEveryZoomAndFollowsADrag) {
  PinCanvas t(2);
  t.pins.pins.set({MapPin("b3", {150, 120}, "B3", "", true)});
  QImage drawn = t.paint();
  EXPECT_GE(qAlpha(t.at(drawn, {150, 120}, 0, 10)), 0xF0) << "inside the diamond's 14 px";
  EXPECT_LT(qAlpha(t.at(drawn, {150, 120}, 0, 15)), 0x66) << "outside it, on its shadow";

  // The GM drags it; the layer draws where the pointer took it before the service hears of it.
  const auto screen = [&](tabletop::WorldPoint p) { return t.canvas.camera.state().worldToScreen(p); };
  ASSERT_TRUE(t.pins.press({150, 120}, screen({150, 120})));
  t.pins.move({200, 120}, screen({200, 120}));
  drawn = t.paint();
  EXPECT_GE(qAlpha(t.at(drawn, {200, 120}, 0, 10)), 0xF0);
  EXPECT_EQ(qAlpha(t.at(drawn, {150, 120}, 0, 10)), 0);
}

TEST(PinLayerTest, LaysEachKeyAndTitleOutOnceAndLetsThemGoWhenRemoved) {
  PinCanvas t;
  t.pins.pins.set({MapPin("b3", {80, 80}, "B3", "Crypt", false), MapPin("b4", {200, 80}, "B3", "Crypt", true),
                   MapPin("b5", {300, 80}, "B5", "Crypt", true)});
  t.paint();
  EXPECT_EQ(t.layer.layoutCount(), 3u) << "B3, B5 and Crypt";
  t.paint();
  EXPECT_EQ(t.layer.layoutCount(), 3u);
  t.layer.onRemove();
  EXPECT_EQ(t.layer.layoutCount(), 0u);
  t.pins.pins.set({});
  EXPECT_TRUE(testing_layers::blank(t.paint()));
  EXPECT_TRUE(t.layer.drawn().empty());
}

TEST(PinLayerTest, TheWorldPutsItInTheOverlayLayerAtItsPriority) {
  TabletopGame game{{.scene = std::make_shared<SceneStore>(std::nullopt)}};
  game.attach();
  const PinLayer* found = nullptr;
  for (const auto& child : game.tabletopWorld().layer(tabletop::SceneLayer::overlay).children()) {
    if (auto* layer = dynamic_cast<const PinLayer*>(child.get())) found = layer;
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->priority(), 5);

  // A change of the pins asks for a frame.
  game.frame(0, [] {});
  EXPECT_FALSE(game.needsRender());
  game.pins().pins.set({MapPin("b3", {80, 80}, "B3", "Crypt", true)});
  EXPECT_TRUE(game.needsRender());
}

}  // namespace
}  // namespace app
