#include "vtt_app/ui/raised_shadow.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace app {
namespace {

int largestChannelGap(const QImage& a, const QImage& b) {
  int gap = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      gap = std::max({gap, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                      std::abs(qAlpha(p) - qAlpha(q))});
    }
  }
  return gap;
}

QImage shadowGround(QColor fill, QSize size = QSize(420, 360), qreal ratio = 1) {
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(fill);
  return image;
}

// The kept picture gives the rings' own pixels over nothing, on a whole pixel or between two, and follows a new
// size or colour rather than drawing the old one. Over a page the two part by a few steps of 255: sixty faint
// rings laid one by one there round at each step, laid on nothing first they round their alpha instead. A
// shadow kept from another colour parts by fifty.
TEST(KeptRaisedShadow, DrawsWhatTheRingsDrawAndFollowsANewBoxOrColour) {
  struct Case {
    QColor ground;
    QRectF box;
    QColor shade;
    int gap;
  };
  const RaisedShadow base{.color = QColor::fromRgba(0x99000000), .offset = 20, .blur = 60};
  KeptRaisedShadow kept;
  const QColor page(0x2A, 0x24, 0x20);
  const QColor light(0xD0, 0xC8, 0xC0);
  for (const Case& each : {Case{Qt::transparent, QRectF(80, 60, 240, 180), base.color, 1},
                           Case{Qt::transparent, QRectF(80.5, 60.25, 200, 150), base.color, 1},
                           Case{page, QRectF(80, 60, 240, 180), base.color, 10},
                           Case{light, QRectF(80.5, 60.25, 200, 150), base.color, 10},
                           Case{light, QRectF(80.5, 60.25, 200, 150), QColor::fromRgba(0x40000000), 10}}) {
    RaisedShadow shadow = base;
    shadow.color = each.shade;
    QImage rings = shadowGround(each.ground);
    QImage picture = rings;
    {
      QPainter painter(&rings);
      shadow.paint(painter, each.box, 12);
    }
    {
      QPainter painter(&picture);
      kept.paint(painter, shadow, each.box, 12);
    }
    EXPECT_LE(largestChannelGap(rings, picture), each.gap) << each.box.x() << " " << each.shade.alpha();
  }
}

// A box far larger than its corners draws the rings' pixels from a picture that stays small: its straight
// sides are stretched, the same pixels in every row and column there, at a whole pixel ratio or between
// pixels, and growing or shrinking the box keeps the picture.
TEST(KeptRaisedShadow, DrawsALargeBoxFromASmallPicture) {
  struct Case {
    QRectF box;
    qreal ratio;
    double radius;
  };
  const RaisedShadow shadow{.color = QColor::fromRgba(0x99000000), .offset = 20, .blur = 60};
  KeptRaisedShadow kept;
  for (const Case& each : {Case{QRectF(80, 60, 600, 1400), 1, 8}, Case{QRectF(80.5, 60.25, 640, 1200.5), 1, 8},
                           Case{QRectF(80, 60, 300, 900), 2, 8}, Case{QRectF(80, 60, 700, 100), 1, 12},
                           Case{QRectF(80, 60, 20, 1000), 1, 4}}) {
    QImage rings = shadowGround(Qt::transparent, QSize(860, 1560), each.ratio);
    QImage picture = rings;
    {
      QPainter painter(&rings);
      shadow.paint(painter, each.box, each.radius);
    }
    {
      QPainter painter(&picture);
      kept.paint(painter, shadow, each.box, each.radius);
    }
    EXPECT_LE(largestChannelGap(rings, picture), 1) << each.box.width() << "x" << each.box.height() << " at " << each.ratio;
    const QSize held = kept.picture().size() / each.ratio;
    EXPECT_LE(held.width(), std::min(each.box.width(), 2 * each.radius + 6) + 2 * shadow.blur + 2);
    EXPECT_LE(held.height(), std::min(each.box.height(), 2 * each.radius + 6) + 2 * shadow.blur + shadow.offset + 2);
  }
  QImage ground = shadowGround(Qt::transparent, QSize(860, 1560));
  QPainter painter(&ground);
  kept.paint(painter, shadow, QRectF(80, 60, 600, 1400), 8);
  const qint64 first = kept.picture().cacheKey();
  kept.paint(painter, shadow, QRectF(80, 60, 600, 300), 8);
  EXPECT_EQ(kept.picture().cacheKey(), first);
}

}  // namespace
}  // namespace app
