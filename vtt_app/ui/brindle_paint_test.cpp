#include "vtt_app/ui/brindle_paint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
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

namespace app {
namespace {

// A rounded fill, a translucent wash and a stroke drawn band by band give exactly what drawing them once
// gives: on a ground of many colours, moved, within a clip of several rectangles.
TEST(PaintInBands, DrawsWhatOneDrawDraws) {
  const QSize size(420, 300);
  const QRegion clip = QRegion(0, 0, 420, 130) + QRegion(40, 150, 200, 120) + QRegion(300, 120, 100, 170);
  for (const QRectF box : {QRectF(10.5, 7.25, 380, 250), QRectF(3, 3, 200, 20), QRectF(60.75, 40.5, 90, 230)}) {
    SCOPED_TRACE(box.height());
    const auto draw = [&](bool banded) {
      QImage image = paintTestGround(size);
      QPainter painter(&image);
      painter.setClipRegion(clip);
      painter.translate(3, 2);
      painter.setRenderHint(QPainter::Antialiasing);
      QPainterPath path;
      path.addRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
      const auto paint = [&] {
        painter.fillPath(path, QColor(0x30, 0x2A, 0x26));
        painter.fillPath(path, QColor::fromRgba(0x33FFFFFF));
        painter.setPen(QPen(QColor::fromRgba(0xCCC9AA71), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
      };
      if (banded) {
        paintInBands(painter, box, paint);
      } else {
        paint();
      }
      painter.end();
      return image;
    };
    EXPECT_EQ(draw(true), draw(false));
  }
}

}  // namespace
}  // namespace app
