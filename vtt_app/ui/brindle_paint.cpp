#include "vtt_app/ui/brindle_paint.h"

namespace app {

void fillRounded(QPainter& painter, const QRectF& box, double radius, const QColor& color) {
  if (color.alpha() == 0) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(box, radius, radius);
}

void drawImageByRects(QPainter& painter, const QImage& image, const QRegion& region, const QRect& part) {
  if (image.devicePixelRatio() != 1) {
    painter.save();
    painter.setClipRect(part, Qt::IntersectClip);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
    return;
  }
  for (const QRect& shown : region & part) {
    painter.save();
    painter.setClipRect(shown, Qt::IntersectClip);
    painter.drawImage(shown.topLeft(), image, shown);
    painter.restore();
  }
}

}  // namespace app
