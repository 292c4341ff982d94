#include "vtt_app/tabletop/grid/grid_layer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "base/seeded_random.h"
#include "platform/game/game_camera.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"

namespace app {
namespace {

// `layer` drawn over `image` (a 400 × 300 view) as the game's world would; the game's frame is anti-aliased.
// With `clipped`, through a clip over the whole view.
QImage gridOver(QImage image, GridLayer& layer, const TabletopCamera& camera, bool antialiased, bool clipped) {
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, antialiased);
  if (clipped) painter.setClipRect(image.rect());
  const tabletop::CameraState& state = camera.state();
  painter.translate(200, 150);
  painter.scale(state.zoom(), state.zoom());
  painter.translate(-state.position().x(), -state.position().y());
  layer.render(painter);
  painter.end();
  return image;
}

// The grid drawn through a 400 × 300 view centred on (350, 350) at `zoom`.
QImage drawnGrid(const tabletop::GridConfiguration& grid, double zoom,
                 tabletop::WorldRect area = tabletop::WorldRect::fromLTWH(0, 0, 2800, 2100)) {
  platform::GameCamera gameCamera;
  TabletopCamera camera(gameCamera);
  camera.setViewportSize({400, 300});
  camera.centerOn({350, 350});
  camera.zoomTo(zoom);
  GridLayer layer(area, camera, grid);
  QImage image(400, 300, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return gridOver(std::move(image), layer, camera, false, false);
}

// The strongest alpha of row `y` between columns `from` and `to`, away from line crossings.
int alphaAlong(const QImage& image, int y, int from, int to) {
  int strongest = 0;
  for (int x = from; x <= to; ++x) strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
  return strongest;
}

int strongestAlpha(const QImage& image) {
  int strongest = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
  }
  return strongest;
}

TEST(GridLayer, LinesFadeWithTheCellSizeOnScreen) {
  for (const auto& [pixels, fade] :
       {std::pair{6.0, 0.0}, {7.0, 1.0 / 6}, {9.0, 0.5}, {12.0, 1.0}, {40.0, 1.0}, {0.0, 0.0}}) {
    EXPECT_DOUBLE_EQ(GridLayer::fadeFor(pixels), fade) << pixels;
  }
  const tabletop::GridConfiguration grid;
  // Cell 70 at zoom 0.1 is 7 pixels: lines at 0.7 / 6; cell 60 is 6 pixels: none.
  // At zoom 0.1 world x 350 is screen column 200; row 140 lies between horizontal lines.
  EXPECT_NEAR(alphaAlong(drawnGrid(grid, 0.1), 140, 198, 202), 255 * 0.7 / 6, 2);
  EXPECT_EQ(strongestAlpha(drawnGrid(tabletop::GridConfiguration({.cellSize = 60}), 0.1)), 0);
  const QImage full = drawnGrid(grid, 1);
  EXPECT_NEAR(alphaAlong(full, 100, 128, 132), 255 * 0.7, 2);
  // One screen pixel wide: the line at world x 280 is screen column 130, its neighbours empty.
  EXPECT_GT(qAlpha(full.pixel(130, 100)), 100);
  EXPECT_EQ(qAlpha(full.pixel(132, 100)), 0);
}

TEST(GridLayer, DrawsNothingWhenHiddenGridlessOrOutOfView) {
  EXPECT_EQ(strongestAlpha(drawnGrid(tabletop::GridConfiguration({.visible = false}), 1)), 0);
  EXPECT_EQ(strongestAlpha(drawnGrid(tabletop::GridConfiguration({.type = tabletop::GridType::none}), 1)), 0);
  EXPECT_EQ(
      strongestAlpha(drawnGrid(tabletop::GridConfiguration(), 1, tabletop::WorldRect::fromLTWH(5000, 5000, 700, 700))),
      0);
  // Lines stop at the map's rectangle.
  const QImage clipped = drawnGrid(tabletop::GridConfiguration(), 1, tabletop::WorldRect::fromLTWH(0, 0, 350, 350));
  EXPECT_EQ(qAlpha(clipped.pixel(130, 250)), 0);
}

// The lines laid by hand match the painter's own lines to the bit: a frame drawn without a clip (laid by
// hand) against one whose clip covers it all (drawn by the painter), over a noisy map, for views with the
// map's edges in and out of sight, lines at full strength and fading, cells large and small, lines on whole
// and on half pixels, and views too short or too narrow to have rows or columns between the lines' ends.
TEST(GridLayer, LinesLaidByHandMatchThePaintersOwnToTheBit) {
  struct View {
    double zoom;
    QPointF centre;
    tabletop::WorldRect area;
    QPointF origin = {0, 0};
  };
  const tabletop::WorldRect wide = tabletop::WorldRect::fromLTWH(0, 0, 2800, 2100);
  const View views[] = {
      {1, {350, 350}, wide},
      // Cells of 35 pixels, the lines on pixel edges and, panned by a world pixel, on pixel centres; cells
      // of 140 pixels off the pixel grid.
      {0.5, {350, 350}, wide},
      {0.5, {351, 349}, wide},
      {2, {350.3, 349.1}, wide},
      {0.13, {1400, 1050}, wide},
      {0.1, {1400, 1050}, wide},
      {0.31, {1203.3, 977.7}, wide},
      {0.22, {17.4, 2090.1}, wide},
      {0.342, {2751.37, 1003.61}, wide},  // the map's right edge in sight, cells of 23.9 pixels
      {0.1713, {1400.37, 1050.61}, wide, {13.3, 41.7}},
      // Only the horizontal lines' positions differ from the one before.
      {0.1713, {1400.37, 1050.61}, wide, {13.3, 7.2}},
      {0.27, {700, 700}, tabletop::WorldRect::fromLTWH(210, 140.5, 700, 355)},
      {0.2, {300, 300}, tabletop::WorldRect::fromLTWH(105.5, 35.25, 1400, 900)},
      // Short: rows 30 pixels tall; narrow: columns 13.5 and 24 pixels wide; both.
      {0.33, {333.3, 211.1}, tabletop::WorldRect::fromLTWH(300, 200, 400, 90)},
      {0.3, {400, 300}, tabletop::WorldRect::fromLTWH(380.3, 100, 45, 700)},
      {0.3, {400, 300}, tabletop::WorldRect::fromLTWH(380.3, 100, 80, 700)},
      {0.12, {500, 500}, tabletop::WorldRect::fromLTWH(430.1, 470.2, 150, 60)},
  };
  QImage noise(400, 300, QImage::Format_ARGB32_Premultiplied);
  base::SeededRandom random(7);
  for (int y = 0; y < noise.height(); ++y) {
    for (int x = 0; x < noise.width(); ++x) {
      const int alpha = x % 5 == 0 || y % 7 == 0 ? random.nextInt(256) : 255;
      noise.setPixel(x, y, qRgba(random.nextInt(alpha + 1), random.nextInt(alpha + 1), random.nextInt(alpha + 1), alpha));
    }
  }
  const auto gridAt = [](QPointF origin) {
    return tabletop::GridConfiguration({.origin = tabletop::WorldPoint(origin.x(), origin.y())});
  };
  for (const View& view : views) {
    platform::GameCamera gameCamera;
    TabletopCamera camera(gameCamera);
    camera.setViewportSize({400, 300});
    camera.centerOn({view.centre.x(), view.centre.y()});
    camera.zoomTo(view.zoom);
    GridLayer layer(view.area, camera, gridAt(view.origin));
    const QImage byHand = gridOver(noise, layer, camera, true, false);
    EXPECT_NE(byHand, noise) << view.zoom;
    EXPECT_EQ(byHand, gridOver(noise, layer, camera, true, true)) << view.zoom << " at " << view.centre.x() << ", " << view.centre.y();
    // Laid by hand within a part of the frame: that part as laid whole, the rest untouched.
    for (const QRect within : {QRect(37, 21, 151, 203), QRect(0, 150, 400, 1), QRect(399, 0, 1, 300), QRect()}) {
      layer.layWithin = within;
      const QImage part = gridOver(noise, layer, camera, true, false);
      layer.layWithin.reset();
      for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
          const QRgb expected = within.contains(x, y) ? byHand.pixel(x, y) : noise.pixel(x, y);
          if (part.pixel(x, y) != expected) {
            ADD_FAILURE() << view.zoom << " within " << within.x() << "," << within.y() << " at " << x << ", " << y;
            y = noise.height();
            break;
          }
        }
      }
    }
  }
  // One layer kept through every view and back, each view drawn twice: what it kept of a view is laid
  // again only while that view stands.
  platform::GameCamera gameCamera;
  TabletopCamera camera(gameCamera);
  camera.setViewportSize({400, 300});
  GridLayer kept(wide, camera, tabletop::GridConfiguration());
  for (int pass = 0; pass < 2; ++pass) {
    for (const View& view : views) {
      camera.centerOn({view.centre.x(), view.centre.y()});
      camera.zoomTo(view.zoom);
      kept.setRect(view.area);
      kept.setGrid(gridAt(view.origin));
      const QImage painters = gridOver(noise, kept, camera, true, true);
      EXPECT_EQ(gridOver(noise, kept, camera, true, false), painters) << view.zoom << ", pass " << pass;
      EXPECT_EQ(gridOver(noise, kept, camera, true, false), painters) << view.zoom << " again, pass " << pass;
    }
  }
}

}  // namespace
}  // namespace app
