#pragma once
// The game's view of its world: the world point at the viewport's centre (the viewfinder's position), the
// zoom in screen pixels per world unit, and the viewport's size. The world draws through it; hit tests turn
// screen points into world points with it.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <functional>

namespace platform {

class GameCamera {
 public:
  QPointF position() const { return _position; }
  double zoom() const { return _zoom; }
  QSizeF viewportSize() const { return _viewportSize; }

  // Throws base::ArgumentError naming "position" unless finite.
  void setPosition(QPointF position);
  // Throws base::ArgumentError naming "zoom" unless finite and > 0.
  void setZoom(double zoom);
  // Negative sides count as 0.
  void setViewportSize(QSizeF size);

  // World to screen: the position lands on the viewport's centre, scaled by the zoom.
  QTransform transform() const;
  QPointF worldToScreen(QPointF world) const;
  QPointF screenToWorld(QPointF screen) const;
  QRectF visibleWorldRect() const;

  // Told after every change; the game uses it to paint the next frame.
  void setOnChange(std::function<void()> onChange) { _onChange = std::move(onChange); }

 private:
  void changed() const {
    if (_onChange) _onChange();
  }

  QPointF _position{0, 0};
  double _zoom = 1;
  QSizeF _viewportSize{0, 0};
  std::function<void()> _onChange;
};

}  // namespace platform
