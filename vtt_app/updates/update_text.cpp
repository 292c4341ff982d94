/*
 * Builds a label styled by font and palette, without a parent, for the caller to place.
 */
#include "vtt_app/updates/update_text.h"

namespace app {

QLabel* updateText(const QString& text, const TextStyle& style, Qt::Alignment alignment) {
  auto* label = new QLabel;
  // Qt's default format would render HTML-like text.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setAlignment(alignment);
  label->setFont(style.font());
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, style.color);
  label->setPalette(colours);
  return label;
}

}  // namespace app
