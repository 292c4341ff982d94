#include "vtt_app/tabletop/drawing/outlined_text.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <cmath>

namespace app {

OutlinedText OutlinedText::layOut(const QString& text, QFont::Weight weight, double lineHeight, double outlineWidth) {
  QFont font;
  font.setPixelSize(static_cast<int>(layoutSize));
  font.setWeight(weight);
  const QFontMetricsF metrics(font);
  const double step = lineHeight * layoutSize;
  // Each line centred in its line box.
  const double baseline = (step - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
  OutlinedText laid;
  double width = 0;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    laid._glyphs.addText(0, baseline + static_cast<double>(i) * step, font, lines[i]);
    width = std::max(width, metrics.horizontalAdvance(lines[i]));
  }
  laid._size = QSizeF(width, static_cast<double>(lines.size()) * step);
  QPainterPathStroker stroker;
  stroker.setWidth(outlineWidth * layoutSize);
  stroker.setJoinStyle(Qt::RoundJoin);
  stroker.setCapStyle(Qt::RoundCap);
  laid._outline = stroker.createStroke(laid._glyphs);
  return laid;
}

QRectF OutlinedText::boundsAt(QPointF topLeft, double fontSize) const {
  const double scale = fontSize / layoutSize;
  const QRectF outline = _outline.boundingRect();
  return {topLeft.x() + outline.left() * scale, topLeft.y() + outline.top() * scale, outline.width() * scale,
          outline.height() * scale};
}

void OutlinedText::paint(QPainter& painter, QPointF topLeft, double fontSize, QColor outline, QColor fill,
                         double opacity) const {
  if (_glyphs.isEmpty() || !(fontSize > 0) || !(opacity > 0)) return;
  const double scale = fontSize / layoutSize;
  const QTransform local = QTransform::fromScale(scale, scale) * QTransform::fromTranslate(topLeft.x(), topLeft.y());
  const QTransform toView = local * painter.combinedTransform();
  const double onScreen = std::max(std::abs(toView.m11()), std::abs(toView.m22())) * layoutSize;
  if (!(onScreen >= smallestOnScreen && onScreen <= largestOnScreen)) return;
  if (opacity >= 1) {
    painter.save();
    painter.setTransform(local, true);
    painter.fillPath(_outline, outline);
    painter.fillPath(_glyphs, fill);
    painter.restore();
    return;
  }
  // The layer covers what of the text lies in the device, in logical pixels, and is kept between paints.
  QPaintDevice* device = painter.device();
  const qreal ratio = device->devicePixelRatioF();
  const QSizeF measured(device->width(), device->height());
  const QSizeF logical = device->devType() == QInternal::Image ? measured / ratio : measured;
  const QRectF area = toView.mapRect(_outline.boundingRect()).intersected(QRectF(QPointF(0, 0), logical));
  if (area.isEmpty()) return;
  const QRect shown = area.toAlignedRect();
  const QSize pixels(static_cast<int>(std::ceil(shown.width() * ratio)),
                     static_cast<int>(std::ceil(shown.height() * ratio)));
  static QImage layer;
  if (layer.width() < pixels.width() || layer.height() < pixels.height()) {
    layer = QImage(pixels.expandedTo(layer.size()), QImage::Format_ARGB32_Premultiplied);
  }
  layer.setDevicePixelRatio(ratio);
  {
    QPainter part(&layer);
    part.setCompositionMode(QPainter::CompositionMode_Source);
    part.fillRect(QRect(QPoint(0, 0), shown.size()), Qt::transparent);
    part.setCompositionMode(QPainter::CompositionMode_SourceOver);
    part.setRenderHints(painter.renderHints());
    part.setTransform(toView * QTransform::fromTranslate(-shown.left(), -shown.top()));
    part.fillPath(_outline, outline);
    part.fillPath(_glyphs, fill);
  }
  painter.save();
  painter.resetTransform();
  painter.setOpacity(painter.opacity() * opacity);
  painter.drawImage(QRectF(shown), layer, QRectF(QPointF(0, 0), QSizeF(pixels)));
  painter.restore();
}

}  // namespace app
