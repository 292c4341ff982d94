#include "vtt_app/tabletop/camera/camera_controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

namespace {

tabletop::ScreenPoint controlsScreenPoint(QPointF point) { return {point.x(), point.y()}; }

bool isCameraArrowKey(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

CameraControls::CameraControls(TabletopCamera& camera, TableInput& input, QWidget* child, QWidget* parent)
    : QWidget(parent), _camera(camera), _input(input), _child(child) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  if (_child != nullptr) {
    _child->setParent(this);
    // Everything reaches the game through the table input, so the view itself stays out of the way.
    _child->setAttribute(Qt::WA_TransparentForMouseEvents);
    _child->setFocusPolicy(Qt::NoFocus);
    _child->setGeometry(rect());
  }
}

double CameraControls::wheelZoomFactor(double dy) { return std::clamp(std::exp(-dy * 0.0025), 0.8, 1.25); }

double CameraControls::wheelScrollOf(const QWheelEvent& event) {
  // Qt's deltas are positive away from the user (zoom in): a trackpad's pixel delta is taken as it is, a
  // wheel's angle delta (120 per notch) as 100 pixels per notch, so one notch is one full step of 1.25.
  return !event.pixelDelta().isNull() ? -event.pixelDelta().y()
                                      : -event.angleDelta().y() * wheelPixelsPerNotch / 120.0;
}

void CameraControls::setOnCursor(std::function<void(Cursor)> onCursor) { _onCursor = std::move(onCursor); }

void CameraControls::setKeyOverride(KeyOverride keyOverride) { _keyOverride = std::move(keyOverride); }

TablePointerEvent CameraControls::pointerEvent(const QMouseEvent& event) {
  const QPointingDevice* device = event.pointingDevice();
  const std::int64_t pointer = device != nullptr ? device->systemId() : 0;
  const QPointF position = event.position();
  auto last = _lastPosition.find(pointer);
  const QPointF delta = last != _lastPosition.end() ? position - last->second : QPointF();
  _lastPosition[pointer] = position;
  return {pointer, position, delta, event.button(), event.buttons(), event.modifiers()};
}

bool CameraControls::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    nativeGesture(*static_cast<QNativeGestureEvent*>(event));
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void CameraControls::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  const TablePointerEvent pointer = pointerEvent(*event);
  // Qt reports each further button of a held mouse as a press; for the table it is the same pointer
  // holding other buttons.
  if ((pointer.buttons & ~pointer.button) != Qt::NoButton) {
    if (_down.contains(pointer.pointer)) _input.pointerMove(pointer);
    return;
  }
  const bool middle = pointer.buttons.testFlag(Qt::MiddleButton);
  const bool spaceDrag = _spaceHeld && pointer.button == Qt::LeftButton;
  if (!_panPointer && (middle || spaceDrag)) {
    _panPointer = pointer.pointer;
    updateCursor();
    return;
  }
  _down.insert(pointer.pointer);
  _input.pointerDown(pointer);
}

void CameraControls::mouseMoveEvent(QMouseEvent* event) {
  const TablePointerEvent pointer = pointerEvent(*event);
  if (_panPointer == pointer.pointer) {
    _camera.panBy({pointer.delta.x(), pointer.delta.y()});  // the map follows the pointer
  } else if (_down.contains(pointer.pointer)) {
    _input.pointerMove(pointer);
  } else {
    _input.pointerHover(pointer);
  }
}

void CameraControls::mouseReleaseEvent(QMouseEvent* event) {
  const TablePointerEvent pointer = pointerEvent(*event);
  if (pointer.buttons != Qt::NoButton) {
    if (_down.contains(pointer.pointer)) _input.pointerMove(pointer);
    return;
  }
  if (_panPointer == pointer.pointer) {
    _panPointer.reset();
    updateCursor();
    return;
  }
  if (_down.erase(pointer.pointer) > 0) _input.pointerUp(pointer);
}

void CameraControls::leaveEvent(QEvent*) { _input.pointerExit(); }

void CameraControls::wheelEvent(QWheelEvent* event) {
  const double dy = wheelScrollOf(*event);
  if (dy != 0) _camera.zoomAt(controlsScreenPoint(event->position()), wheelZoomFactor(dy));
  event->accept();
}

void CameraControls::nativeGesture(const QNativeGestureEvent& event) {
  switch (event.gestureType()) {
    case Qt::PanNativeGesture:
      if (!event.delta().isNull()) _camera.panBy({event.delta().x(), event.delta().y()});
      break;
    case Qt::ZoomNativeGesture: {
      // Qt gives each update's change of the pinch's scale, so the ratio to the previous update is 1 + value.
      const double ratio = 1 + event.value();
      if (ratio > 0 && ratio != 1 && std::isfinite(ratio)) _camera.zoomAt(controlsScreenPoint(event.position()), ratio);
      break;
    }
    default:
      break;
  }
}

void CameraControls::keyPressEvent(QKeyEvent* event) {
  const KeyResult result = key({event->key(), event->modifiers(), event->text(), /*down=*/true, event->isAutoRepeat()});
  if (result == KeyResult::ignored) event->ignore();
}

void CameraControls::keyReleaseEvent(QKeyEvent* event) {
  // Some window systems pair every repeat with a release; the repeat is the table's event, the release
  // is not.
  if (event->isAutoRepeat()) return;
  const KeyResult result = key({event->key(), event->modifiers(), event->text(), /*down=*/false, false});
  if (result == KeyResult::ignored) event->ignore();
}

KeyResult CameraControls::key(const platform::KeyEvent& event) {
  if (_keyOverride) {
    _spaceHeld = false;
    updateCursor();
    return _keyOverride(event);
  }
  if (event.key == Qt::Key_Space) {
    if (!event.down) {
      _spaceHeld = false;
    } else if (!event.autoRepeat) {
      _spaceHeld = true;
    }
    updateCursor();
    return KeyResult::handled;
  }
  if (event.down && runCameraKey(event)) return KeyResult::handled;
  const KeyResult result = _input.keyEvent(event);
  // Arrow keys never scroll or move the focus elsewhere, whether a tool used them or not.
  return isCameraArrowKey(event.key) ? KeyResult::handled : result;
}

bool CameraControls::runCameraKey(const platform::KeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers;
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  const int key = event.key;
  // Shifted keys arrive as the shifted character on most layouts ("+" for Shift+"=", ")" for Shift+0).
  const bool zoomIn = (key == Qt::Key_Equal && !keypad) || (key == Qt::Key_Plus && shift && !keypad) ||
                      (key == Qt::Key_Plus && keypad && !shift);
  const bool zoomOut = key == Qt::Key_Minus && !shift;
  const bool reset = shift && !keypad && (key == Qt::Key_0 || key == Qt::Key_ParenRight);
  const bool fit = shift && !keypad && (key == Qt::Key_1 || key == Qt::Key_Exclam);
  if (zoomIn) {
    _camera.zoomIn();
  } else if (zoomOut) {
    _camera.zoomOut();
  } else if (reset) {
    _camera.resetView();
  } else if (fit) {
    _camera.fitScene();
  } else {
    return false;
  }
  return true;
}

void CameraControls::focusOutEvent(QFocusEvent*) {
  _spaceHeld = false;
  _input.focusLost();
  updateCursor();
}

void CameraControls::showEvent(QShowEvent*) { setFocus(Qt::OtherFocusReason); }

void CameraControls::hideEvent(QHideEvent*) {
  // A view that goes away mid-drag ends its gestures instead of leaving them half done.
  if (_panPointer) {
    _panPointer.reset();
    updateCursor();
  }
  const std::set<std::int64_t> down = std::exchange(_down, {});
  for (std::int64_t pointer : down) {
    auto last = _lastPosition.find(pointer);
    TablePointerEvent cancel;
    cancel.pointer = pointer;
    if (last != _lastPosition.end()) cancel.position = last->second;
    _input.pointerCancel(cancel);
  }
  _lastPosition.clear();
}

void CameraControls::resizeEvent(QResizeEvent*) {
  if (_child != nullptr) _child->setGeometry(rect());
}

void CameraControls::updateCursor() {
  const Cursor choice = _panPointer ? Cursor(Qt::ClosedHandCursor) : _spaceHeld ? Cursor(Qt::OpenHandCursor) : Cursor();
  if (choice == _cursor) return;
  _cursor = choice;
  if (_onCursor) {
    _onCursor(choice);
  } else if (choice) {
    setCursor(*choice);
  } else {
    unsetCursor();
  }
}

}  // namespace app
