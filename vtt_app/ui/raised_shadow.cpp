#include "vtt_app/ui/raised_shadow.h"

#include <QPainter>
#include <algorithm>

namespace app {

QMargins RaisedShadow::margins() const { return QMargins(blur, std::max(0, blur - offset), blur, blur + offset); }

void RaisedShadow::paint(QPainter& painter, const QRectF& box, double radius) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (int ring = blur; ring >= 1; --ring) {
    const double share = 1.0 - static_cast<double>(ring) / (blur + 1);
    QColor shade = color;
    shade.setAlphaF(static_cast<float>(color.alphaF() * share * share * 3 / blur));
    painter.setBrush(shade);
    painter.drawRoundedRect(box.translated(0, offset).adjusted(-ring, -ring, ring, ring), radius + ring, radius + ring);
  }
  painter.restore();
}

}  // namespace app
