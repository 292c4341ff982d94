#include "vtt_app/tabletop/edit/hidden_tag.h"

#include <QPainterPath>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

void HiddenTag::paint(QPainter& painter, tabletop::WorldPoint point, double zoom) {
  QFont font = appTheme().text.labelSmall.font();
  font.setPixelSize(11);
  font.setWeight(QFont::DemiBold);
  if (!_label) {
    QStaticText label(QStringLiteral("Hidden"));
    label.setTextFormat(Qt::PlainText);
    label.prepare(QTransform(), font);
    _label = label;
  }
  const QSizeF size = _label->size();
  painter.save();
  painter.translate(point.x(), point.y());
  painter.scale(1 / zoom, 1 / zoom);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(0, -(size.height() + 10), size.width() + 10, size.height() + 6), 4, 4);
  painter.fillPath(box, palette::tertiaryContainer);
  painter.setPen(QPen(palette::tertiary, 1));
  painter.drawPath(box);
  painter.setFont(font);
  painter.setPen(palette::onTertiaryContainer);
  painter.drawStaticText(QPointF(5, -(size.height() + 7)), *_label);
  painter.restore();
}

}  // namespace app
