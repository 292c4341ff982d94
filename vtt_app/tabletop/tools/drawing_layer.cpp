/*
 * Strokes the scene's drawings as plain polylines, in list order, so a later drawing covers an
 * earlier one. The setters replace state the layer holds and ask for a repaint.
 */
#include "vtt_app/tabletop/tools/drawing_layer.h"

#include <QPainterPath>
#include <QPen>

namespace app {

DrawingLayer::DrawingLayer(tabletop::DrawingList drawings, tabletop::GridConfiguration grid)
    : _drawings(std::move(drawings)), _grid(std::move(grid)) {}

void DrawingLayer::setDrawings(tabletop::DrawingList drawings) {
  _drawings = std::move(drawings);
  requestRender();
}

void DrawingLayer::setGrid(tabletop::GridConfiguration grid) {
  _grid = std::move(grid);
  requestRender();
}

void DrawingLayer::setOffsets(std::map<std::string, tabletop::WorldOffset, std::less<>> offsets) {
  // Setting an equal map again asks for no repaint.
  if (offsets == _offsets) return;
  _offsets = std::move(offsets);
  requestRender();
}

void DrawingLayer::render(QPainter& painter) {
  // Each drawing as the line through its points, in its colour; the kinds' own shapes come with the tools.
  for (const tabletop::Drawing& drawing : *_drawings) {
    const auto& points = drawing.points();
    // A line needs two points; the check also guards front(), which is undefined on an empty list.
    if (points.size() < 2) continue;
    QPainterPath path(QPointF(points.front().x(), points.front().y()));
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x(), points[i].y());
    painter.strokePath(path, QPen(QColor::fromRgba(drawing.color()), drawing.width()));
  }
}

}  // namespace app
