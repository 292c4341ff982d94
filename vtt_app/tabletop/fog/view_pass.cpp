/*
 * Draws a layer into a kept off-screen image and lays it over the frame in one go, so that opacity
 * and blend mode act on the finished layer rather than on each stroke. begin opens a painter on
 * the image, and end closes it and composites. The two pointer checks instead give out the frame's
 * own image for direct writing, or null when the frame does not allow it.
 */
#include "vtt_app/tabletop/fog/view_pass.h"

#include <QPaintDevice>
#include <cmath>

#include "platform/game/large_image.h"

namespace app {

QSize ViewPass::pixelSize(const QPaintDevice& device) {
  const qreal ratio = device.devicePixelRatioF();
  // An image measures itself in pixels, a widget in logical units.
  const QSizeF measured(device.width(), device.height());
  const QSizeF logical = device.devType() == QInternal::Image ? measured / ratio : measured;
  // Rounded up so that a partly covered last pixel still gets a place: a widget 101 by 50 at ratio
  // 1.5 needs 151.5 by 75, which gives 152 by 75.
  return {static_cast<int>(std::ceil(logical.width() * ratio)), static_cast<int>(std::ceil(logical.height() * ratio))};
}

QImage* ViewPass::frameImage(QPainter& target) {
  QPaintDevice* device = target.device();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  // A shared image would be copied by the first write, away from the painter drawing into it.
  return image->format() == QImage::Format_ARGB32_Premultiplied && image->isDetached() ? image : nullptr;
}

QImage* ViewPass::directTarget(QPainter& target) {
  if (target.hasClipping() || target.compositionMode() != QPainter::CompositionMode_SourceOver ||
      target.opacity() != 1) {
    return nullptr;
  }
  return frameImage(target);
}

QPainter* ViewPass::begin(const QPainter& target, QRgb fill) {
  const QPaintDevice* device = target.device();
  if (device == nullptr) return nullptr;
  const QSize pixels = pixelSize(*device);
  if (pixels.isEmpty()) return nullptr;
  if (_image.size() != pixels) {
    _image = platform::largeImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _image.setDevicePixelRatio(device->devicePixelRatioF());
  }
  // A kept image still holds the last pass, so it is filled again even when its size is unchanged.
  _image.fill(fill);
  _painter = std::make_unique<QPainter>(&_image);
  _painter->setRenderHints(target.renderHints());
  _painter->setTransform(target.transform());
  return _painter.get();
}

void ViewPass::end(QPainter& target, double opacity, QPainter::CompositionMode mode) {
  if (!_painter) return;
  _painter.reset();
  target.save();
  // The layer was already drawn under the target's transform; keeping it here would apply it
  // twice.
  target.resetTransform();
  target.setOpacity(target.opacity() * opacity);
  target.setCompositionMode(mode);
  target.drawImage(QPointF(0, 0), _image);
  target.restore();
}

void ViewPass::dispose() {
  _painter.reset();
  _image = QImage();
}

}  // namespace app
