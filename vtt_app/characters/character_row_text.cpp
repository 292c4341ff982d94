/*
 * Paints the two text lines of a character row and places the mark widget beside the name; both
 * functions measure the name in the same title font, so they line up only when given the same box
 * and a `markRoom` equal to the mark's width plus 6.
 */
#include "vtt_app/characters/character_row_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

void paintCharacterRowText(QPainter& painter, const QRectF& box, const QString& name, const QString& line,
                           double markRoom) {
  const TextStyle title = appTheme().text.titleSmall.withColor(palette::onSurface);
  painter.setFont(title.font());
  painter.setPen(title.color);
  const QRectF nameBox(box.left(), box.top(), std::max(0.0, box.width() - markRoom), box.height() / 2);
  // The extra half pixel keeps a name that measures as wide as its box from being cut by rounding.
  painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(title.font()).elidedText(name, Qt::ElideRight, nameBox.width() + 0.5));
  const TextStyle muted = appTheme().text.bodySmall.withColor(palette::secondary);
  painter.setFont(muted.font());
  painter.setPen(muted.color);
  const QRectF lineBox(box.left(), box.center().y(), box.width(), box.height() / 2);
  painter.drawText(lineBox, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(muted.font()).elidedText(line, Qt::ElideRight, lineBox.width() + 0.5));
}

void placeCharacterRowMark(QWidget& mark, const QRectF& box, const QString& name) {
  const QSize size = mark.sizeHint();
  // With a box 200 wide and a mark 20 wide, `room` is 174. A name 250 wide is held to that, so the
  // mark starts at left + 180 and ends at the right edge.
  const double room = std::max(0.0, box.width() - size.width() - 6);
  const double nameWidth =
      std::min(room, QFontMetricsF(appTheme().text.titleSmall.font()).horizontalAdvance(name));
  mark.setGeometry(static_cast<int>(box.left() + nameWidth + 6), static_cast<int>(box.top() + 1), size.width(),
                   size.height());
}

}  // namespace app::characters
