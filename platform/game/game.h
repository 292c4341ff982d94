#pragma once
// The root of a 2D game loop: the component tree (a root holding the world and anything drawn over it),
// the camera, the frame phases and the routing of input to the tree.
//
//   class Board final : public platform::Game {
//    public:
//     Board() { start(std::make_unique<BoardWorld>()); }
//     ~Board() override { dispose(); }
//    protected:
//     void update(double dt) override { Game::update(dt); /* per-frame work of the game */ }
//   };
//
// A frame, driven by `GameWidget` (or by tests): `frame(dt, paint)` marks the game in a frame, updates the
// tree, paints when something asked for it, then runs the callbacks registered for after the frame. A
// subclass calls `dispose()` in its destructor, so components leave the tree while the game is whole.
// A component's destructor runs after that and must not use the game.
#include <QPointF>
#include <QSizeF>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/game/component.h"
#include "platform/game/game_camera.h"
#include "platform/game/game_events.h"
#include "platform/game/world.h"
#include "platform/state/listener_list.h"
#include "platform/state/subscription.h"

namespace platform {

// How long one frame took, in seconds, and when it began and ended, in microseconds of the steady clock
// (the end is that of the paint, or of the update when nothing was painted).
struct FrameTiming {
  double update = 0;
  double render = 0;  // 0 when the frame painted nothing
  bool painted = false;
  std::int64_t startMicros = 0;
  std::int64_t endMicros = 0;
};

class Game {
 public:
  Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  virtual ~Game();

  Component& root() { return _root; }
  World* world() const { return _world; }
  GameCamera& camera() { return _camera; }
  const GameCamera& camera() const { return _camera; }
  QSizeF size() const { return _size; }

  // Mounts the tree (loading the world) unless that already happened; the first frame does it too.
  void attach();
  bool isAttached() const { return _attached; }
  bool isDisposed() const { return _disposed; }

  // One frame: update, paint when needed (`paint` renders, for example by repainting the widget), then
  // the post-frame callbacks.
  void frame(double dt, const std::function<void()>& paint);
  // The tree's update of one frame; subclasses add their own per-frame work after it.
  virtual void update(double dt);
  void render(QPainter& painter);
  // Whether `render` lays every pixel of the frame itself, clearing what it does not draw over; otherwise the
  // frame is cleared to black before each render.
  virtual bool rendersWholeFrame() const { return false; }
  // The widget's size changed.
  void resize(QSizeF size);

  // True while a frame updates and paints: changes told to listeners now would reach them mid-frame.
  bool isInFrame() const { return _inFrame; }
  // Runs once after the current frame (after the next one when called outside a frame).
  void addPostFrameCallback(std::function<void()> callback);
  bool needsRender() const { return _needsRender; }
  void requestRender();
  // Called when a render is asked outside a frame: the widget's cue to run a frame soon rather than wait for
  // its next tick.
  void setOnRenderRequested(std::function<void()> onRequested) { _onRenderRequested = std::move(onRequested); }
  const FrameTiming& lastFrame() const { return _lastFrame; }
  // Every frame's timing, once the frame and its post-frame callbacks are done.
  [[nodiscard]] Subscription listenFrameTiming(std::function<void(const FrameTiming&)> onTiming) {
    return _frameTimings.add(std::move(onTiming));
  }

  // The components under a widget point, topmost first.
  std::vector<Component*> componentsAt(QPointF screen);
  PointerPosition positionOf(QPointF screen) const { return {screen, _camera.screenToWorld(screen)}; }

  // Input from the widget; each answers whether a component took it.
  bool pointerDown(QPointF screen, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  bool pointerMove(QPointF screen, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  bool pointerUp(QPointF screen, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  // The pointer left the widget or the gesture was taken away: the captured component is cancelled and
  // every hovered one exited.
  void pointerCancel();
  bool wheel(const WheelEvent& event);
  bool key(const KeyEvent& event);
  Component* capturedComponent() const { return _captured; }

  // Ends the game: onDispose, then every component leaves the tree (onRemove); they are destroyed with the
  // game, so their destructors must not reach into it. Runs once; nothing updates or renders afterwards.
  void dispose();

 protected:
  // Makes `world` the game's world (a child of the root).
  void start(std::unique_ptr<World> world);
  virtual void onGameResize(QSizeF size) { (void)size; }
  virtual void onDispose() {}

 private:
  friend class Component;

  enum class OpKind { add, remove, move, sort };
  struct Op {
    OpKind kind;
    Component* target;  // the parent for add and sort, the component for remove and move
    Component* to;      // the new parent of a move
    std::unique_ptr<Component> child;
  };

  bool isWalking() const { return _walking > 0; }
  void enqueue(OpKind kind, Component* target, Component* to, std::unique_ptr<Component> child);
  void apply(Op& op);
  void drain();
  void mountTree(Component& component);
  void unmountTree(Component& component);
  void forget(Component* component);
  void dropOpsWithin(Component& removed);

  class Walk;
  template <class F>
  void visitTopmostFirst(Component& component, F&& visit);

  Component _root;
  World* _world = nullptr;
  GameCamera _camera;
  QSizeF _size{0, 0};
  bool _attached = false;
  bool _disposed = false;
  bool _inFrame = false;
  bool _needsRender = true;
  int _walking = 0;
  std::deque<Op> _ops;
  std::vector<std::function<void()>> _postFrame;
  FrameTiming _lastFrame;
  ListenerList<FrameTiming> _frameTimings;
  std::function<void()> _onRenderRequested;
  Component* _captured = nullptr;
  std::vector<Component*> _hovered;
};

}  // namespace platform
