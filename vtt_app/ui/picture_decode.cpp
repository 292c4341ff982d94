/*
 * Decodes picture bytes, scaled during the read, and paints the result over a whole box with the
 * overflow cut off.
 */
#include "vtt_app/ui/picture_decode.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace app {

QImage decodePicture(const QByteArray& bytes, int width) {
  if (bytes.isEmpty()) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(pictureDecodeLimitMegabytes);
  const QSize natural = reader.size();
  if (width > 0 && natural.isValid() && natural.width() > 0 && natural.height() > 0) {
    // A 1000x500 picture at width 48 gets height 24; a 3000x20 strip would round 0.32 down to 0,
    // so it is held at 1.
    const double height = static_cast<double>(natural.height()) * width / natural.width();
    reader.setScaledSize(QSize(width, std::max(1, static_cast<int>(std::lround(height)))));
  }
  return reader.read();
}

void paintPictureCovering(QPainter& painter, const QImage& picture, const QRectF& box) {
  if (picture.isNull() || box.isEmpty()) return;
  const QSizeF natural = QSizeF(picture.size()) / picture.devicePixelRatio();
  // The larger ratio leaves no gap: 200x100 in a 40x40 box scales by 0.4 to 80x40, losing 20 at
  // each side.
  const double scale = std::max(box.width() / natural.width(), box.height() / natural.height());
  const QSizeF drawn = natural * scale;
  painter.save();
  painter.setClipRect(box, Qt::IntersectClip);
  painter.drawImage(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), picture);
  painter.restore();
}

}  // namespace app
