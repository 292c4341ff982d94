#include "vtt_app/packs/pack_wrapped_label.h"

#include <QEvent>

#include "vtt_app/ui/styled_label.h"

namespace app {

PackWrappedLabel::PackWrappedLabel(const TextStyle& style, QWidget* parent, const QString& text) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  applyTextStyle(*this, style);
  setWordWrap(true);
  setText(text);
}

int PackWrappedLabel::heightForWidth(int width) const {
  // QLabel's setText is not virtual: a new text is seen here, where the heights kept for the old one go.
  if (text() != _measured) {
    _heights.clear();
    _measured = text();
  }
  if (const auto found = _heights.find(width); found != _heights.end()) return found->second;
  const int height = QLabel::heightForWidth(width);
  // Dragging the window's edge asks at many widths: forget them now and then.
  if (_heights.size() > 64) _heights.clear();
  _heights.emplace(width, height);
  return height;
}

void PackWrappedLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) _heights.clear();
  QLabel::changeEvent(event);
}

}  // namespace app
