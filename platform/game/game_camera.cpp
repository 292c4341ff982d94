/*
 * Converts points between world units and screen pixels from a position, a zoom and a viewport
 * size. The setters store a value only when it differs and then call the change callback, so
 * setting the same value again asks for no paint.
 */
#include "platform/game/game_camera.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"

namespace platform {

void GameCamera::setPosition(QPointF position) {
  if (!std::isfinite(position.x()) || !std::isfinite(position.y())) {
    throw base::ArgumentError("position", "must be finite");
  }
  if (position == _position) return;
  _position = position;
  changed();
}

void GameCamera::setZoom(double zoom) {
  if (!std::isfinite(zoom) || zoom <= 0) {
    throw base::ArgumentError("zoom", "must be finite and > 0");
  }
  if (zoom == _zoom) return;
  _zoom = zoom;
  changed();
}

void GameCamera::setViewportSize(QSizeF size) {
  // `std::max` with 0.0 first also turns a NaN side into 0.
  const QSizeF bounded(std::max(0.0, size.width()), std::max(0.0, size.height()));
  if (bounded == _viewportSize) return;
  _viewportSize = bounded;
  changed();
}

QTransform GameCamera::transform() const {
  // Each call acts on the point before those above it: move by -position, scale, then shift to the
  // centre, matching `worldToScreen`.
  QTransform t;
  t.translate(_viewportSize.width() / 2, _viewportSize.height() / 2);
  t.scale(_zoom, _zoom);
  t.translate(-_position.x(), -_position.y());
  return t;
}

QPointF GameCamera::worldToScreen(QPointF world) const {
  return {(world.x() - _position.x()) * _zoom + _viewportSize.width() / 2,
          (world.y() - _position.y()) * _zoom + _viewportSize.height() / 2};
}

QPointF GameCamera::screenToWorld(QPointF screen) const {
  return {(screen.x() - _viewportSize.width() / 2) / _zoom + _position.x(),
          (screen.y() - _viewportSize.height() / 2) / _zoom + _position.y()};
}

QRectF GameCamera::visibleWorldRect() const {
  return QRectF(screenToWorld({0, 0}), screenToWorld({_viewportSize.width(), _viewportSize.height()}));
}

}  // namespace platform
