#pragma once
// The view around the table's game view that owns the table's keyboard focus. Every pointer, wheel,
// gesture, key and focus event of the table reaches it first: it keeps the few that move the camera
// (middle-button or Space+drag panning, wheel and pinch zoom, the camera keys) and hands every other one,
// unchanged, to the table input (the tool controller). It also decides the mouse cursor while the camera is
// grabbed.
//
//   auto* controls = new CameraControls(game.tabletopCamera(), tools, gameView, parent);
//   controls->setOnCursor([&](CameraControls::Cursor c) { view->setCursor(c.value_or(toolCursor())); });
//
// The game view is its child and gets no input of its own: events reach the game through the table input.
#include <QNativeGestureEvent>
#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/game/game_events.h"
#include "vtt_app/tabletop/camera/table_input.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"

namespace app {

class CameraControls final : public QWidget {
  Q_OBJECT

 public:
  // The cursor the controls ask for; none defers to the active tool's.
  using Cursor = std::optional<Qt::CursorShape>;
  using KeyOverride = std::function<KeyResult(const platform::KeyEvent&)>;

  // Logical pixels of scroll that one wheel notch counts for (Qt reports 120 units per notch).
  static constexpr double wheelPixelsPerNotch = 100;

  // `child` (the game view) becomes the controls' child, filling them.
  CameraControls(TabletopCamera& camera, TableInput& input, QWidget* child, QWidget* parent = nullptr);

  // The zoom factor of one scroll of `dy` logical pixels (positive: scrolling down, which zooms out):
  // exp(-dy × 0.0025) clamped to [0.8, 1.25].
  static double wheelZoomFactor(double dy);
  // The scroll of one wheel event in logical pixels, positive when scrolling down: a trackpad's pixel delta
  // as it is, a wheel's angle delta at `wheelPixelsPerNotch` a notch. Every wheel zoom reads it.
  static double wheelScrollOf(const QWheelEvent& event);

  // Told the cursor whenever the controls' choice changes. Without one the controls set their own cursor.
  void setOnCursor(std::function<void(Cursor)> onCursor);
  // While set, every key event goes to it instead (the table screen sets one while a picture covers the
  // table); empty removes it.
  void setKeyOverride(KeyOverride keyOverride);

  Cursor cursorChoice() const { return _cursor; }
  bool spaceHeld() const { return _spaceHeld; }
  bool isPanning() const { return _panPointer.has_value(); }

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TablePointerEvent pointerEvent(const QMouseEvent& event);
  KeyResult key(const platform::KeyEvent& event);
  bool runCameraKey(const platform::KeyEvent& event);
  void nativeGesture(const QNativeGestureEvent& event);
  void updateCursor();

  TabletopCamera& _camera;
  TableInput& _input;
  QWidget* _child;
  std::function<void(Cursor)> _onCursor;
  KeyOverride _keyOverride;
  bool _spaceHeld = false;
  std::optional<std::int64_t> _panPointer;
  std::set<std::int64_t> _down;  // pointers whose press went to the table input
  std::map<std::int64_t, QPointF> _lastPosition;
  Cursor _cursor;
};

}  // namespace app
