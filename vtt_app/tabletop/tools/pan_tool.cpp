#include "vtt_app/tabletop/tools/pan_tool.h"

#include "vtt_app/tabletop/camera/tabletop_camera.h"

namespace app {

StatusHint PanTool::statusHint() const {
  return {QStringLiteral("Drag to move the map · scroll to zoom"), {{QStringLiteral("Space"), QStringLiteral("pans with any tool")}}};
}

void PanTool::onPointerDown(const ToolPointerEvent& event) {
  if (!event.primary()) return;
  _dragging = true;
  context().cursor.set(Qt::ClosedHandCursor);
}

void PanTool::onPointerMove(const ToolPointerEvent& event) {
  // The map follows the pointer.
  if (_dragging) context().camera().panBy(event.screenDelta);
}

void PanTool::endDrag() {
  _dragging = false;
  context().cursor.set(Qt::OpenHandCursor);
}

}  // namespace app
