#include "vtt_app/ui/brindle_paint.h"

namespace app {

void fillRounded(QPainter& painter, const QRectF& box, double radius, const QColor& color) {
  if (color.alpha() == 0) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(box, radius, radius);
}

}  // namespace app
