/*
 * Gathers the ids of the drawings under a stroke and hands them over as one set on release. A
 * press starts the stroke and puts a preview in the overlay; moves and the release go through
 * dragTo, which samples the path and calls touch at each step. A non-null _preview marks a stroke
 * in progress, and cancel() is what ends it.
 */
#include "vtt_app/tabletop/tools/erase_tool.h"

#include <algorithm>
#include <cmath>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/commands/key_activator.h"
#include "vtt_app/tabletop/layers/layer_component.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tools/eraser_preview.h"

namespace app {

EraseTool::EraseTool(ToolContext& context, std::function<void(std::set<std::string>)> onErase)
    : TabletopTool(context), _onErase(std::move(onErase)) {}

EraseTool::~EraseTool() = default;

QString EraseTool::tooltip() const { return QStringLiteral("Erase drawings (") + keyLabel(shortcut()) + QLatin1Char(')'); }

StatusHint EraseTool::statusHint() const {
  return {"Click or drag over drawings to erase them", {{"Esc", "cancel"}}};
}

// Turns the screen reach into world units: at zoom 2, 8 px are 4 units.
double EraseTool::radius() const { return radiusPx / context().camera().state().zoom(); }

void EraseTool::onPointerDown(const ToolPointerEvent& event) {
  const auto& scene = context().scene().value();
  if (!event.primary() || !scene) return;
  cancel();
  _sceneId = scene->id();
  // The overlay owns the preview and _preview only points at it. The closure reads _touched live,
  // so newly touched ids need no update call.
  _preview = context().overlay().insert(std::make_unique<EraserPreview>(
      context().camera(), context().scene(), event.worldPoint,
      [this]() -> const std::set<std::string>& { return _touched; }));
  _last = event.worldPoint;
  touch(event.worldPoint);
}

void EraseTool::touch(tabletop::WorldPoint point) {
  const auto& scene = context().scene().value();
  if (!scene) return;
  for (const tabletop::Drawing& drawing : tabletop::drawingsAt(*scene->drawings(), point, radius(), filter)) {
    // Samples overlap, so the same drawing turns up repeatedly; only its first insert adds it to
    // the ordered list.
    if (_touched.insert(drawing.id()).second) _touchedOrder.push_back(drawing.id());
  }
}

void EraseTool::dragTo(tabletop::WorldPoint point) {
  if (!_last) return;
  const tabletop::WorldPoint from = *_last;
  const double dx = point.x() - from.x();
  const double dy = point.y() - from.y();
  // No gap longer than one radius goes untouched, however fast the pointer moves.
  const int steps = std::max(static_cast<int>(std::ceil(std::hypot(dx, dy) / radius())), 1);
  // Starts at 1 because the stroke's start was touched already. At zoom 1 a move of 100 units
  // gives ceil(12.5) = 13 steps of about 7.7.
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    touch(tabletop::WorldPoint(from.x() + dx * t, from.y() + dy * t));
  }
  _last = point;
  if (_preview) _preview->setPoint(point);
}

void EraseTool::onPointerMove(const ToolPointerEvent& event) {
  if (!_preview) return;
  dragTo(event.worldPoint);
}

void EraseTool::onPointerUp(const ToolPointerEvent& event) {
  if (!_preview) return;
  dragTo(event.worldPoint);
  const auto& scene = context().scene().value();
  // If the scene was switched during the stroke, it ends with neither an erase nor a refusal.
  if (scene && scene->id() == _sceneId) {
    // Drawings removed by others during the stroke are left out.
    std::set<std::string> erased;
    for (const tabletop::Drawing& drawing : *scene->drawings())
      if (_touched.contains(drawing.id())) erased.insert(drawing.id());
    if (erased.empty()) {
      context().refuse("No drawing there to erase");
    } else if (_onErase) {
      _onErase(std::move(erased));
    }
  }
  cancel();
}

KeyResult EraseTool::onKeyEvent(const platform::KeyEvent& event) {
  if (event.key == Qt::Key_Escape && event.down && _preview) {
    cancel();
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

void EraseTool::cancel() {
  if (_preview) {
    _preview->removeFromParent();
    _preview = nullptr;
  }
  _last.reset();
  _sceneId.reset();
  _touched.clear();
  _touchedOrder.clear();
}

}  // namespace app
