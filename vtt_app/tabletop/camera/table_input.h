#pragma once
// What the camera controls hand on, unchanged, once they have kept the events that move the camera: the
// table's tool controller, which routes them to the active tool and the table commands.
#include <QPointF>
#include <Qt>
#include <cstdint>

#include "platform/game/game_events.h"

namespace app {

struct TablePointerEvent {
  // Which pointer: one per pointing device, so a pen's press is not the mouse's.
  std::int64_t pointer = 0;
  QPointF position;                       // in the table view, logical pixels
  QPointF delta;                          // since this pointer's previous event
  Qt::MouseButton button = Qt::NoButton;  // the button that changed; none for moves and hovers
  Qt::MouseButtons buttons = Qt::NoButton;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

enum class KeyResult { handled, ignored };

class TableInput {
 public:
  virtual ~TableInput() = default;

  virtual void pointerDown(const TablePointerEvent& event) = 0;
  // A pointer that is down moved, or changed which buttons it holds.
  virtual void pointerMove(const TablePointerEvent& event) = 0;
  virtual void pointerUp(const TablePointerEvent& event) = 0;
  // The pointer's gesture was taken away (the view went away mid-drag).
  virtual void pointerCancel(const TablePointerEvent& event) = 0;
  // A pointer with no button down moved over the table.
  virtual void pointerHover(const TablePointerEvent& event) = 0;
  virtual void pointerExit() = 0;
  virtual void focusLost() = 0;
  // Key-downs (`down`), repeats (`down` and `autoRepeat`) and key-ups.
  virtual KeyResult keyEvent(const platform::KeyEvent& event) = 0;
};

}  // namespace app
