/*
 * Draws one shape per call by lending the painter a static brush or pen, recoloured before the
 * draw and released after it. The statics change without a lock, so calls belong on one thread.
 */
#include "vtt_app/tabletop/tokens/token_paints.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

namespace app {

namespace {

QBrush& keptTokenBrush(QRgb color) {
  static QBrush brush(Qt::SolidPattern);
  brush.setColor(QColor::fromRgba(color));
  return brush;
}

QPen& keptTokenPen(QRgb color, double width) {
  static QPen pen = [] {
    QPen made(Qt::SolidLine);
    made.setCapStyle(Qt::FlatCap);
    return made;
  }();
  pen.setColor(QColor::fromRgba(color));
  // A width of 0 makes the pen cosmetic: one device pixel at any scale.
  pen.setWidthF(width);
  return pen;
}

}  // namespace

void paintTokenDisc(QPainter& painter, QPointF centre, double radius, QRgb color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(keptTokenBrush(color));
  painter.drawEllipse(centre, radius, radius);
  painter.setBrush(Qt::NoBrush);
}

void paintTokenRing(QPainter& painter, QPointF centre, double radius, double width, QRgb color) {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(keptTokenPen(color, width));
  // The stroke straddles the radius: 10 with width 2 covers 9 to 11.
  painter.drawEllipse(centre, radius, radius);
  painter.setPen(Qt::NoPen);
}

void paintTokenBar(QPainter& painter, const QRectF& box, double radius, QRgb color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(keptTokenBrush(color));
  // Qt caps the radius at half the side on each axis: 5 on a 40 by 6 box rounds 5 across, 3 down.
  painter.drawRoundedRect(box, radius, radius);
  painter.setBrush(Qt::NoBrush);
}

}  // namespace app
