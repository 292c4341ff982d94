#include "platform/game/game.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <unordered_set>

namespace platform {

// Marks the tree as being walked; the outermost walk applies what was queued meanwhile when it ends.
class Game::Walk {
 public:
  explicit Walk(Game& game) : _game(game) { ++_game._walking; }
  ~Walk() {
    if (--_game._walking == 0) _game.drain();
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

 private:
  Game& _game;
};

Game::Game() {
  _camera.setOnChange([this] { requestRender(); });
}

Game::~Game() { dispose(); }

void Game::start(std::unique_ptr<World> world) {
  if (_world != nullptr) _root.remove(_world);
  _world = world.get();
  _root.add(std::move(world));
}

void Game::attach() {
  if (_attached || _disposed) return;
  _attached = true;
  Walk walk(*this);  // what loading queues is applied once the whole tree is mounted
  mountTree(_root);
}

namespace {

std::int64_t steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void Game::frame(double dt, const std::function<void()>& paint) {
  _inFrame = true;
  FrameTiming timing;
  timing.startMicros = steadyMicros();
  QElapsedTimer clock;
  clock.start();
  update(dt);
  timing.update = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  if (_needsRender && paint) {
    // Cleared by the frame, not by `render`: a paint of part of the view (an overlay repainting over it)
    // renders the whole game but shows only that part, so the request stands until a frame shows it all.
    _needsRender = false;
    clock.restart();
    paint();
    timing.render = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    timing.painted = true;
  }
  timing.endMicros = steadyMicros();
  _inFrame = false;
  _lastFrame = timing;
  // Callbacks registered by these callbacks wait for the next frame.
  std::vector<std::function<void()>> callbacks = std::move(_postFrame);
  _postFrame.clear();
  for (auto& callback : callbacks) callback();
  _frameTimings.notify(timing);
}

void Game::requestRender() {
  _needsRender = true;
  if (!_inFrame && _onRenderRequested) _onRenderRequested();
}

void Game::update(double dt) {
  attach();
  if (_disposed) return;
  Walk walk(*this);
  _root.updateTree(dt);
}

void Game::render(QPainter& painter) {
  if (!_attached || _disposed) return;
  Walk walk(*this);
  _root.renderTree(painter);
}

void Game::resize(QSizeF size) {
  _size = size;
  _camera.setViewportSize(size);
  requestRender();
  onGameResize(size);
}

void Game::addPostFrameCallback(std::function<void()> callback) {
  if (callback) _postFrame.push_back(std::move(callback));
}

template <class F>
void Game::visitTopmostFirst(Component& component, F&& visit) {
  if (!component.isVisible()) return;
  const auto& children = component._children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) visitTopmostFirst(**it, visit);
  visit(component);
}

std::vector<Component*> Game::componentsAt(QPointF screen) {
  std::vector<Component*> hits;
  if (!_attached || _disposed) return hits;
  const PointerPosition at = positionOf(screen);
  Walk walk(*this);
  visitTopmostFirst(_root, [&](Component& c) {
    if (c.containsPoint(at)) hits.push_back(&c);
  });
  return hits;
}

bool Game::pointerDown(QPointF screen, Qt::MouseButton button, Qt::MouseButtons buttons,
                       Qt::KeyboardModifiers modifiers) {
  const PointerEvent event{positionOf(screen), button, buttons, modifiers};
  if (_captured != nullptr) {
    // A second button during a drag belongs to that drag.
    Walk walk(*this);
    _captured->onPointerMove(event);
    return true;
  }
  const std::vector<Component*> hits = componentsAt(screen);
  Walk walk(*this);
  for (Component* hit : hits) {
    if (hit->isMounted() && hit->onPointerDown(event)) {
      _captured = hit;
      break;
    }
  }
  if (_captured != nullptr) {
    // A captured pointer no longer hovers.
    for (Component* hovered : std::exchange(_hovered, {})) hovered->onHoverExit();
  }
  return _captured != nullptr;
}

bool Game::pointerMove(QPointF screen, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  const PointerEvent event{positionOf(screen), Qt::NoButton, buttons, modifiers};
  if (_captured != nullptr) {
    Walk walk(*this);
    _captured->onPointerMove(event);
    return true;
  }
  std::vector<Component*> over;
  for (Component* hit : componentsAt(screen)) {
    if (hit->acceptsHover()) over.push_back(hit);
  }
  Walk walk(*this);
  for (Component* was : std::vector<Component*>(_hovered)) {
    if (std::find(over.begin(), over.end(), was) == over.end()) was->onHoverExit();
  }
  const std::vector<Component*> before = std::exchange(_hovered, over);
  for (Component* now : over) {
    if (std::find(before.begin(), before.end(), now) == before.end()) now->onHoverEnter(event);
    now->onHoverMove(event);
  }
  return !over.empty();
}

bool Game::pointerUp(QPointF screen, Qt::MouseButton button, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers modifiers) {
  if (_captured == nullptr) return false;
  const PointerEvent event{positionOf(screen), button, buttons, modifiers};
  Walk walk(*this);
  Component* captured = _captured;
  if (buttons == Qt::NoButton) _captured = nullptr;
  captured->onPointerUp(event);
  return true;
}

void Game::pointerCancel() {
  Walk walk(*this);
  if (Component* captured = std::exchange(_captured, nullptr)) captured->onPointerCancel();
  for (Component* hovered : std::exchange(_hovered, {})) hovered->onHoverExit();
}

bool Game::wheel(const WheelEvent& given) {
  WheelEvent event = given;
  event.position = positionOf(given.position.screen);
  const std::vector<Component*> hits = componentsAt(event.position.screen);
  Walk walk(*this);
  for (Component* hit : hits) {
    if (hit->isMounted() && hit->onWheel(event)) return true;
  }
  return false;
}

bool Game::key(const KeyEvent& event) {
  if (!_attached || _disposed) return false;
  std::vector<Component*> order;
  {
    Walk walk(*this);
    visitTopmostFirst(_root, [&](Component& c) { order.push_back(&c); });
  }
  Walk walk(*this);
  for (Component* c : order) {
    if (c->isMounted() && !c->isRemoving() && c->onKey(event)) return true;
  }
  return false;
}

void Game::dispose() {
  if (_disposed) return;
  _disposed = true;
  onDispose();
  _ops.clear();
  if (_root._mounted) unmountTree(_root);
  _captured = nullptr;
  _hovered.clear();
  _postFrame.clear();
}

void Game::enqueue(OpKind kind, Component* target, Component* to, std::unique_ptr<Component> child) {
  _ops.push_back(Op{kind, target, to, std::move(child)});
}

void Game::apply(Op& op) {
  switch (op.kind) {
    case OpKind::add:
      op.target->addComponent(std::move(op.child));
      break;
    case OpKind::remove:
      op.target->_removing = false;
      if (op.target->_parent != nullptr) op.target->_parent->remove(op.target);
      break;
    case OpKind::move:
      op.target->moveTo(*op.to);
      break;
    case OpKind::sort:
      op.target->sortChildren();
      break;
  }
}

void Game::drain() {
  while (!_ops.empty() && _walking == 0) {
    Op op = std::move(_ops.front());
    _ops.pop_front();
    apply(op);
  }
}

void Game::mountTree(Component& component) {
  component._game = this;
  if (!component._loaded) {
    component._loaded = true;
    component.onLoad();
  }
  component._mounted = true;
  component.onMount();
  // Children added by onLoad or onMount are mounted here too, in drawing order.
  for (;;) {
    const auto next = std::find_if(component._children.begin(), component._children.end(),
                                   [](const std::unique_ptr<Component>& c) { return !c->_mounted; });
    if (next == component._children.end()) break;
    mountTree(**next);
  }
}

void Game::unmountTree(Component& component) {
  component.onRemove();
  for (const auto& child : component._children) {
    if (child->_mounted) unmountTree(*child);
  }
  component._mounted = false;
  component._game = nullptr;
  forget(&component);
}

void Game::forget(Component* component) {
  if (_captured == component) _captured = nullptr;
  std::erase(_hovered, component);
}

void Game::dropOpsWithin(Component& removed) {
  if (_ops.empty()) return;
  std::unordered_set<const Component*> within;
  std::vector<const Component*> stack{&removed};
  while (!stack.empty()) {
    const Component* c = stack.back();
    stack.pop_back();
    within.insert(c);
    for (const auto& child : c->_children) stack.push_back(child.get());
  }
  std::erase_if(_ops, [&](const Op& op) { return within.contains(op.target) || within.contains(op.to); });
}

}  // namespace platform
