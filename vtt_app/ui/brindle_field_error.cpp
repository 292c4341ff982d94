/*
 * Shows a field's error text, with the text, the accessible name and the visibility set together
 * in `say`. Floating adds margins and a painted panel behind the same text.
 */
#include "vtt_app/ui/brindle_field_error.h"

#include <QPainter>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

BrindleFieldError::BrindleFieldError(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("field-error"));
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  applyTextStyle(*this, appTheme().text.bodySmall.withColor(palette::error));
  setMaximumHeight(fontMetrics().lineSpacing() * 3);
  hide();
}

void BrindleFieldError::say(const QString& why) {
  if (text() != why) setText(why);
  setAccessibleName(why);
  setVisible(!why.isEmpty());
}

void BrindleFieldError::setFloating(bool floating) {
  if (_floating == floating) return;
  _floating = floating;
  setContentsMargins(floating ? QMargins(8, 6, 8, 6) : QMargins());
  // The extra 12 is the top and bottom margin of 6 each, so three lines still fit.
  setMaximumHeight(fontMetrics().lineSpacing() * 3 + (floating ? 12 : 0));
  update();
}

void BrindleFieldError::paintEvent(QPaintEvent* event) {
  if (_floating) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette::outlineVariant, 1));
    painter.setBrush(palette::surfaceContainerHigh);
    // The half-pixel inset centres the 1 px outline on whole pixels, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  }
  QLabel::paintEvent(event);
}

}  // namespace app
