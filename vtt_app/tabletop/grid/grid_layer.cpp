#include "vtt_app/tabletop/grid/grid_layer.h"

#include <QPen>
#include <cmath>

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

void GridLayer::render(QPainter& painter) {
  if (_grid.type() != tabletop::GridType::square || !_grid.visible()) return;
  const std::optional<tabletop::WorldRect> shown = _rect.intersection(_camera.state().visibleWorldBounds());
  if (!shown) return;
  const double cell = _grid.cellSize();
  // Below 4 screen pixels a cell is noise, not a grid.
  if (cell * _camera.state().zoom() < 4) return;
  QPen pen(QColor(0, 0, 0, 70));
  pen.setCosmetic(true);
  pen.setWidthF(1);
  painter.setPen(pen);
  const double ox = _grid.origin().x();
  const double oy = _grid.origin().y();
  for (double x = ox + std::ceil((shown->left() - ox) / cell) * cell; x <= shown->right(); x += cell) {
    painter.drawLine(QPointF(x, shown->top()), QPointF(x, shown->bottom()));
  }
  for (double y = oy + std::ceil((shown->top() - oy) / cell) * cell; y <= shown->bottom(); y += cell) {
    painter.drawLine(QPointF(shown->left(), y), QPointF(shown->right(), y));
  }
}

}  // namespace app
