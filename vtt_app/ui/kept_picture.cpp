#include "vtt_app/ui/kept_picture.h"

#include <QPainter>
#include <QPixmapCache>
#include <QWidget>
#include <QtMath>
#include <cmath>

namespace app {

KeptPictureEffect::~KeptPictureEffect() { release(); }

void KeptPictureEffect::draw(QPainter* painter) {
  const qreal ratio = painter->device()->devicePixelRatio();
  const QTransform& toDevice = painter->deviceTransform();
  // Laid on whole pixels only: at a scale between them the picture would land a rounding away from where the
  // widget paints itself.
  if (toDevice.type() > QTransform::TxScale || std::floor(ratio) != ratio || toDevice.m11() != ratio ||
      toDevice.m22() != ratio || std::floor(toDevice.dx()) != toDevice.dx() ||
      std::floor(toDevice.dy()) != toDevice.dy()) {
    release();
    drawSource(painter);
    return;
  }
  const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
  // Qt files the widget's picture in its pixmap cache when it hands it out, and takes it out of there whenever
  // the widget or a child is marked for a repaint: while the cache still shares the picture, it is the widget's
  // look. (Should the cache make room by dropping it, it is only drawn again.)
  const bool current = !_picture.isNull() && !_picture.isDetached() && _ratio == ratio && _bounds == bounds;
  if (!current) {
    release();
    // The pictures come on top of what the cache is meant to hold, so they push nothing else out.
    _bytes = qint64{qCeil(bounds.width() * ratio)} * qCeil(bounds.height() * ratio) * 4;
    QPixmapCache::setCacheLimit(QPixmapCache::cacheLimit() + static_cast<int>((_bytes + 1023) / 1024));
    _picture = sourcePixmap(Qt::LogicalCoordinates, &_offset, QGraphicsEffect::NoPad);
    _ratio = ratio;
    _bounds = bounds;
    ++_pictures;
  }
  painter->drawPixmap(_offset, _picture);
}

void KeptPictureEffect::sourceChanged(ChangeFlags) { release(); }

void KeptPictureEffect::release() {
  _picture = QPixmap();
  if (_bytes > 0) {
    QPixmapCache::setCacheLimit(QPixmapCache::cacheLimit() - static_cast<int>((_bytes + 1023) / 1024));
    _bytes = 0;
  }
}

KeptPictureEffect* keepPicture(QWidget& widget) {
  auto* effect = new KeptPictureEffect(&widget);
  widget.setGraphicsEffect(effect);
  return effect;
}

}  // namespace app
