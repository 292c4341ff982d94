#include "vtt_app/tabletop/layers/layer_component.h"

#include <QPaintDevice>
#include <cmath>

#include "platform/game/large_image.h"

namespace app {

LayerComponent::LayerComponent(tabletop::SceneLayer layer) : _layer(layer) {
  setPriority(tabletop::drawingPriority(layer));
}

void LayerComponent::setOpacity(double opacity) {
  if (opacity == _opacity) return;
  _opacity = opacity;
  requestRender();
}

void LayerComponent::renderTree(QPainter& painter) {
  if (!isVisible()) return;
  if (_opacity >= 1) {
    render(painter);
    renderChildren(painter);
    return;
  }
  if (!(_opacity > 0)) return;  // fully transparent (or NaN): nothing would show
  QPaintDevice* device = painter.device();
  const qreal ratio = device->devicePixelRatioF();
  // An image measures itself in pixels, a widget in logical units.
  const QSizeF measured(device->width(), device->height());
  const QSizeF logical = device->devType() == QInternal::Image ? measured / ratio : measured;
  const QSize pixels(static_cast<int>(std::ceil(logical.width() * ratio)),
                     static_cast<int>(std::ceil(logical.height() * ratio)));
  if (pixels.isEmpty()) return;
  if (_buffer.size() != pixels) {
    _buffer = platform::largeImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _buffer.setDevicePixelRatio(ratio);
  }
  _buffer.fill(Qt::transparent);
  {
    QPainter layer(&_buffer);
    layer.setRenderHints(painter.renderHints());
    layer.setTransform(painter.transform());
    render(layer);
    renderChildren(layer);
  }
  ++_offscreenPasses;
  painter.save();
  painter.resetTransform();
  painter.setOpacity(painter.opacity() * _opacity);
  painter.drawImage(QPointF(0, 0), _buffer);
  painter.restore();
}

}  // namespace app
