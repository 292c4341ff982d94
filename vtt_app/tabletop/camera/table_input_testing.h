#pragma once
// For tests of the table's input: real Qt mouse and key events sent into a widget (the camera controls
// around the game's view), as the window system would deliver them.
//
//   TableEventSender send{controls.get()};
//   send.press({100, 100}, Qt::ShiftModifier);
//   EXPECT_TRUE(send.down(Qt::Key_Escape));
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>

namespace app::testing_input {

struct TableEventSender {
  QWidget* target;

  void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, modifiers,
                      QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(target, &event);
  }
  void press(QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) const {
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, m);
  }
  // A move with the left button held.
  void drag(QPointF to, Qt::KeyboardModifiers m = Qt::NoModifier) const {
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, m);
  }
  void hover(QPointF to, Qt::KeyboardModifiers m = Qt::NoModifier) const {
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::NoButton, m);
  }
  void release(QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) const {
    mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, m);
  }
  // Whether the table took the key.
  bool key(QEvent::Type type, int k, Qt::KeyboardModifiers m = Qt::NoModifier, bool repeat = false,
           QString text = {}) const {
    QKeyEvent event(type, k, m, text, repeat);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
  }
  bool down(int k, Qt::KeyboardModifiers m = Qt::NoModifier, bool repeat = false) const {
    return key(QEvent::KeyPress, k, m, repeat);
  }
  bool up(int k, Qt::KeyboardModifiers m = Qt::NoModifier) const { return key(QEvent::KeyRelease, k, m); }
};

}  // namespace app::testing_input
