/*
 * Checks which input moves the camera and which reaches the tools, by sending synthetic Qt events
 * to a real CameraControls that drives a real TabletopCamera. The fixture wires both to an input
 * that turns every call into a short string, so a test can compare the exact order of calls or
 * demand that there were none. QApplication::sendEvent returns only after the handler has run, so
 * expectations can follow at once without an event loop. Camera effects are read back as zoom and
 * world position, and cursor requests pile up in a vector.
 */
#include "vtt_app/tabletop/camera/camera_controls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <cmath>

#include "platform/game/game_camera.h"

namespace {

using app::KeyResult;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records what reaches the tools.
class RecordingInput final : public app::TableInput {
 public:
  void pointerDown(const app::TablePointerEvent& e) override { record("down", e); }
  void pointerMove(const app::TablePointerEvent& e) override { record("move", e); }
  void pointerUp(const app::TablePointerEvent& e) override { record("up", e); }
  void pointerCancel(const app::TablePointerEvent& e) override { record("cancel", e); }
  void pointerHover(const app::TablePointerEvent& e) override { record("hover", e); }
  void pointerExit() override { events.push_back("exit"); }
  void focusLost() override { events.push_back("focusLost"); }
  KeyResult keyEvent(const platform::KeyEvent& e) override {
    events.push_back(QStringLiteral("key %1 %2").arg(e.key).arg(e.down ? "down" : "up").toStdString());
    return keyResult;
  }

  std::vector<std::string> events;
  // The answer given for every key. It starts as ignored, so an accepted key event in a test means
  // the controls themselves claimed it, unless the test changes this.
  KeyResult keyResult = KeyResult::ignored;

 private:
  void record(const char* what, const app::TablePointerEvent& e) {
    // Whole coordinates print without decimals, so a press at (10, 20) becomes "down 10,20".
    events.push_back(QStringLiteral("%1 %2,%3").arg(what).arg(e.position.x()).arg(e.position.y()).toStdString());
  }
};

struct ControlsFixture {
  ControlsFixture() {
    // With an 800 by 600 viewport the centre is (400, 300), which is also where the wheel and
    // gesture helpers act by default. Zooming there leaves the camera position alone, which keeps
    // the expected positions simple.
    camera.setViewportSize({800, 600});
    controls.resize(800, 600);
    controls.setOnCursor([this](app::CameraControls::Cursor c) { cursors.push_back(c); });
  }

  void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
             const QPointingDevice* device = QPointingDevice::primaryPointingDevice()) {
    QMouseEvent event(type, at, controls.mapToGlobal(at), button, buttons, Qt::NoModifier, device);
    QApplication::sendEvent(&controls, &event);
  }
  // The held buttons equal the pressed one, so the controls see a first press and not a further
  // button on a pointer that is already down.
  void press(QPointF at, Qt::MouseButton button) { mouse(QEvent::MouseButtonPress, at, button, button); }
  void drag(QPointF to, Qt::MouseButtons held) { mouse(QEvent::MouseMove, to, Qt::NoButton, held); }
  // No button remains held, which is what makes the controls end the gesture; with one left they
  // would treat the release as a move.
  void release(QPointF at, Qt::MouseButton button) { mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton); }

  // Whether the key was taken.
  bool key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
    QKeyEvent event(type, key, modifiers, QString(), repeat);
    QApplication::sendEvent(&controls, &event);
    // A QKeyEvent starts out accepted and the controls call ignore() only when the result is
    // KeyResult::ignored, so this flag mirrors the result.
    return event.isAccepted();
  }
  bool keyDown(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
    return key(QEvent::KeyPress, k, modifiers, repeat);
  }

  void wheel(QPoint pixelDelta, QPoint angleDelta, QPointF at = {400, 300}) {
    // A non-null pixelDelta wins over angleDelta in the controls, so a test of the notch path has
    // to pass {0, 0} first.
    QWheelEvent event(at, controls.mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&controls, &event);
  }

  void gesture(Qt::NativeGestureType type, double value, QPointF delta = {}, QPointF at = {400, 300}) {
    // The 2 is the finger count. The controls read value only for zoom gestures and delta only for
    // pans, so each test fills in just the one it needs.
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, controls.mapToGlobal(at),
                              value, delta);
    QApplication::sendEvent(&controls, &event);
  }

  double zoom() const { return camera.state().zoom(); }

  // Members are built in this order and destroyed in reverse. The controls keep references to
  // camera and input, so they must be declared after both.
  platform::GameCamera gameCamera;
  app::TabletopCamera camera{gameCamera};
  RecordingInput input;
  app::CameraControls controls{camera, input, new QWidget};
  std::vector<app::CameraControls::Cursor> cursors;
};

TEST(CameraControlsTest, OneWheelStepZoomsByAtMostAQuarter) {
  struct Case {
    double dy;
    double factor;
  };
  for (const Case& c :
       std::vector<Case>{{-500, 1.25}, {-90, 1.25}, {90, 0.8}, {500, 0.8}, {0, 1}, {40, std::exp(-0.1)}}) {
    // The clamp takes over at about 89.3 pixels (ln 1.25 / 0.0025), so 90 lies just past it in
    // both directions: exp(0.225) is about 1.252 and is cut to 1.25. The 40 case stays inside the
    // range and checks the curve itself.
    EXPECT_DOUBLE_EQ(app::CameraControls::wheelZoomFactor(c.dy), c.factor) << c.dy;
  }
}

TEST(CameraControlsTest, TheGameViewFillsTheControlsAndTakesNoInputOfItsOwn) {
  ControlsFixture f;
  // Qt holds back the resize event of a hidden widget until it is shown, and the child gets its
  // new geometry in the controls' resizeEvent.
  f.controls.show();
  const QWidget* child = f.controls.findChild<QWidget*>();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->geometry(), f.controls.rect());
  EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
}

TEST(CameraControlsTest, AMiddleDragPansTheMapUnderThePointerAndThePrimaryButtonGoesToTheTool) {
  ControlsFixture f;
  f.press({100, 100}, Qt::MiddleButton);
  EXPECT_TRUE(f.controls.isPanning());
  // The pointer moves by (30, -10) since the press. At zoom 1 the camera moves by the opposite
  // amount, to (-30, 10), so the map appears to stick to the pointer.
  f.drag({130, 90}, Qt::MiddleButton);
  f.release({130, 90}, Qt::MiddleButton);
  EXPECT_FALSE(f.controls.isPanning());
  EXPECT_EQ(f.camera.state().position(), tabletop::WorldPoint(-30, 10)) << "the map follows the pointer";
  // One entry for grabbing and one for letting go: the callback runs only when the choice changes,
  // so the drag in between adds nothing.
  EXPECT_THAT(f.cursors, ElementsAre(Qt::ClosedHandCursor, std::nullopt));
  EXPECT_THAT(f.input.events, IsEmpty());

  f.press({10, 20}, Qt::LeftButton);
  f.drag({15, 25}, Qt::LeftButton);
  f.release({15, 25}, Qt::LeftButton);
  // The release took the pointer out of the set of pressed ones, so the same kind of event that
  // was a move before is now a hover.
  f.drag({40, 40}, Qt::NoButton);
  EXPECT_THAT(f.input.events, ElementsAre("down 10,20", "move 15,25", "up 15,25", "hover 40,40"));
  EXPECT_EQ(f.camera.state().position(), tabletop::WorldPoint(-30, 10));
}

TEST(CameraControlsTest, SpaceTurnsAPrimaryDragIntoAPanAndNeverReachesTheTools) {
  ControlsFixture f;
  EXPECT_TRUE(f.keyDown(Qt::Key_Space));
  // A repeat is still reported as handled but leaves the held state as it is; otherwise it would
  // go on to the tools while the user holds Space.
  EXPECT_TRUE(f.keyDown(Qt::Key_Space, Qt::NoModifier, /*repeat=*/true));
  EXPECT_TRUE(f.controls.spaceHeld());
  EXPECT_EQ(f.controls.cursorChoice(), Qt::OpenHandCursor);

  f.press({100, 100}, Qt::LeftButton);
  EXPECT_EQ(f.controls.cursorChoice(), Qt::ClosedHandCursor);
  // The release clears the held state, but the pan is tied to the pointer that started it and
  // outranks Space in the choice of cursor. The closed hand therefore stays, and no extra entry
  // appears in the cursor list below.
  f.key(QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_TRUE(f.controls.isPanning()) << "letting go of Space does not end the pan";
  f.drag({90, 100}, Qt::LeftButton);
  f.release({90, 100}, Qt::LeftButton);
  EXPECT_EQ(f.camera.state().position(), tabletop::WorldPoint(10, 0));
  EXPECT_THAT(f.cursors, ElementsAre(Qt::OpenHandCursor, Qt::ClosedHandCursor, std::nullopt));
  EXPECT_THAT(f.input.events, IsEmpty());
}

TEST(CameraControlsTest, WhileOnePointerPansAnotherPointersPressGoesToTheTool) {
  ControlsFixture f;
  // The controls tell pointers apart by the device's system id, so 4242 makes the pen a different
  // pointer from the primary mouse.
  const QPointingDevice pen(QStringLiteral("pen"), 4242, QInputDevice::DeviceType::Stylus,
                            QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position, 1, 3);
  f.press({100, 100}, Qt::MiddleButton);
  // The middle button would normally start a pan. Only one pointer can pan at a time, so this
  // press falls through to the tool.
  f.mouse(QEvent::MouseButtonPress, {50, 60}, Qt::MiddleButton, Qt::MiddleButton, &pen);
  f.mouse(QEvent::MouseButtonRelease, {50, 60}, Qt::MiddleButton, Qt::NoButton, &pen);
  EXPECT_THAT(f.input.events, ElementsAre("down 50,60", "up 50,60"));
  EXPECT_TRUE(f.controls.isPanning());

  // Another button of the panning mouse is not another pointer.
  f.mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton | Qt::MiddleButton);
  // The middle button is still held here, so this is not the end of the pan; the mouse never
  // pressed on the tool either, so nothing is forwarded.
  f.mouse(QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::MiddleButton);
  EXPECT_EQ(f.input.events.size(), 2u);
  EXPECT_TRUE(f.controls.isPanning());
}

TEST(CameraControlsTest, HidingTheViewMidDragCancelsTheToolsGestureAndThePan) {
  ControlsFixture f;
  // The view has to be visible first, since hiding a widget that is already hidden sends no hide
  // event.
  f.controls.show();
  f.press({10, 10}, Qt::LeftButton);
  f.controls.hide();
  // The cancel carries the pointer's last known position, here that of the press.
  EXPECT_THAT(f.input.events, ElementsAre("down 10,10", "cancel 10,10"));
  f.release({10, 10}, Qt::LeftButton);
  EXPECT_EQ(f.input.events.size(), 2u) << "the release of a cancelled pointer goes nowhere";
}

TEST(CameraControlsTest, HoldingTheZoomKeysStopsExactlyAtTheLimits) {
  ControlsFixture f;
  EXPECT_TRUE(f.keyDown(Qt::Key_Equal));
  // Repeats zoom just like first presses. At the 1.25 per step that the key table below expects,
  // the tenth step would already pass 8 (1.25^10 is about 9.3), so the remaining ones push against
  // the limit.
  for (int i = 0; i < 30; ++i) f.keyDown(Qt::Key_Equal, Qt::NoModifier, /*repeat=*/true);
  EXPECT_EQ(f.zoom(), 8.0);
  // Going from 8 to 0.1 takes 20 steps at 0.8 each, so 60 leave plenty to spare. Only the first is
  // a fresh press.
  for (int i = 0; i < 60; ++i) f.keyDown(Qt::Key_Minus, Qt::NoModifier, i > 0);
  EXPECT_EQ(f.zoom(), 0.1);
  EXPECT_THAT(f.input.events, IsEmpty());
}

TEST(CameraControlsTest, TheCameraKeysAndTheKeysThatAreNot) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    double zoomAfter;  // from zoom 2
  };
  const std::vector<Case> camera = {
      {Qt::Key_Plus, Qt::ShiftModifier, 2.5},        // Shift + "="
      {Qt::Key_Equal, Qt::ShiftModifier, 2.5},       // layouts that keep the key
      {Qt::Key_Plus, Qt::KeypadModifier, 2.5},       // keypad "+"
      {Qt::Key_Minus, Qt::KeypadModifier, 1.6},      // keypad "-"
      {Qt::Key_ParenRight, Qt::ShiftModifier, 1.0},  // Shift + 0: reset
      {Qt::Key_0, Qt::ShiftModifier, 1.0},
  };
  for (const Case& c : camera) {
    ControlsFixture f;
    // Starting at 2 makes a reset to 1 visible and leaves room for a step in either direction.
    f.camera.zoomTo(2);
    EXPECT_TRUE(f.keyDown(c.key, c.modifiers));
    EXPECT_DOUBLE_EQ(f.zoom(), c.zoomAfter) << c.key;
    EXPECT_THAT(f.input.events, IsEmpty());
  }

  // Near misses of the camera keys: Ctrl and Alt rule a key out at once, keypad plus must come
  // without Shift, minus must too, and 0 and 1 count only with it.
  const std::vector<std::pair<int, Qt::KeyboardModifiers>> notCamera = {
      {Qt::Key_Minus, Qt::ShiftModifier},
      {Qt::Key_Underscore, Qt::ShiftModifier},
      {Qt::Key_Equal, Qt::ControlModifier},
      {Qt::Key_Equal, Qt::AltModifier},
      {Qt::Key_Plus, Qt::KeypadModifier | Qt::ShiftModifier},
      {Qt::Key_0, Qt::NoModifier},
      {Qt::Key_1, Qt::NoModifier}};
  for (const auto& [key, modifiers] : notCamera) {
    ControlsFixture f;
    f.camera.zoomTo(2);
    EXPECT_FALSE(f.keyDown(key, modifiers)) << "the tool ignores it, so it goes on to the parents";
    EXPECT_EQ(f.zoom(), 2.0) << key;
    // The single entry is the key-down itself, which shows that the tool was asked before the key
    // was reported as ignored.
    EXPECT_EQ(f.input.events.size(), 1u) << key;
  }
}

TEST(CameraControlsTest, ShiftOneFitsTheSceneAndKeyUpsAlwaysGoToTheTools) {
  ControlsFixture f;
  f.camera.setSceneBounds(tabletop::WorldRect::fromLTWH(0, 0, 1400, 1000));
  EXPECT_TRUE(f.keyDown(Qt::Key_Exclam, Qt::ShiftModifier));
  // The position is the centre of the 1400 by 1000 scene.
  EXPECT_EQ(f.camera.state().position(), tabletop::WorldPoint(700, 500));
  f.key(QEvent::KeyRelease, Qt::Key_Equal);
  // Only key-downs are tried as camera keys, so the release of "=" goes through, while the "!"
  // press above left no trace.
  EXPECT_THAT(f.input.events, ElementsAre(QStringLiteral("key %1 up").arg(Qt::Key_Equal).toStdString()));
}

TEST(CameraControlsTest, ArrowKeysCountAsHandledWhateverTheToolsSay) {
  ControlsFixture f;
  EXPECT_TRUE(f.keyDown(Qt::Key_Left));
  EXPECT_EQ(f.input.events.size(), 1u) << "the tools still see it";
  // The counterpart to the arrow: for an ordinary key the tool's answer decides, first ignored and
  // then handled.
  EXPECT_FALSE(f.keyDown(Qt::Key_A));
  f.input.keyResult = KeyResult::handled;
  EXPECT_TRUE(f.keyDown(Qt::Key_A));
}

TEST(CameraControlsTest, WithAKeyOverrideEveryKeyGoesToIt) {
  ControlsFixture f;
  // Space goes down before the override exists. Setting the override does not clear the held
  // state; the first key routed to it does, which is checked below.
  f.keyDown(Qt::Key_Space);
  std::vector<int> overridden;
  f.controls.setKeyOverride([&](const platform::KeyEvent& e) {
    overridden.push_back(e.key);
    return e.key == Qt::Key_Escape ? KeyResult::handled : KeyResult::ignored;
  });
  EXPECT_FALSE(f.keyDown(Qt::Key_Space));
  EXPECT_FALSE(f.controls.spaceHeld());
  EXPECT_FALSE(f.keyDown(Qt::Key_Equal));
  EXPECT_TRUE(f.keyDown(Qt::Key_Escape));
  EXPECT_THAT(overridden, ElementsAre(Qt::Key_Space, Qt::Key_Equal, Qt::Key_Escape));
  EXPECT_EQ(f.zoom(), 1.0);
  EXPECT_THAT(f.input.events, IsEmpty());
}

TEST(CameraControlsTest, TheWheelZoomsAboutThePointerAndNeverReachesTheTools) {
  ControlsFixture f;
  // The anchor is the top left corner. At zoom 1 it shows world (-400, -300), and it must still do
  // so at 1.25.
  f.wheel({0, 500}, {0, 0}, {0, 0});  // a trackpad flick away from the user: dy = -500
  EXPECT_DOUBLE_EQ(f.zoom(), 1.25);
  EXPECT_EQ(f.camera.state().screenToWorld({0, 0}), tabletop::WorldPoint(-400, -300)) << "the anchor stays put";
  // One notch counts as 100 pixels: exp(-0.25) is about 0.78, clamped to 0.8, and 1.25 × 0.8
  // brings the zoom back to 1.
  f.wheel({0, 0}, {0, -120});  // a notch toward the user
  EXPECT_DOUBLE_EQ(f.zoom(), 1.0);
  f.wheel({0, 0}, {120, 0});  // sideways only
  EXPECT_DOUBLE_EQ(f.zoom(), 1.0);
  EXPECT_THAT(f.input.events, IsEmpty());
}

TEST(CameraControlsTest, ATrackpadPinchZoomsByTheChangeOfItsScaleAndItsPanPans) {
  ControlsFixture f;
  f.gesture(Qt::BeginNativeGesture, 0);
  f.gesture(Qt::ZoomNativeGesture, 1.0);  // scale 1 → 2
  EXPECT_DOUBLE_EQ(f.zoom(), 2.0);
  f.gesture(Qt::ZoomNativeGesture, 0.0);  // still 2
  EXPECT_DOUBLE_EQ(f.zoom(), 2.0);
  // At zoom 2 a screen distance is half as long in the world, so (20, -10) moves the camera by
  // (-10, 5).
  f.gesture(Qt::PanNativeGesture, 0, {20, -10});
  f.gesture(Qt::EndNativeGesture, 0);
  EXPECT_EQ(f.camera.state().position(), tabletop::WorldPoint(-10, 5));
  EXPECT_THAT(f.input.events, IsEmpty());
}

TEST(CameraControlsTest, LosingTheFocusLetsGoOfSpaceButNotOfAPan) {
  ControlsFixture f;
  f.keyDown(Qt::Key_Space);
  f.press({100, 100}, Qt::LeftButton);
  QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(&f.controls, &focusOut);
  EXPECT_FALSE(f.controls.spaceHeld());
  // Only the pointer's release or hiding the view ends a pan, so a drag goes on when the window
  // loses the focus.
  EXPECT_TRUE(f.controls.isPanning());
  EXPECT_THAT(f.input.events, ElementsAre("focusLost"));

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&f.controls, &leave);
  EXPECT_THAT(f.input.events, ElementsAre("focusLost", "exit"));
}

TEST(CameraControlsTest, APressTakesTheFocusAndShowingTheViewToo) {
  platform::GameCamera gameCamera;
  app::TabletopCamera camera(gameCamera);
  RecordingInput input;
  QWidget window;  // goes first, while the input it hands on to is still there
  window.resize(400, 300);
  auto* controls = new app::CameraControls(camera, input, new QWidget, &window);
  auto* other = new QWidget(&window);
  other->setFocusPolicy(Qt::StrongFocus);
  window.show();
  // A widget reports hasFocus() only while its window is the active one.
  QApplication::setActiveWindow(&window);
  EXPECT_TRUE(controls->hasFocus());
  // Moves the focus away first, so that the last check can pass only because of the press.
  other->setFocus();
  ASSERT_FALSE(controls->hasFocus());
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), controls->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(controls, &press);
  EXPECT_TRUE(controls->hasFocus());
}

}  // namespace
