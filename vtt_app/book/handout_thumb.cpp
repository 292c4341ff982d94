/*
 * Listens for the picture's bytes and turns them into a square thumbnail at paint time. Arriving
 * bytes just drop the old image; the next paint decodes them for the screen's pixel ratio and
 * keeps the result until the bytes or the ratio change. With no decoded image the paint falls back
 * to the filled square.
 */
#include "vtt_app/book/handout_thumb.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "vtt_app/book/book_image_view.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/picture_decode.h"

namespace app {

namespace {

// The width to decode at so that the picture's shorter side covers `side` device pixels; 0 (full size) for
// a header that cannot be read.
int handoutThumbDecodeWidth(const QByteArray& bytes, double side) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return 0;
  // The shorter side must reach `side`: for 112 a 400x200 picture decodes 224 wide (224x112), a
  // 200x400 one 112 wide (112x224). The result is capped at the picture's own width, so a small
  // picture is not enlarged here.
  const double width = size.width() >= size.height() ? side * size.width() / size.height() : side;
  return std::min(size.width(), std::max(1, static_cast<int>(std::ceil(width))));
}

}  // namespace

HandoutThumb::HandoutThumb(platform::ProviderContainer* container, QString campaignId, std::optional<QString> assetId,
                           int side, QWidget* parent)
    : QWidget(parent), _side(side) {
  setObjectName(QStringLiteral("handout-thumb"));
  setFixedSize(side, side);
  if (!container || !assetId) return;
  _picture = container->listen(
      handoutImageProvider({*assetId, std::move(campaignId)}),
      [this](const platform::AsyncValue<QByteArray>& value) {
        _bytes = value.hasValue() ? *value.value() : QByteArray();
        _image = {};
        // No screen has ratio 0, so the next paint is sure to decode the new bytes.
        _decodedRatio = 0;
        update();
      },
      {.fireImmediately = true});
}

void HandoutThumb::setIconShown(bool shown) {
  _iconShown = shown;
  update();
}

void HandoutThumb::setRadius(double radius) {
  _radius = radius;
  update();
}

void HandoutThumb::decode() {
  const double ratio = devicePixelRatioF();
  if (_bytes.isEmpty() || ratio == _decodedRatio) return;
  // Noted before decoding, so bytes that fail to decode are not tried again at every paint.
  _decodedRatio = ratio;
  _image = decodePicture(_bytes, handoutThumbDecodeWidth(_bytes, _side * ratio));
  if (!_image.isNull()) _image.setDevicePixelRatio(ratio);
}

void HandoutThumb::paintEvent(QPaintEvent*) {
  decode();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, _side, _side);
  QPainterPath shape;
  shape.addRoundedRect(box, _radius, _radius);
  painter.setClipPath(shape);
  if (!_image.isNull()) {
    paintPictureCovering(painter, _image, box);
    return;
  }
  painter.fillRect(box, palette::surfaceContainerHighest);
  if (!_iconShown) return;
  // A side of 56 gives a 25 pixel icon, 15.5 from each edge.
  const double icon = std::round(_side * 0.45);
  paintIcon(painter, icons::handout, QRectF((_side - icon) / 2, (_side - icon) / 2, icon, icon), palette::secondary);
}

}  // namespace app
