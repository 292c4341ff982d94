#include "vtt_app/ui/raised_shadow.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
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

QImage shadowGround(QColor fill) {
  QImage image(QSize(420, 360), QImage::Format_ARGB32_Premultiplied);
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

}  // namespace
}  // namespace app
