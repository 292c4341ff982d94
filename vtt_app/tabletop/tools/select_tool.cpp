#include "vtt_app/tabletop/tools/select_tool.h"

#include <QGuiApplication>
#include <cmath>

#include "vtt_app/tabletop/tokens/token_interaction_controller.h"

namespace app {

TokenStepKeys& SelectTool::steps() {
  if (!_steps) {
    _steps = std::make_unique<TokenStepKeys>(
        [this](int dx, int dy) { return stepSelection ? stepSelection(dx, dy) : StepOutcome::none; }, stepClock);
  }
  return *_steps;
}

void SelectTool::deactivate() {
  if (pins != nullptr) pins->stop();
  steps().release();
  if (interaction != nullptr) interaction->cancel();
  endPress();
  context().hovered.set(std::nullopt);
  if (onHoverLight) onHoverLight(std::nullopt);
}

void SelectTool::onPointerDown(const ToolPointerEvent& event) {
  _buttons = event.buttons;
  if (!event.primary()) return;
  if (pins != nullptr && pins->drop(event.worldPoint)) return;
  if (!event.shift && interaction != nullptr && interaction->pressHandle(event)) return;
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
  if (interaction != nullptr && selection.value().contains(id)) {
    interaction->press(event, id);
    interaction->setCellToCell(event.ctrl);
  }
}

void SelectTool::onPointerMove(const ToolPointerEvent& event) {
  const int before = std::exchange(_buttons, event.buttons);
  if (interaction == nullptr || _emptyPress) return;
  interaction->setCellToCell(event.ctrl);
  interaction->update(event);
  if ((event.buttons & 2) != 0 && (before & 2) == 0) interaction->addTurn();
  // A drag keeps the selection it moves.
  if (interaction->gesture() && interaction->gesture()->dragging) _pendingOnly.reset();
}

void SelectTool::onPointerUp(const ToolPointerEvent& event) {
  const bool dragged = interaction != nullptr && interaction->end(event);
  _buttons = 0;
  if (_pendingOnly && !dragged) context().selection.set(tabletop::Selection::only(*_pendingOnly));
  if (_emptyPress) {
    const tabletop::ScreenPoint start = *_emptyPress;
    const bool click = std::hypot(event.screenPoint.x() - start.x(), event.screenPoint.y() - start.y()) <= clickSlop;
    if (click && onMissed) onMissed(event.worldPoint);
  }
  endPress();
  onHover(event);
}

void SelectTool::onPointerCancel() {
  if (interaction != nullptr) interaction->cancel();
  _buttons = 0;
  endPress();
  context().cursor.set(std::nullopt);
}

void SelectTool::onHover(const ToolPointerEvent& event) {
  if (onHoverLight && onHoverLight(event.worldPoint)) {
    context().hovered.set(std::nullopt);
    context().cursor.set(Qt::PointingHandCursor);
    return;
  }
  // The token controller publishes the hovered id; a token under the pointer claims it from the pins.
  const std::optional<Qt::CursorShape> tokenCursor =
      interaction != nullptr ? interaction->hover(event.worldPoint) : std::nullopt;
  const std::optional<Qt::CursorShape> pinCursor =
      pins != nullptr ? pins->hover(event.worldPoint, tokenCursor.has_value()) : std::nullopt;
  context().cursor.set(pinCursor ? pinCursor : tokenCursor);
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
  if (interaction != nullptr && interaction->gesture()) {
    interaction->cancel();
    _pendingOnly.reset();
    return KeyResult::handled;
  }
  if (!context().selection.value().isEmpty()) {
    context().selection.set(tabletop::Selection::empty);
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

void SelectTool::onModifiersChanged() {
  if (interaction != nullptr) interaction->setCellToCell(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
}

void SelectTool::onFocusLost() { steps().release(); }

void SelectTool::dispose() { steps().release(); }

void SelectTool::endPress() {
  _pendingOnly.reset();
  _emptyPress.reset();
}

}  // namespace app
