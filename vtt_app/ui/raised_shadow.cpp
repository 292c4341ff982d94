#include "vtt_app/ui/raised_shadow.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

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

void KeptRaisedShadow::paint(QPainter& painter, const RaisedShadow& shadow, const QRectF& box, double radius) {
  // Only a moved picture draws the same pixels as the rings would.
  if (painter.transform().type() > QTransform::TxTranslate || box.isEmpty()) {
    shadow.paint(painter, box, radius);
    return;
  }
  const QMargins around = shadow.margins();
  const QPointF origin(std::floor(box.left()) - around.left(), std::floor(box.top()) - around.top());
  const QPointF inside = box.topLeft() - origin;
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const Key key{.color = shadow.color.rgba(),
                .offset = shadow.offset,
                .blur = shadow.blur,
                .size = box.size(),
                .inside = inside,
                .radius = radius,
                .ratio = ratio};
  if (_picture.isNull() || !(key == _key)) {
    const QSizeF logical(inside.x() + box.width() + around.right() + 1, inside.y() + box.height() + around.bottom() + 1);
    QPixmap picture((logical * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter rings(&picture);
    shadow.paint(rings, QRectF(inside, box.size()), radius);
    rings.end();
    _picture = std::move(picture);
    _key = key;
  }
  painter.drawPixmap(origin, _picture);
}

}  // namespace app
