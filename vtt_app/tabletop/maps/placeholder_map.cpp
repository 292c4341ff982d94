#include "vtt_app/tabletop/maps/placeholder_map.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace app {

namespace {

int placeholderCells(double extent) {
  const double cells = std::round(extent / PlaceholderMap::cellSide);
  // NaN falls to the lower limit.
  return std::isnan(cells) ? 1 : static_cast<int>(std::clamp(cells, 1.0, 1000.0));
}

}  // namespace

PlaceholderMap::PlaceholderMap(const tabletop::WorldRect& sceneBounds)
    : _columns(placeholderCells(sceneBounds.width())),
      _rows(placeholderCells(sceneBounds.height())),
      _rect(tabletop::WorldRect::fromLTWH(sceneBounds.left(), sceneBounds.top(), _columns * cellSide,
                                          _rows * cellSide)) {}

void PlaceholderMap::onLoad() { record(); }

void PlaceholderMap::onRemove() { _picture.reset(); }

// In the map's own coordinates, origin at its top-left; the shapes sit at fixed offsets and a small map
// cuts them off.
void PlaceholderMap::record() {
  QPicture picture;
  QPainter painter(&picture);
  const double width = _columns * cellSide;
  const double height = _rows * cellSide;
  painter.setClipRect(QRectF(0, 0, width, height));
  painter.setPen(Qt::NoPen);
  for (int row = 0; row < _rows; ++row) {
    for (int column = 0; column < _columns; ++column) {
      painter.fillRect(QRectF(column * cellSide, row * cellSide, cellSide, cellSide),
                       QColor::fromRgba((column + row) % 2 == 0 ? 0xFF6B8E4E : 0xFF5E7F43));
    }
  }
  painter.fillRect(QRectF(0, 980, width, 140), QColor::fromRgba(0xFFB59B6D));
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(QColor::fromRgba(0xFF3F7CAC));
  painter.drawEllipse(QRectF(QPointF(350, 210), QPointF(910, 630)));
  painter.fillRect(QRectF(QPointF(1400, 1330), QPointF(2100, 1820)), QColor::fromRgba(0xFF7A6A5A));
  painter.setBrush(QColor::fromRgba(0xFF8C8C8C));
  painter.drawEllipse(QPointF(well.x(), well.y()), 63, 63);
  painter.setBrush(QColor::fromRgba(0xFF1F3B57));
  painter.drawEllipse(QPointF(well.x(), well.y()), 38.5, 38.5);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgba(0x55000000), 1));
  for (int i = 0; i <= _columns; ++i) painter.drawLine(QPointF(i * cellSide, 0), QPointF(i * cellSide, height));
  for (int j = 0; j <= _rows; ++j) painter.drawLine(QPointF(0, j * cellSide), QPointF(width, j * cellSide));
  painter.setPen(QPen(Qt::red, 4));
  painter.drawRect(QRectF(0, 0, width, height));
  QFont font;
  font.setPixelSize(14);
  painter.setFont(font);
  painter.setPen(QColor(255, 255, 255, 178));
  for (int c = 0; c < _columns; c += 5) {
    for (int r = 0; r < _rows; r += 5) {
      painter.drawText(QRectF(c * cellSide + 4, r * cellSide + 4, 5 * cellSide, 20), Qt::AlignLeft | Qt::AlignTop,
                       QString::number(c) + "," + QString::number(r));
    }
  }
  painter.end();
  _picture = std::move(picture);
}

void PlaceholderMap::render(QPainter& painter) {
  if (!_picture) record();
  painter.save();
  painter.translate(_rect.left(), _rect.top());
  painter.drawPicture(0, 0, *_picture);
  painter.restore();
}

}  // namespace app
