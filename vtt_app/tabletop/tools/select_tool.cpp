#include "vtt_app/tabletop/tools/select_tool.h"

#include <cmath>

namespace app {

TokenStepKeys& SelectTool::steps() {
  if (!_steps) {
    _steps = std::make_unique<TokenStepKeys>(
        [this](int dx, int dy) { return stepSelection ? stepSelection(dx, dy) : StepOutcome::none; });
  }
  return *_steps;
}

void SelectTool::deactivate() {
  if (pins != nullptr) pins->stop();
  steps().release();
  endPress();
  context().hovered.set(std::nullopt);
  if (onHoverLight) onHoverLight(std::nullopt);
}

void SelectTool::onPointerDown(const ToolPointerEvent& event) {
  if (!event.primary()) return;
  if (pins != nullptr && pins->drop(event.worldPoint)) return;
  if (onPressDoor && onPressDoor(event.worldPoint)) return;
  if (onPressLight && onPressLight(event.worldPoint)) return;
  const std::vector<tabletop::SceneHit> hits = context().thingsAt(event.worldPoint);
  platform::ObservableValue<tabletop::Selection>& selection = context().selection;
  if (hits.empty()) {
    _lastClick.reset();
    if (!event.shift) selection.set(tabletop::Selection::empty);
    _emptyPress = event.screenPoint;
    return;
  }
  const std::string& id = tabletop::hitId(hits.front());
  const auto now = std::chrono::steady_clock::now();
  const std::optional<LastClick> previous = std::exchange(_lastClick, LastClick{now, id});
  const auto* drawingHit = std::get_if<tabletop::DrawingHit>(&hits.front());
  if (drawingHit != nullptr && drawingHit->drawing().kind() == tabletop::DrawingKind::text && !event.shift &&
      previous && previous->id == id && now - previous->at <= doubleClickTime) {
    _lastClick.reset();
    selection.set(tabletop::Selection::only(id));
    if (onEditNote) onEditNote(drawingHit->drawing());
    return;
  }
  if (event.shift) {
    selection.set(selection.value().toggle(id));
  } else if (selection.value().contains(id)) {
    _pendingOnly = id;
  } else {
    selection.set(tabletop::Selection::only(id));
  }
}

void SelectTool::onPointerUp(const ToolPointerEvent& event) {
  if (_pendingOnly) context().selection.set(tabletop::Selection::only(*_pendingOnly));
  if (_emptyPress) {
    const tabletop::ScreenPoint start = *_emptyPress;
    const bool click = std::hypot(event.screenPoint.x() - start.x(), event.screenPoint.y() - start.y()) <= clickSlop;
    if (click && onMissed) onMissed(event.worldPoint);
  }
  endPress();
  onHover(event);
}

void SelectTool::onPointerCancel() {
  endPress();
  context().cursor.set(std::nullopt);
}

void SelectTool::onHover(const ToolPointerEvent& event) {
  if (onHoverLight && onHoverLight(event.worldPoint)) {
    context().hovered.set(std::nullopt);
    context().cursor.set(Qt::PointingHandCursor);
    return;
  }
  const std::optional<Qt::CursorShape> pinCursor =
      pins != nullptr ? pins->hover(event.worldPoint, false) : std::nullopt;
  context().cursor.set(pinCursor);
}

void SelectTool::onExit() {
  if (onHoverLight) onHoverLight(std::nullopt);
  context().hovered.set(std::nullopt);
  context().cursor.set(std::nullopt);
}

KeyResult SelectTool::onKeyEvent(const platform::KeyEvent& event) {
  if (steps().keyEvent(event) == KeyResult::handled) return KeyResult::handled;
  if (!event.down || event.autoRepeat || event.key != Qt::Key_Escape) return KeyResult::ignored;
  if (pins != nullptr && pins->escape()) return KeyResult::handled;
  if (!context().selection.value().isEmpty()) {
    context().selection.set(tabletop::Selection::empty);
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

void SelectTool::onFocusLost() { steps().release(); }

void SelectTool::dispose() { steps().release(); }

void SelectTool::endPress() {
  _pendingOnly.reset();
  _emptyPress.reset();
}

}  // namespace app
