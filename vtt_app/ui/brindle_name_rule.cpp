/*
 * Draws a thin line, clear at both ends and full in the middle, either as a widget of fixed size
 * or with any painter.
 */
#include "vtt_app/ui/brindle_name_rule.h"

#include <QLinearGradient>
#include <QPainter>

#include "vtt_app/ui/palette.h"

namespace app {

const BrindleNameRuleStyle& BrindleNameRuleStyle::standard() {
  static const BrindleNameRuleStyle style{.gilt = palette::primary};
  return style;
}

BrindleNameRule::BrindleNameRule(QWidget* parent, const BrindleNameRuleStyle& style) : QWidget(parent), _style(style) {
  setFixedSize(_style.size);
  // Clicks go through to whatever lies under the rule.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrindleNameRule::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintGiltLine(painter, rect(), _style.gilt);
}

void paintGiltLine(QPainter& painter, const QRectF& rect, const QColor& gilt) {
  // Only the alpha changes along the line: with an opaque gilt, 80 px into 320 it is half covered.
  QColor clear = gilt;
  clear.setAlpha(0);
  QLinearGradient gradient(rect.topLeft(), rect.topRight());
  gradient.setColorAt(0, clear);
  gradient.setColorAt(0.5, gilt);
  gradient.setColorAt(1, clear);
  painter.fillRect(rect, gradient);
}

}  // namespace app
