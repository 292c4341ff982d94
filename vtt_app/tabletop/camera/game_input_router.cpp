/*
 * Turns table input into calls on the game, leaving out the pointer id and the delta, so the game
 * receives positions, buttons and modifiers without learning which device sent them.
 */
#include "vtt_app/tabletop/camera/game_input_router.h"

namespace app {

void GameInputRouter::pointerDown(const TablePointerEvent& event) {
  _game.pointerDown(event.position, event.button, event.buttons, event.modifiers);
}

void GameInputRouter::pointerMove(const TablePointerEvent& event) {
  _game.pointerMove(event.position, event.buttons, event.modifiers);
}

void GameInputRouter::pointerUp(const TablePointerEvent& event) {
  _game.pointerUp(event.position, event.button, event.buttons, event.modifiers);
}

void GameInputRouter::pointerCancel(const TablePointerEvent&) { _game.pointerCancel(); }

void GameInputRouter::pointerHover(const TablePointerEvent& event) {
  // A hover goes in as a move with no button held.
  _game.pointerMove(event.position, Qt::NoButton, event.modifiers);
}

void GameInputRouter::pointerExit() {
  // A drag keeps its capture outside the view; only hovering ends.
  if (_game.capturedComponent() == nullptr) _game.pointerCancel();
}

// Unlike pointerExit, this cancels even while a component holds the capture, so losing the focus
// also ends a drag.
void GameInputRouter::focusLost() { _game.pointerCancel(); }

KeyResult GameInputRouter::keyEvent(const platform::KeyEvent& event) {
  return _game.key(event) ? KeyResult::handled : KeyResult::ignored;
}

}  // namespace app
