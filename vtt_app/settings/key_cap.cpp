#include "vtt_app/settings/key_cap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

const KeyCapStyle& KeyCapStyle::of(KeyCapSize size) {
  static const KeyCapStyle normal{.height = 22,
                                  .minWidth = 22,
                                  .sidePadding = 6,
                                  .fill = palette::secondaryContainer,
                                  .text = appTheme().text.labelMedium.withColor(palette::secondary)};
  static const KeyCapStyle small{.height = 18,
                                 .minWidth = 18,
                                 .sidePadding = 4,
                                 .fill = palette::secondaryContainer,
                                 .text = appTheme().text.labelSmall.withColor(palette::secondary)};
  return size == KeyCapSize::small ? small : normal;
}

KeyCap::KeyCap(QString text, KeyCapSize size, QWidget* parent)
    : QWidget(parent), _text(std::move(text)), _size(size), _width(widthOf(_text, _size)) {
  setAccessibleName(_text);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int KeyCap::widthOf(const QString& text, KeyCapSize size) {
  const KeyCapStyle& style = KeyCapStyle::of(size);
  const double textWidth = QFontMetricsF(style.text.font()).horizontalAdvance(text);
  return std::max(style.minWidth, static_cast<int>(std::ceil(textWidth)) + 2 * style.sidePadding);
}

int KeyCap::paint(QPainter& painter, QPointF topLeft, const QString& text, KeyCapSize size) {
  const KeyCapStyle& style = KeyCapStyle::of(size);
  const int width = widthOf(text, size);
  const QRectF box(topLeft, QSizeF(width, style.height));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(box, style.radius, style.radius);
  painter.fillPath(path, style.fill);
  painter.setFont(style.text.font());
  painter.setPen(style.text.color);
  painter.drawText(box, Qt::AlignCenter, text);
  painter.restore();
  return width;
}

QSize KeyCap::sizeHint() const { return {_width, KeyCapStyle::of(_size).height}; }

void KeyCap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, {0, 0}, _text, _size);
}

}  // namespace app
