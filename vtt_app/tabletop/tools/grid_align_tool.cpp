/*
 * Turns a dragged box into a grid fitted to the squares printed on a map. A press puts a preview
 * into the overlay, moves shift its free corner, and both painting and release ask the same
 * fitted() for the result, so the grid on screen is the one handed over. The overlay owns the
 * preview and the tool keeps only a raw pointer, which onPointerCancel() clears together with the
 * scene id. Press, release, Esc and deactivation all go through that method.
 */
#include "vtt_app/tabletop/tools/grid_align_tool.h"

#include <algorithm>

#include "tabletop_core/grid_alignment.h"
#include "tabletop_core/square_grid.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/layers/layer_component.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace app {

namespace {

// Serves both the status hint and the refusal on release, so the two give the same instruction.
QString gridAlignHint(int count) {
  if (count == 1) return QStringLiteral("Drag a box over one square printed on the map");
  const QString n = QString::number(count);
  return QStringLiteral("Drag a box over ") + n + QStringLiteral(" × ") + n +
         QStringLiteral(" squares printed on the map");
}

}  // namespace

GridAlignPreview::GridAlignPreview(const TabletopCamera& camera, tabletop::WorldPoint start, int count,
                                   tabletop::GridConfiguration grid)
    : _camera(camera), _start(start), _end(start), _count(count), _grid(std::move(grid)) {
  _boxPaint.setColor(QColor::fromRgba(0xFFC9AA71));
  QColor line = QColor::fromRgba(0xFFEED9AE);
  line.setAlphaF(0.8F);
  _linePaint.setColor(line);
}

std::optional<tabletop::GridConfiguration> GridAlignPreview::fitted() const {
  return tabletop::GridAlignment::fit(_grid, box(), _count, _count);
}

void GridAlignPreview::render(QPainter& painter) {
  // One screen pixel in world units, 0.5 at zoom 2, so the pens keep their width on screen at any
  // zoom.
  const double unit = 1 / _camera.state().zoom();
  const tabletop::WorldRect drawn = box();
  // Reset on every frame, so a box that stops fitting reports no lines instead of the previous
  // count.
  _linesDrawn = 0;
  painter.save();
  painter.setBrush(Qt::NoBrush);
  if (const std::optional<tabletop::GridConfiguration> grid = fitted()) {
    const double cell = grid->cellSize();
    const tabletop::WorldRect area = tabletop::WorldRect::fromLTRB(drawn.left() - cell, drawn.top() - cell,
                                                                   drawn.right() + cell, drawn.bottom() + cell);
    const tabletop::GridLines lines = tabletop::SquareGrid(grid->origin(), cell).linesIn(area);
    _linePaint.setWidthF(unit);
    painter.setPen(_linePaint);
    for (double x : lines.xs) painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    for (double y : lines.ys) painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    _linesDrawn = static_cast<int>(lines.xs.size() + lines.ys.size());
  }
  // Drawn after the grid lines so that the box stays visible where they coincide.
  _boxPaint.setWidthF(2 * unit);
  painter.setPen(_boxPaint);
  painter.drawRect(QRectF(drawn.left(), drawn.top(), drawn.width(), drawn.height()));
  painter.restore();
}

GridAlignTool::GridAlignTool(ToolContext& context, std::function<void(tabletop::GridConfiguration)> onFit)
    : TabletopTool(context), _onFit(std::move(onFit)) {
  // The hint text contains the count. The callback captures `this` while `count` is shared and may
  // outlive the tool, so the subscription must not outlast it.
  _countListening = count->listen([this](int) { hintChanged(); });
}

GridAlignTool::~GridAlignTool() = default;

void GridAlignTool::onPointerDown(const ToolPointerEvent& event) {
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  if (!event.primary() || !scene) return;
  // Takes away a preview left from an unfinished gesture, which would otherwise stay in the
  // overlay with nothing pointing to it.
  onPointerCancel();
  _sceneId = scene->id();
  // Count and grid are fixed at the press, so changing `count` during a drag affects the next box
  // only. The lower bound of 1 keeps a zero or negative count out of the fit.
  _preview = context().overlay().insert(std::make_unique<GridAlignPreview>(context().camera(), event.worldPoint,
                                                                           std::max(1, count->value()), scene->grid()));
}

void GridAlignTool::onPointerMove(const ToolPointerEvent& event) {
  if (_preview != nullptr) _preview->setEnd(event.worldPoint);
}

void GridAlignTool::onPointerUp(const ToolPointerEvent& event) {
  if (_preview == nullptr) return;
  _preview->setEnd(event.worldPoint);
  // The fit and the scene id are copied out first, because onPointerCancel() removes the preview
  // and resets the id.
  const std::optional<tabletop::GridConfiguration> grid = _preview->fitted();
  const std::optional<std::string> began = _sceneId;
  onPointerCancel();
  const std::optional<tabletop::SceneModel>& scene = context().scene().value();
  // If the scene was switched or closed during the drag, the fit belongs to another map and is
  // dropped without a refusal.
  if (!scene || scene->id() != began) return;
  if (!grid) {
    context().refuse(gridAlignHint(count->value()).toStdString());
  } else if (_onFit) {
    _onFit(*grid);
  }
}

void GridAlignTool::onPointerCancel() {
  if (_preview != nullptr) {
    _preview->removeFromParent();
    _preview = nullptr;
  }
  _sceneId.reset();
}

KeyResult GridAlignTool::onKeyEvent(const platform::KeyEvent& event) {
  // Esc is taken only while a box is being dragged; otherwise it is left for other handlers.
  if (!event.down || event.key != Qt::Key_Escape || _preview == nullptr) return KeyResult::ignored;
  onPointerCancel();
  return KeyResult::handled;
}

StatusHint GridAlignTool::statusHint() const { return {gridAlignHint(count->value()), {}}; }

void GridAlignTool::deactivate() { onPointerCancel(); }

void GridAlignTool::dispose() {
  _preview = nullptr;
  _countListening.cancel();
}

}  // namespace app
