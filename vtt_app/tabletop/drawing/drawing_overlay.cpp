/*
 * Render walks the scene's drawings once per frame, outlining the selected and hovered ones, then
 * adds the resizer's handles and size label unless something is being dragged. Geometry comes from
 * the scene, but the resizer's preview replaces the drawing it reshapes, and the drawing layer's
 * offset shifts one being moved. The painter works in world units, so lengths meant in screen
 * pixels are divided by the zoom.
 */
#include "vtt_app/tabletop/drawing/drawing_overlay.h"

#include <QPainter>

#include "tabletop_core/shape_size.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/drawing/drawing_layer.h"
#include "vtt_app/tabletop/drawing/drawing_resizer.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tools/tool_context.h"

namespace app {

namespace {

const QColor overlayGold = QColor::fromRgba(0xFFC9AA71);

}  // namespace

DrawingOverlay::DrawingOverlay(ToolContext& context, DrawingResizer& resizer, Dragging dragging)
    : _context(context), _resizer(resizer), _dragging(std::move(dragging)) {
  // 2 screen pixels at every zoom.
  _gold = QPen(overlayGold, 2);
  _gold.setCosmetic(true);
  _gold.setJoinStyle(Qt::MiterJoin);
  QColor white(Qt::white);
  white.setAlphaF(0.6F);
  _white = QPen(white, 2);
  _white.setCosmetic(true);
}

// Looked up on each call because the world may have no bridge; render treats null as no offsets.
DrawingLayer* DrawingOverlay::layer() const {
  SceneBridge* bridge = _context.world().bridge();
  return bridge != nullptr ? bridge->drawingLayer() : nullptr;
}

void DrawingOverlay::render(QPainter& painter) {
  // Reset ahead of the early return, so a frame that draws nothing also reports nothing.
  _drawn = {};
  const std::optional<tabletop::SceneModel>& scene = _context.scene().value();
  if (!scene || scene->drawings()->empty() || !_context.world().isLayerVisible(tabletop::SceneLayer::drawing)) return;
  const double zoom = _context.camera().state().zoom();
  const tabletop::Selection& selection = _context.selection.value();
  const std::optional<std::string>& hovered = _context.hovered.value();
  const DrawingLayer* drawings = layer();
  // The callback may be empty, and calling an empty std::function throws, hence the test before
  // the call.
  const bool dragging = (_dragging && _dragging()) || (drawings != nullptr && !drawings->offsets().empty());
  const std::optional<tabletop::Drawing> preview = _resizer.preview();

  painter.save();
  painter.setBrush(Qt::NoBrush);
  for (const tabletop::Drawing& listed : *scene->drawings()) {
    const bool selected = selection.contains(listed.id());
    // An empty hovered id equals no drawing's id, so without a hover only the selection passes.
    if (!selected && listed.id() != hovered) continue;
    const tabletop::Drawing& drawing = preview && preview->id() == listed.id() ? *preview : listed;
    tabletop::WorldOffset offset = tabletop::WorldOffset::zero;
    if (drawings != nullptr) {
      if (auto found = drawings->offsets().find(drawing.id()); found != drawings->offsets().end()) offset = found->second;
    }
    // Three screen pixels of gap: at zoom 2 that is 1.5 world units on each side, so width and
    // height grow by 3.
    const double grow = 3 / zoom;
    const tabletop::WorldRect& bounds = drawing.bounds();
    const QRectF outline(bounds.left() - grow + offset.dx(), bounds.top() - grow + offset.dy(),
                         bounds.width() + 2 * grow, bounds.height() + 2 * grow);
    painter.setPen(selected ? _gold : _white);
    painter.drawRect(outline);
    // A drawing both selected and hovered counts as selected only: gold outline, no entry under
    // hovered.
    if (!selected) {
      _drawn.hovered.push_back(drawing.id());
      continue;
    }
    _drawn.selected.push_back(drawing.id());
    if (drawing.visibility() == tabletop::DrawingVisibility::gms) {
      _hiddenTag.paint(painter, {outline.left(), outline.top()}, zoom);
      ++_drawn.hiddenTags;
    }
  }

  if (!dragging) {
    const double radius = 6 / zoom;
    painter.setBrush(Qt::white);
    painter.setPen(_gold);
    for (const tabletop::WorldPoint& handle : _resizer.handles()) {
      painter.drawEllipse(QPointF(handle.x(), handle.y()), radius, radius);
      ++_drawn.handles;
    }
    // During a reshape the label measures the preview, so it shows the new size before the scene
    // has it.
    const std::optional<tabletop::Drawing> sized = preview ? preview : _resizer.target();
    if (sized) {
      if (const std::optional<std::string> text = tabletop::ShapeSize::label(*sized, scene->grid())) {
        const tabletop::CameraState& camera = _context.camera().state();
        _sizeLabel.paintShapeLabel(painter, *sized, *text, camera.visibleWorldBounds(), zoom);
        _drawn.sizeLabel = true;
      }
    }
  }
  painter.restore();
}

void DrawingOverlay::onRemove() {
  _hiddenTag.dispose();
  _sizeLabel.dispose();
}

}  // namespace app
