/*
 * Paints plain text on one line, cut to the width at hand on each paint, while the tooltip and the
 * accessible name keep the whole of it.
 */
#include "vtt_app/book_pages/one_line_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace app {

OneLineLabel::OneLineLabel(QString text, TextStyle style, QWidget* parent)
    : QWidget(parent), _text(std::move(text)), _style(std::move(style)) {
  setAccessibleName(_text);
  // Ignored lets a layout make the label narrower than its text; Fixed holds it at the height of
  // one line.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setToolTip(_text);
}

QString OneLineLabel::shownText() const {
  return QFontMetricsF(_style.font()).elidedText(_text, Qt::ElideRight, width());
}

QSize OneLineLabel::sizeHint() const {
  const QFontMetricsF metrics(_style.font());
  // Rounded up, since a text 80.3 wide would be cut at 80.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_text))), static_cast<int>(std::ceil(metrics.height()))};
}

QSize OneLineLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void OneLineLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(_style.font());
  painter.setPen(_style.color);
  painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace app
