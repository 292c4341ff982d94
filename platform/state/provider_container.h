#pragma once
// The provider container: where shared state lives. The provider kinds are in provider.h and notifier.h;
// state.h shows how the pieces fit together.
//
// Inside (internal/element.h), every provider that has been used has one element: its current value, what it watched
// while building it, who watches it, and its listeners. A change marks everything downstream as possibly stale;
// elements with listeners are then brought up to date at once, everything else when it is next read, and
// an element is rebuilt only when something it watched really changed (==). Everything runs on one thread.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "platform/state/detached_task.h"
#include "platform/state/internal/element.h"
#include "platform/state/subscription.h"

namespace platform {

class ProviderContainer;
class Ref;

struct ListenOptions {
  // Calls the listener once with the current value before `listen` returns.
  bool fireImmediately = false;
};

// What a provider's build receives: access to other providers, and its own clean-up. A Ref belongs to one
// run of the build; once the provider is rebuilt or disposed, its calls throw a StateError (`mounted()`
// tells). Copies may be kept in callbacks; they stay safe to call.
class Ref {
 public:
  // The value (or notifier, or future) of another provider; this provider is rebuilt when it changes.
  template <detail::Readable R>
  decltype(auto) watch(const R& readable) const;
  // The same once, without rebuilding on changes.
  template <detail::Readable R>
  decltype(auto) read(const R& readable) const;
  // Calls `onChange` with each new value of `provider` until this build ends.
  template <detail::Listenable P, class F>
  void listen(const P& provider, F&& onChange, ListenOptions options = {}) const;
  template <class P>
  void invalidate(const P& providerOrFamily) const;
  void invalidateSelf() const;
  // Runs when this build ends: when the provider is rebuilt, invalidated or disposed.
  void onDispose(std::function<void()> cleanUp) const;
  bool mounted() const;

 private:
  friend class detail::ElementBase;
  friend class ProviderContainer;
  explicit Ref(std::shared_ptr<detail::RefState> state) : _state(std::move(state)) {}
  detail::ElementBase& element() const;

  std::shared_ptr<detail::RefState> _state;
};

// A replacement for a provider or a whole family inside one container; made by `platform::override`.
class Override {
 public:
  Override(detail::Key key, bool wholeFamily, detail::ElementFactory make)
      : _key(std::move(key)), _wholeFamily(wholeFamily), _make(std::move(make)) {}

 private:
  friend class ProviderContainer;
  detail::Key _key;
  bool _wholeFamily;
  detail::ElementFactory _make;
};

class ProviderContainer {
 public:
  // A root container. Failures that no caller can receive (a listener that throws, a watched provider
  // that fails to rebuild, an onDispose that throws) go to `onFailure`.
  explicit ProviderContainer(std::vector<Override> overrides = {}, FailureSink onFailure = {});
  // A nested container (a test player's app), scoped by the rule in state.h; `parent` must outlive it.
  explicit ProviderContainer(ProviderContainer& parent, std::vector<Override> overrides = {});
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;
  ~ProviderContainer();

  // The value (a const reference), `.notifier()` (the notifier) or `.future()` (a task) of a provider,
  // made on first read. A reference stays valid until the value changes; an auto-disposing provider that
  // nothing watches is kept until control returns to the event loop, so copy what you keep.
  template <detail::Readable R>
  decltype(auto) read(const R& readable);

  // Calls `onChange` with the new value, synchronously and in subscription order, whenever the value
  // changes (==). The subscription keeps the provider alive.
  template <detail::Listenable P, class F>
  [[nodiscard]] Subscription listen(const P& provider, F&& onChange, ListenOptions options = {});

  // Discards the provider's value and builds it again (its onDispose callbacks run first). A provider
  // that is not alive is left alone; a family invalidates every member.
  void invalidate(const detail::ProviderBase& provider);
  template <detail::FamilyLike F>
  void invalidate(const F& family) {
    invalidateFamily(family.familyOrigin());
  }

  // Whether the provider has a value in this container (or one it shares) right now.
  bool exists(const detail::ProviderBase& provider) const;

 private:
  friend class Ref;
  friend struct detail::ListenerSlot;
  friend void detail::addDependency(detail::ElementBase&, detail::ElementBase&, detail::Aspect);
  friend void detail::recordRead(detail::ElementBase&, const std::shared_ptr<detail::ElementBase>&);
  friend void detail::commitChange(detail::ElementBase&);
  friend void detail::postDisposeCheck(const std::shared_ptr<detail::ElementBase>&);
  friend const FailureSink& detail::failureSink(const detail::ElementBase&);

  using Element = detail::ElementBase;

  std::shared_ptr<Element> obtain(const detail::ProviderBase& provider);
  std::shared_ptr<Element> lookup(const detail::Key& key) const;
  const Override* findOverride(const detail::Key& key) const;
  std::shared_ptr<Element> create(const detail::ProviderBase& provider);
  // The rule of nested containers (state.h), in internal/nested_scope.cpp.
  void hoistToSharingAncestor(const std::shared_ptr<Element>& element);
  bool canUseInherited(const Element& candidate) const;
  bool ownsDependencyOf(const Element& element) const;
  void invalidateFamily(const void* origin);

  static void refresh(Element& element);
  static void rebuild(Element& element);
  static void commit(Element& element);
  static void markStale(Element& element);
  static void flush(detail::Graph& graph);
  static void notifyListeners(Element& element);
  static void expire(Element& element);
  static void maybeDispose(Element& element);
  static void dispose(Element& element);
  static void unwatch(Element& element, const std::vector<Element::Dependency>& dropped);
  static void invalidateElement(Element& element);
  static void report(const Element& element, std::string_view what, std::exception_ptr error);

  std::shared_ptr<detail::Graph> _graph;
  ProviderContainer* _parent = nullptr;
  std::vector<Override> _overrides;
  std::unordered_map<detail::Key, std::shared_ptr<Element>, detail::KeyHash> _elements;
  int _children = 0;
  bool _destroying = false;
};

// ---- templates ----

template <detail::Readable R>
decltype(auto) ProviderContainer::read(const R& readable) {
  std::shared_ptr<Element> element = obtain(readable.provider());
  detail::postDisposeCheck(element);
  return readable.get(*element);
}

template <detail::Listenable P, class F>
Subscription ProviderContainer::listen(const P& provider, F&& onChange, ListenOptions options) {
  using State = typename P::State;
  static_assert(std::invocable<std::decay_t<F>&, const State&>, "a listener takes the provider's value");
  std::shared_ptr<Element> element = obtain(provider.provider());
  auto slot = std::make_shared<detail::ListenerSlot>();
  slot->element = element;
  slot->notify = [callback = std::forward<F>(onChange)](Element& target) mutable {
    callback(static_cast<detail::TypedElement<State>&>(target).value());
  };
  Subscription subscription(slot);
  element->listeners.push_back(slot);
  if (options.fireImmediately) {
    slot->notify(*element);
  }
  return subscription;
}

template <detail::Readable R>
decltype(auto) Ref::watch(const R& readable) const {
  detail::ElementBase& self = element();
  std::shared_ptr<detail::ElementBase> target = self.owner->obtain(readable.provider());
  detail::addDependency(self, *target, R::aspect);
  return readable.get(*target);
}

template <detail::Readable R>
decltype(auto) Ref::read(const R& readable) const {
  detail::ElementBase& self = element();
  std::shared_ptr<detail::ElementBase> target = self.owner->obtain(readable.provider());
  detail::recordRead(self, target);
  return readable.get(*target);
}

template <detail::Listenable P, class F>
void Ref::listen(const P& provider, F&& onChange, ListenOptions options) const {
  detail::ElementBase& self = element();
  detail::recordRead(self, self.owner->obtain(provider.provider()));
  Subscription subscription = self.owner->listen(provider, std::forward<F>(onChange), options);
  self.buildSubscriptions.push_back(std::move(subscription));
}

template <class P>
void Ref::invalidate(const P& providerOrFamily) const {
  element().owner->invalidate(providerOrFamily);
}

}  // namespace platform
