/*
 * Draws the eraser stroke from live state: each render asks the closure for the touched ids and
 * the store for the scene, so only the pointer position is pushed in. Lengths meant in screen
 * pixels are divided by the zoom to give world units.
 */
#include "vtt_app/tabletop/tools/eraser_preview.h"

#include <QPainter>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/drawing/drawing_layer.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tools/erase_tool.h"

namespace app {

EraserPreview::EraserPreview(const TabletopCamera& camera, const SceneStore& store, tabletop::WorldPoint point,
                             std::function<const std::set<std::string>&()> touched)
    : _camera(camera), _store(store), _point(point), _touched(std::move(touched)) {}

void EraserPreview::render(QPainter& painter) {
  const double zoom = _camera.state().zoom();
  painter.save();
  const auto& scene = _store.value();
  const std::set<std::string>& touched = _touched();
  if (scene && !touched.empty()) {
    QPen paint;
    // Walking the scene's own list skips ids whose drawing has been removed meanwhile.
    for (const tabletop::Drawing& drawing : *scene->drawings()) {
      if (!touched.contains(drawing.id())) continue;
      // At zoom 2 the extra width is 3 units, which is 6 px on screen.
      DrawingLayer::paintDrawing(painter, drawing, paint, {.color = highlight, .extraWidth = 6 / zoom});
    }
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, 1.5 / zoom));
  const double radius = EraseTool::radiusPx / zoom;
  painter.drawEllipse(QPointF(_point.x(), _point.y()), radius, radius);
  painter.restore();
}

}  // namespace app
