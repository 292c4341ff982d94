/*
 * Draws the rule by passing the widget's own rectangle to a free function that works with other
 * painters too.
 */
#include "vtt_app/ui/name_rule.h"

#include <QLinearGradient>
#include <QPainter>

#include "vtt_app/ui/palette.h"

namespace app {

NameRule::NameRule(QWidget* parent) : QWidget(parent) {
  setFixedSize(320, 1);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NameRule::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintGiltLine(painter, rect());
}

void paintGiltLine(QPainter& painter, const QRectF& rect) {
  // The ends use the same gold at alpha 0, so the line changes in opacity and not in hue.
  QColor clear = palette::primary;
  clear.setAlpha(0);
  QLinearGradient gradient(rect.topLeft(), rect.topRight());
  gradient.setColorAt(0, clear);
  gradient.setColorAt(0.5, palette::primary);
  gradient.setColorAt(1, clear);
  painter.fillRect(rect, gradient);
}

}  // namespace app
