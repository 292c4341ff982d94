#include "vtt_app/tabletop/maps/placeholder_map.h"

#include <QFont>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/game/large_image.h"
#include "vtt_app/tabletop/fog/view_pass.h"

namespace app {

namespace {

// An extent of 1000 gives 14.29, so 14 cells. The clamp comes before the cast, as converting a
// double outside the range of int is undefined; NaN passes through a clamp unchanged, so it is
// caught apart.
int placeholderCells(double extent) {
  const double cells = std::round(extent / PlaceholderMap::cellSide);
  // NaN falls to the lower limit.
  return std::isnan(cells) ? 1 : static_cast<int>(std::clamp(cells, 1.0, 1000.0));
}

}  // namespace

// The rectangle is sized from the two counts, so they must stay declared before it. A scene 1000
// wide becomes 14 columns and a map 980 wide.
PlaceholderMap::PlaceholderMap(const tabletop::WorldRect& sceneBounds)
    : _columns(placeholderCells(sceneBounds.width())),
      _rows(placeholderCells(sceneBounds.height())),
      _rect(tabletop::WorldRect::fromLTWH(sceneBounds.left(), sceneBounds.top(), _columns * cellSide,
                                          _rows * cellSide)) {}

// The shapes sit at fixed offsets and a small map cuts them off.
void PlaceholderMap::paintIn(QPainter& painter, const QRectF& shown) const {
  const double width = _columns * cellSide;
  const double height = _rows * cellSide;
  const QRectF drawn = shown & QRectF(0, 0, width, height);
  if (drawn.isEmpty()) return;
  // The cells and lines meeting what is shown, one more on each side for the antialiased edges.
  const int firstColumn = std::clamp(static_cast<int>(std::floor(drawn.left() / cellSide)) - 1, 0, _columns);
  // The last column is exclusive for cells but inclusive for grid lines. A right edge at 690 gives
  // ceil(9.86) + 1 = 11, so cells up to column 10 are drawn and lines up to 11.
  const int lastColumn = std::clamp(static_cast<int>(std::ceil(drawn.right() / cellSide)) + 1, 0, _columns);
  const int firstRow = std::clamp(static_cast<int>(std::floor(drawn.top() / cellSide)) - 1, 0, _rows);
  const int lastRow = std::clamp(static_cast<int>(std::ceil(drawn.bottom() / cellSide)) + 1, 0, _rows);
  // Stays set until the caller restores the painter. It also cuts the red border below, whose pen
  // is centred on the map's edge, to its inner half.
  painter.setClipRect(QRectF(0, 0, width, height), Qt::IntersectClip);
  painter.setPen(Qt::NoPen);
  for (int row = firstRow; row < lastRow; ++row) {
    for (int column = firstColumn; column < lastColumn; ++column) {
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
  for (int i = firstColumn; i <= lastColumn; ++i) {
    painter.drawLine(QPointF(i * cellSide, 0), QPointF(i * cellSide, height));
  }
  for (int j = firstRow; j <= lastRow; ++j) painter.drawLine(QPointF(0, j * cellSide), QPointF(width, j * cellSide));
  painter.setPen(QPen(Qt::red, 4));
  painter.drawRect(QRectF(0, 0, width, height));
  QFont font;
  font.setPixelSize(14);
  painter.setFont(font);
  painter.setPen(QColor(255, 255, 255, 178));
  // A label reaches five cells to the right of its cell and 24 units down.
  const int firstLabelColumn = std::max(0, (firstColumn - 5) / 5 * 5);
  // Integer division steps back to a labelled row: 13 / 5 * 5 is 10.
  const int firstLabelRow = std::max(0, firstRow / 5 * 5);
  for (int c = firstLabelColumn; c < std::min(_columns, lastColumn + 1); c += 5) {
    for (int r = firstLabelRow; r < std::min(_rows, lastRow + 1); r += 5) {
      painter.drawText(QRectF(c * cellSide + 4, r * cellSide + 4, 5 * cellSide, 20), Qt::AlignLeft | Qt::AlignTop,
                       QString::number(c) + "," + QString::number(r));
    }
  }
}

// The device type is checked before the cast to QImage, which relies on it. The default font is
// part of the view because the labels are drawn with it, so a change of it makes the kept picture
// stale.
std::optional<PlaceholderMap::View> PlaceholderMap::viewOf(const QPainter& painter) {
  QPaintDevice* device = painter.device();
  if (device == nullptr || device->devType() != QInternal::Image || painter.opacity() != 1 ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
      painter.deviceTransform().type() > QTransform::TxScale) {
    return std::nullopt;
  }
  const auto* image = static_cast<const QImage*>(device);
  if (image->format() != QImage::Format_ARGB32_Premultiplied) return std::nullopt;
  return View{painter.deviceTransform(), ViewPass::pixelSize(*device), painter.renderHints(), QFont()};
}

std::optional<QRect> PlaceholderMap::opaqueCover(const QPainter& painter) const {
  // Only a view that stands still: a moving one would pay for a picture each frame and lay it only once.
  const std::optional<View> view = viewOf(painter);
  // Two empty views compare equal, hence the test of `view` first. Assigning the result either way
  // also withdraws an earlier promise that no render used.
  _coverPromised = view && view == _lastView;
  if (!_coverPromised) return std::nullopt;
  return QRect(QPoint(0, 0), view->pixels);
}

void PlaceholderMap::render(QPainter& painter) {
  if (painter.device() == nullptr) return;
  // A promise serves one render; without a new one the next render draws directly.
  const bool promised = std::exchange(_coverPromised, false);
  const std::optional<View> view = viewOf(painter);
  _laidKept = false;
  // Keeps the picture and the recorded view in step, so a picture that is not null always belongs
  // to `_lastView`.
  if (view != _lastView) {
    _lastView = view;
    _kept = QImage();
  }
  if (!promised || !view) {
    painter.save();
    paintInView(painter);
    painter.restore();
    return;
  }
  // The frame was not cleared under the view: the kept picture holds the black it would have been.
  if (_kept.isNull()) {
    _kept = platform::largeImage(view->pixels, QImage::Format_ARGB32_Premultiplied);
    _kept.fill(Qt::black);
    QPainter kept(&_kept);
    kept.setRenderHints(view->hints);
    kept.setTransform(view->device);
    paintInView(kept);
  }
  painter.save();
  // Pixel for pixel, whatever the world transform and the device's pixel ratio.
  painter.setWorldTransform(painter.deviceTransform().inverted() * painter.worldTransform());
  // Read after the transform is undone, so the clip comes out in device pixels, the same
  // coordinates as the kept picture.
  const QRegion clip = painter.hasClipping() ? painter.clipRegion() : QRegion(_kept.rect());
  QImage* frame = ViewPass::frameImage(painter);
  // The row copy bypasses the painter and its clip, so it honours the clip only as a single
  // rectangle; a clip of several goes through the painter. An empty clip copies no rows.
  if (frame != nullptr && clip.rectCount() <= 1) {
    // Copied row by row: the raster engine lays a picture with alpha in source mode span by span.
    const QRect rows = clip.boundingRect() & _kept.rect() & frame->rect();
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
      std::copy_n(reinterpret_cast<const QRgb*>(_kept.constScanLine(y)) + rows.left(), rows.width(),
                  reinterpret_cast<QRgb*>(frame->scanLine(y)) + rows.left());
    }
  } else {
    // Source mode replaces the pixels below instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), _kept);
  }
  painter.restore();
  _laidKept = true;
}

// The translation comes first so that the inverse transform and the clip's bounds are both in the
// map's own coordinates. At a zoom of 2, a view 1400 pixels wide shows 700 units, or ten columns.
void PlaceholderMap::paintInView(QPainter& painter) const {
  painter.translate(_rect.left(), _rect.top());
  QRectF shown = painter.deviceTransform().inverted().mapRect(
      QRectF(QPointF(0, 0), QSizeF(ViewPass::pixelSize(*painter.device()))));
  if (painter.hasClipping()) shown &= painter.clipBoundingRect();
  paintIn(painter, shown);
}

}  // namespace app
