#pragma once
// What the game routes to its components: pointer presses, drags, hovers, wheel turns and keys. Every
// pointer event carries its point twice, in widget pixels and in world units through the game's camera, so
// a component inside the world and one drawn over it in screen space read the same event.
#include <QPointF>
#include <QString>
#include <Qt>

namespace platform {

struct PointerPosition {
  QPointF screen;
  QPointF world;
};

struct PointerEvent {
  PointerPosition position;
  Qt::MouseButton button = Qt::NoButton;    // the button that changed; none for moves
  Qt::MouseButtons buttons = Qt::NoButton;  // the buttons held after the change
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct WheelEvent {
  PointerPosition position;
  QPointF angleDelta;  // eighths of a degree, 120 per notch of a mouse wheel
  QPointF pixelDelta;  // trackpads: the scroll in pixels; zero when the device reports only angles
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct KeyEvent {
  int key = 0;  // Qt::Key
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text;
  bool down = true;
  bool autoRepeat = false;
};

}  // namespace platform
