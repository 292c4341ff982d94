#include "vtt_app/ui/brindle_paint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegion>

namespace app {
namespace {

QImage paintTestGround(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient colours(QPointF(0, 0), QPointF(size.width(), size.height()));
  colours.setColorAt(0, QColor(0x10, 0x90, 0xD0));
  colours.setColorAt(1, QColor(0xE0, 0x50, 0x20));
  painter.fillRect(image.rect(), colours);
  return image;
}

// A uniform kept image drawn by the rectangles of a region of several (as a paint region that leaves out
// opaque children is) gives the pixels a translucent fill through that region gives, and nothing outside
// the part asked for.
TEST(DrawImageByRects, AUniformImageBlendsAsATranslucentFillThroughTheSameRegion) {
  const QSize size(260, 240);
  const QColor shade = QColor::fromRgba(0x59000000);
  QImage ground(size, QImage::Format_ARGB32_Premultiplied);
  ground.fill(shade);
  const QRegion region = QRegion(0, 0, 260, 240) - QRegion(30, 40, 50, 120) - QRegion(150, 10, 40, 200);
  const QRect part(0, 0, 240, 240);

  QImage expected = paintTestGround(size);
  {
    QPainter painter(&expected);
    painter.setClipRegion(region & part);
    painter.fillRect(QRect(QPoint(0, 0), size), shade);
  }
  QImage drawn = paintTestGround(size);
  {
    QPainter painter(&drawn);
    painter.setClipRegion(region);
    drawImageByRects(painter, ground, region, part);
  }
  EXPECT_EQ(drawn, expected);
}

}  // namespace
}  // namespace app
