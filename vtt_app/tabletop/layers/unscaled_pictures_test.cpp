#include "vtt_app/tabletop/layers/unscaled_pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "base/seeded_random.h"
#include "vtt_app/tabletop/tokens/token_stamp_cache.h"

namespace app {
namespace {

QImage randomPicture(QSize size, QImage::Format format, int maxAlpha, base::SeededRandom& random) {
  QImage image(size, format);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const int alpha = format == QImage::Format_RGB32 ? 255 : random.nextInt(maxAlpha + 1);
      image.setPixel(x, y,
                     qRgba(random.nextInt(alpha + 1), random.nextInt(alpha + 1), random.nextInt(alpha + 1), alpha));
    }
  }
  return image;
}

// Pictures gathered and drawn in bands come out as drawn one by one in order by the painter: opaque ones
// copied, translucent ones blended over each other where they overlap, ones reaching past every edge of a
// frame large enough to be split among the pool.
TEST(UnscaledPicturesTest, PicturesDrawnInBandsMatchThePaintersOwnDrawingPixelForPixel) {
  base::SeededRandom random(31);
  struct Placed {
    QPoint at;
    QImage image;
  };
  const std::vector<Placed> placed{
      {{-40, -30}, randomPicture({700, 260}, QImage::Format_RGB32, 255, random)},
      {{500, 100}, randomPicture({640, 420}, QImage::Format_ARGB32_Premultiplied, 255, random)},
      {{300, 200}, randomPicture({256, 256}, QImage::Format_ARGB32_Premultiplied, 120, random)},
      {{320, 230}, randomPicture({256, 256}, QImage::Format_ARGB32_Premultiplied, 255, random)},
      {{-10, 350}, randomPicture({400, 90}, QImage::Format_ARGB32_Premultiplied, 40, random)},
  };
  const QImage ground = randomPicture({1100, 400}, QImage::Format_ARGB32_Premultiplied, 255, random);
  const auto drawn = [&](bool gathered) {
    QImage frame = ground.copy();
    QPainter painter(&frame);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(12.5, -3.25);  // the picture's places are device pixels whatever the world transform
    UnscaledPictures pictures;
    for (const Placed& piece : placed) {
      if (!gathered) {
        TokenStampCache::drawUnscaled(painter, piece.at, piece.image);
        continue;
      }
      EXPECT_TRUE(UnscaledPictures::accepts(painter, piece.image));
      pictures.add(piece.at, piece.image);
    }
    pictures.draw(painter);
    EXPECT_TRUE(pictures.empty());
    painter.end();
    return frame;
  };
  EXPECT_EQ(drawn(true), drawn(false));

  // A clipped or translucent painter takes none: the caller draws them itself.
  QImage frame = ground.copy();
  QPainter painter(&frame);
  painter.setOpacity(0.5);
  EXPECT_FALSE(UnscaledPictures::accepts(painter, placed[1].image));
  painter.setOpacity(1);
  painter.setClipRect(0, 0, 10, 10);
  EXPECT_FALSE(UnscaledPictures::accepts(painter, placed[1].image));
}

}  // namespace
}  // namespace app
