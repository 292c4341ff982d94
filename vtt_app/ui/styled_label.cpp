/*
 * Puts a text style's font and colour on a widget.
 */
#include "vtt_app/ui/styled_label.h"

namespace app {

void applyTextStyle(QWidget& widget, const TextStyle& style) {
  widget.setFont(style.font());
  // Changing a copy of the widget's palette keeps its other colour roles.
  QPalette colours = widget.palette();
  colours.setColor(QPalette::WindowText, style.color);
  widget.setPalette(colours);
}

QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  applyTextStyle(*label, style);
  return label;
}

}  // namespace app
