#pragma once
// One node of the game's component tree. A component owns its children, keeps them in drawing order (by
// priority, then in the order they were added) and is told when it enters the game's tree and leaves it:
// `onLoad` once before its first mount, `onMount` on every mount, `onRemove` on every removal. Each frame
// the game updates the tree top-down (`update(dt)`) and renders it (`render`, then the children above).
//
//   auto* token = layer->add(std::make_unique<TokenPiece>(model));
//   token->moveTo(*otherLayer);   // the same object, now a child of the other layer
//   token->removeFromParent();    // onRemove, then destroyed
//
// While the game walks the tree (an update, a render, an event, a hit test), adds, moves and removals are
// queued and applied in order as soon as the walk ends, so no walk ever sees the tree change under it.
// Outside a game's tree they apply at once, without lifecycle calls.
#include <QPainter>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/game/game_events.h"

namespace platform {

class Game;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  Component* parent() const { return _parent; }
  // The game whose tree holds this component; null while it is not mounted.
  Game* game() const { return _game; }
  bool isMounted() const { return _mounted; }
  bool isLoaded() const { return _loaded; }
  // True from a queued removal until it is applied.
  bool isRemoving() const { return _removing; }

  // The children in drawing order.
  const std::vector<std::unique_ptr<Component>>& children() const { return _children; }
  // Every component below this one, at any depth.
  std::size_t descendantCount() const;

  // Takes the child and returns it; a child added to a component that is being removed is dropped.
  template <class T>
  T* add(std::unique_ptr<T> child) {
    T* raw = child.get();
    addComponent(std::unique_ptr<Component>(std::move(child)));
    return raw;
  }
  // Removes a child of this component (nothing for any other).
  void remove(Component* child);
  void removeFromParent();
  // Makes this component a child of `parent`, keeping the object; onRemove and onMount tell the move
  // when it crosses from one mounted parent to another.
  void moveTo(Component& parent);

  int priority() const { return _priority; }
  void setPriority(int priority);
  // An invisible component draws nothing of itself or its children and is not hit.
  bool isVisible() const { return _visible; }
  void setVisible(bool visible);

  // Asks the game to paint the next frame: the component's look changed or it animates.
  void requestRender() const;
  // How often what this component and those below it draw may have changed: each `requestRender` among
  // them and each change of the tree below it (a child added, removed, moved or re-sorted). A picture kept of
  // the subtree stands while this holds.
  std::uint64_t drawnChanges() const { return _drawnChanges; }

  // Lifecycle.
  virtual void onLoad() {}
  virtual void onMount() {}
  virtual void onRemove() {}

  // Per frame.
  virtual void update(double dt) { (void)dt; }
  virtual void render(QPainter& painter) { (void)painter; }
  // Itself, then its children in order; nothing while invisible. Overrides may wrap it (a transform, an
  // off-screen layer) and call `renderChildren`.
  virtual void renderTree(QPainter& painter);
  void renderChildren(QPainter& painter);
  void updateTree(double dt);

  // Hit testing: whether the point lies on this component (its children are asked separately).
  virtual bool containsPoint(const PointerPosition& at) const {
    (void)at;
    return false;
  }

  // Input. A press goes to the components under the pointer, topmost first, until one returns true; that
  // one captures the pointer and gets the moves and the release. Wheel turns go to the components under
  // the pointer and keys to every component, topmost first, until one returns true.
  virtual bool onPointerDown(const PointerEvent& event) {
    (void)event;
    return false;
  }
  virtual void onPointerMove(const PointerEvent& event) { (void)event; }
  virtual void onPointerUp(const PointerEvent& event) { (void)event; }
  virtual void onPointerCancel() {}
  // Hover: the components that accept it are entered while the pointer is over them with no capture.
  virtual bool acceptsHover() const { return false; }
  virtual void onHoverEnter(const PointerEvent& event) { (void)event; }
  virtual void onHoverMove(const PointerEvent& event) { (void)event; }
  virtual void onHoverExit() {}
  virtual bool onWheel(const WheelEvent& event) {
    (void)event;
    return false;
  }
  virtual bool onKey(const KeyEvent& event) {
    (void)event;
    return false;
  }

 private:
  friend class Game;

  void addComponent(std::unique_ptr<Component> child);
  // The immediate forms, run when no walk is in progress.
  void attachChild(std::unique_ptr<Component> child);
  std::unique_ptr<Component> detachChild(Component* child);
  void sortChildren();
  // This component's and every one's above it.
  void noteDrawnChange() const;

  Component* _parent = nullptr;
  Game* _game = nullptr;
  std::vector<std::unique_ptr<Component>> _children;
  std::size_t _order = 0;  // when it was added, for ties of priority
  int _priority = 0;
  bool _visible = true;
  bool _loaded = false;
  bool _mounted = false;
  bool _removing = false;
  mutable std::uint64_t _drawnChanges = 0;
};

}  // namespace platform
