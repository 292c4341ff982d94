#include "vtt_app/ui/kept_picture.h"

#include <QPainter>
#include <QPixmapCache>
#include <QWidget>
#include <QtMath>
#include <cmath>

namespace app {

const QPixmap& KeptSourcePicture::picture(const QRectF& bounds, qreal ratio,
                                          const std::function<QPixmap(QPoint*)>& take) {
  if (!_picture.isNull() && !_picture.isDetached() && _ratio == ratio && _bounds == bounds) return _picture;
  release();
  // The pictures come on top of what the cache is meant to hold, so they push nothing else out.
  _bytes = qint64{qCeil(bounds.width() * ratio)} * qCeil(bounds.height() * ratio) * 4;
  QPixmapCache::setCacheLimit(QPixmapCache::cacheLimit() + static_cast<int>((_bytes + 1023) / 1024));
  _picture = take(&_offset);
  _ratio = ratio;
  _bounds = bounds;
  ++_pictures;
  return _picture;
}

void KeptSourcePicture::release() {
  _picture = QPixmap();
  if (_bytes > 0) {
    QPixmapCache::setCacheLimit(QPixmapCache::cacheLimit() - static_cast<int>((_bytes + 1023) / 1024));
    _bytes = 0;
  }
}

void KeptPictureEffect::draw(QPainter* painter) {
  const qreal ratio = painter->device()->devicePixelRatio();
  const QTransform& toDevice = painter->deviceTransform();
  // Laid on whole pixels only: at a scale between them the picture would land a rounding away from where the
  // widget paints itself.
  if (toDevice.type() > QTransform::TxScale || std::floor(ratio) != ratio || toDevice.m11() != ratio ||
      toDevice.m22() != ratio || std::floor(toDevice.dx()) != toDevice.dx() ||
      std::floor(toDevice.dy()) != toDevice.dy()) {
    _kept.release();
    drawSource(painter);
    return;
  }
  const QPixmap& picture = _kept.picture(sourceBoundingRect(Qt::LogicalCoordinates), ratio, [this](QPoint* offset) {
    return sourcePixmap(Qt::LogicalCoordinates, offset, QGraphicsEffect::NoPad);
  });
  painter->drawPixmap(_kept.offset(), picture);
}

void KeptPictureEffect::sourceChanged(ChangeFlags) { _kept.release(); }

KeptPictureEffect* keepPicture(QWidget& widget) {
  auto* effect = new KeptPictureEffect(&widget);
  widget.setGraphicsEffect(effect);
  return effect;
}

}  // namespace app
