/*
 * Runs the whole chain from Qt events through CameraControls and GameInputRouter into a real game,
 * and compares the log of one component with the expected sequence. The component covers the whole
 * world, so every forwarded pointer position hits it and a gap in the log means that the event was
 * kept on the way.
 */
#include "vtt_app/tabletop/camera/game_input_router.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/game/game_widget.h"
#include "platform/game/world.h"
#include "vtt_app/tabletop/camera/camera_controls.h"

namespace {

using ::testing::ElementsAre;

// A piece covering the whole world that logs what reaches it.
class RouterLoggingPiece final : public platform::Component {
 public:
  explicit RouterLoggingPiece(std::vector<std::string>& log) : _log(log) {}
  bool containsPoint(const platform::PointerPosition&) const override { return true; }
  bool onPointerDown(const platform::PointerEvent&) override {
    _log.push_back("down");
    return true;
  }
  void onPointerMove(const platform::PointerEvent&) override { _log.push_back("drag"); }
  void onPointerUp(const platform::PointerEvent&) override { _log.push_back("up"); }
  void onPointerCancel() override { _log.push_back("cancel"); }
  bool acceptsHover() const override { return true; }
  void onHoverEnter(const platform::PointerEvent&) override { _log.push_back("enter"); }
  void onHoverExit() override { _log.push_back("exit"); }
  bool onKey(const platform::KeyEvent& event) override {
    _log.push_back("key");
    // Taking only Delete lets the test see both answers travel back to the Qt event.
    return event.key == Qt::Key_Delete;
  }

 private:
  // Owned by the test, which declares it before the game so that it outlives this component.
  std::vector<std::string>& _log;
};

class RouterTestGame final : public platform::Game {
 public:
  RouterTestGame() { start(std::make_unique<platform::World>()); }
  ~RouterTestGame() override { dispose(); }
};

TEST(GameInputRouterTest, WhatTheCameraLeavesReachesTheGamesComponents) {
  std::vector<std::string> log;
  auto game = std::make_unique<RouterTestGame>();
  // The unique_ptr is moved into the GameWidget below, so the test keeps this reference to reach
  // the game afterwards.
  RouterTestGame& g = *game;
  g.world()->add(std::make_unique<RouterLoggingPiece>(log));
  g.attach();
  app::TabletopCamera camera(g.camera(), &g);
  app::GameInputRouter router(g);
  app::CameraControls controls(camera, router, new platform::GameWidget(std::move(game)));
  controls.resize(200, 100);

  auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at) {
    QMouseEvent event(type, at, controls.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&controls, &event);
  };
  send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {10, 10});
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10, 10});
  send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {20, 10});
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {20, 10});
  send(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, {20, 10});  // the camera's
  send(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, {20, 10});
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&controls, &leave);

  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(&controls, &del);
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(&controls, &other);
  EXPECT_TRUE(del.isAccepted());
  EXPECT_FALSE(other.isAccepted());
  // The hover ends once the drag is under way, hence "exit" before "drag". The middle click leaves
  // no entry, and neither does the leave event, since nothing is hovered or captured by then. Both
  // keys are logged, though only Delete is taken.
  EXPECT_THAT(log, ElementsAre("enter", "down", "exit", "drag", "up", "key", "key"));
}

}  // namespace
