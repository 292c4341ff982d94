/*
 * Paints one glyph in one colour over the whole of a square widget, whose side is fixed when it is
 * made.
 */
#include "vtt_app/ui/brindle_icon_mark.h"

#include <QPainter>

#include "vtt_app/ui/brindle_icons.h"

namespace app {

BrindleIconMark::BrindleIconMark(char32_t codePoint, QColor color, int size, QWidget* parent)
    : QWidget(parent), _codePoint(codePoint), _color(color) {
  setFixedSize(size, size);
}

void BrindleIconMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintIcon(painter, _codePoint, QRectF(rect()), _color);
}

}  // namespace app
