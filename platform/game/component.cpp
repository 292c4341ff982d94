#include "platform/game/component.h"

#include <algorithm>

#include "platform/game/game.h"

namespace platform {

namespace {

std::size_t nextComponentOrder() {
  static std::size_t order = 0;
  return ++order;
}

bool drawsBefore(const std::unique_ptr<Component>& a, const std::unique_ptr<Component>& b, std::size_t orderA,
                 std::size_t orderB) {
  if (a->priority() != b->priority()) return a->priority() < b->priority();
  return orderA < orderB;
}

}  // namespace

Component::~Component() = default;

std::size_t Component::descendantCount() const {
  std::size_t count = _children.size();
  for (const auto& child : _children) count += child->descendantCount();
  return count;
}

void Component::addComponent(std::unique_ptr<Component> child) {
  if (!child || _removing) return;
  if (_mounted && _game->isWalking()) {
    _game->enqueue(Game::OpKind::add, this, nullptr, std::move(child));
    return;
  }
  attachChild(std::move(child));
}

void Component::attachChild(std::unique_ptr<Component> child) {
  Component* raw = child.get();
  raw->_parent = this;
  raw->_order = nextComponentOrder();
  const auto at = std::upper_bound(_children.begin(), _children.end(), child,
                                   [](const std::unique_ptr<Component>& a, const std::unique_ptr<Component>& b) {
                                     return drawsBefore(a, b, a->_order, b->_order);
                                   });
  _children.insert(at, std::move(child));
  noteDrawnChange();
  if (_mounted) {
    _game->mountTree(*raw);
    _game->requestRender();
  }
}

std::unique_ptr<Component> Component::detachChild(Component* child) {
  const auto at = std::find_if(_children.begin(), _children.end(),
                               [child](const std::unique_ptr<Component>& c) { return c.get() == child; });
  if (at == _children.end()) return nullptr;
  std::unique_ptr<Component> owned = std::move(*at);
  _children.erase(at);
  owned->_parent = nullptr;
  noteDrawnChange();
  return owned;
}

void Component::remove(Component* child) {
  if (child == nullptr || child->_parent != this || child->_removing) return;
  if (_mounted && _game->isWalking()) {
    child->_removing = true;
    _game->enqueue(Game::OpKind::remove, child, nullptr, nullptr);
    return;
  }
  Game* game = _mounted ? _game : nullptr;
  if (child->_mounted) game->unmountTree(*child);
  std::unique_ptr<Component> owned = detachChild(child);
  if (game != nullptr) {
    game->dropOpsWithin(*owned);
    game->requestRender();
  }
}

void Component::removeFromParent() {
  if (_parent != nullptr) _parent->remove(this);
}

void Component::moveTo(Component& parent) {
  if (_parent == nullptr || _parent == &parent || _removing) return;
  Game* game = _mounted ? _game : (parent._mounted ? parent._game : nullptr);
  if (game != nullptr && game->isWalking()) {
    game->enqueue(Game::OpKind::move, this, &parent, nullptr);
    return;
  }
  if (_mounted) _game->unmountTree(*this);
  std::unique_ptr<Component> owned = _parent->detachChild(this);
  parent.attachChild(std::move(owned));
  if (game != nullptr) game->requestRender();
}

void Component::setPriority(int priority) {
  if (priority == _priority) return;
  _priority = priority;
  if (_parent == nullptr) return;
  if (_parent->_mounted && _parent->_game->isWalking()) {
    _parent->_game->enqueue(Game::OpKind::sort, _parent, nullptr, nullptr);
  } else {
    _parent->sortChildren();
  }
}

void Component::sortChildren() {
  std::stable_sort(_children.begin(), _children.end(),
                   [](const std::unique_ptr<Component>& a, const std::unique_ptr<Component>& b) {
                     return drawsBefore(a, b, a->_order, b->_order);
                   });
  noteDrawnChange();
  if (_mounted) _game->requestRender();
}

void Component::setVisible(bool visible) {
  if (visible == _visible) return;
  _visible = visible;
  requestRender();
}

void Component::requestRender() const {
  noteDrawnChange();
  if (_mounted) _game->requestRender();
}

void Component::noteDrawnChange() const {
  for (const Component* c = this; c != nullptr; c = c->_parent) ++c->_drawnChanges;
}

void Component::renderTree(QPainter& painter) {
  if (!_visible) return;
  render(painter);
  renderChildren(painter);
}

void Component::renderChildren(QPainter& painter) {
  for (const auto& child : _children) child->renderTree(painter);
}

void Component::updateTree(double dt) {
  update(dt);
  for (const auto& child : _children) child->updateTree(dt);
}

}  // namespace platform
