#include "vtt_app/tabletop/grid/grid_layer.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "tabletop_core/square_grid.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"

namespace app {

GridLayer::GridLayer(const tabletop::WorldRect& rect, const TabletopCamera& camera, tabletop::GridConfiguration grid)
    : _rect(rect), _camera(camera), _grid(std::move(grid)) {}

void GridLayer::setRect(const tabletop::WorldRect& rect) {
  _rect = rect;
  requestRender();
}

void GridLayer::setGrid(tabletop::GridConfiguration grid) {
  _grid = std::move(grid);
  requestRender();
}

double GridLayer::fadeFor(double screenPixels) { return std::clamp((screenPixels - 6) / 6, 0.0, 1.0); }

void GridLayer::render(QPainter& painter) {
  if (_grid.type() != tabletop::GridType::square || !_grid.visible()) return;
  const tabletop::CameraState& camera = _camera.state();
  const double fade = fadeFor(_grid.cellSize() * camera.zoom());
  if (fade <= 0) return;
  if (camera.viewportSize().width() <= 0 || camera.viewportSize().height() <= 0) return;
  const std::optional<tabletop::WorldRect> shown = _rect.intersection(camera.visibleWorldBounds());
  if (!shown || shown->width() <= 0 || shown->height() <= 0) return;
  const auto* square = dynamic_cast<const tabletop::SquareGrid*>(&_grid.geometry());
  if (!square) return;
  const tabletop::GridLines lines = square->linesIn(*shown);
  QPen pen(QColor::fromRgbF(1, 1, 1, float(lineAlpha * fade)));
  pen.setWidthF(1 / camera.zoom());
  painter.save();
  painter.setPen(pen);
  painter.setClipRect(QRectF(shown->left(), shown->top(), shown->width(), shown->height()), Qt::IntersectClip);
  for (const double x : lines.xs) painter.drawLine(QPointF(x, shown->top()), QPointF(x, shown->bottom()));
  for (const double y : lines.ys) painter.drawLine(QPointF(shown->left(), y), QPointF(shown->right(), y));
  painter.restore();
}

}  // namespace app
