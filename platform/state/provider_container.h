#pragma once
// The provider container: where shared state lives. The provider kinds are in provider.h and notifier.h;
// state.h shows how the pieces fit together.
//
// Inside, every provider that has been used has one element: its current value, what it watched while
// building it, who watches it, and its listeners. A change marks everything downstream as possibly stale;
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

namespace platform {

class ProviderContainer;
class Ref;

namespace detail {

class ElementBase;
struct Graph;
struct ListenerSlot;

// A family member's argument, compared with == and hashed with std::hash where the type has one.
struct ArgBase {
  virtual ~ArgBase() = default;
  // `other` belongs to the same family, so it holds the same argument type.
  virtual bool equals(const ArgBase& other) const = 0;
  virtual std::size_t hash() const = 0;
};

template <class Arg>
concept Hashable = requires(const Arg& arg) {
  { std::hash<Arg>{}(arg) } -> std::convertible_to<std::size_t>;
};

template <class Arg>
struct ArgHolder final : ArgBase {
  explicit ArgHolder(Arg argument) : value(std::move(argument)) {}
  bool equals(const ArgBase& other) const override { return value == static_cast<const ArgHolder&>(other).value; }
  std::size_t hash() const override {
    if constexpr (Hashable<Arg>) {
      return std::hash<Arg>{}(value);
    } else {
      return 0;
    }
  }
  Arg value;
};

// The identity of a provider: the object it was declared as (copies keep it), or its family and argument.
struct Key {
  const void* origin = nullptr;
  std::shared_ptr<const ArgBase> arg;

  friend bool operator==(const Key& a, const Key& b) {
    if (a.origin != b.origin || bool(a.arg) != bool(b.arg)) {
      return false;
    }
    return a.arg == b.arg || !a.arg || a.arg->equals(*b.arg);
  }
};

struct KeyHash {
  std::size_t operator()(const Key& key) const {
    std::size_t hash = std::hash<const void*>{}(key.origin);
    if (key.arg) {
      hash ^= key.arg->hash() + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    }
    return hash;
  }
};

template <class Arg>
const Arg& argumentOf(const Key& key) {
  return static_cast<const ArgHolder<Arg>&>(*key.arg).value;
}

// What a dependent watches of a provider: its value; its future (which changes when a new loading round
// starts or a value is set directly, not when a round settles); or only the instance (a notifier).
enum class Aspect { value, future, instance };

}  // namespace detail

// A listener's lifetime. Destroying, reassigning or cancelling it ends the listener; own it as a member of
// the widget or object that listens, so that it ends with its owner. A default Subscription is inactive.
class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription();

  void cancel();
  bool isActive() const;

 private:
  friend class ProviderContainer;
  explicit Subscription(std::shared_ptr<detail::ListenerSlot> slot);

  std::shared_ptr<detail::ListenerSlot> _slot;
};

struct ListenOptions {
  // Calls the listener once with the current value before `listen` returns.
  bool fireImmediately = false;
};

namespace detail {

struct RefState {
  ElementBase* element = nullptr;  // none once the build it was made for is over
};

struct ListenerSlot {
  std::weak_ptr<ElementBase> element;
  std::function<void(ElementBase&)> notify;
  bool active = true;
};

class ElementBase : public std::enable_shared_from_this<ElementBase> {
 public:
  enum class Freshness { clean, check, dirty };
  struct Dependency {
    ElementBase* element;
    Aspect aspect;
    std::uint64_t seen;  // the element's counter for `aspect` when it was watched
  };
  struct Read {
    Key key;
    std::weak_ptr<ElementBase> element;
  };

  ElementBase(const ElementBase&) = delete;
  ElementBase& operator=(const ElementBase&) = delete;
  virtual ~ElementBase();

  std::uint64_t counter(Aspect aspect) const;
  Ref ref() const;

  // Computes the next state and stages it; a sync build that throws stages the error instead.
  virtual void build(Ref& ref) = 0;
  // Makes the staged state current; true when it differs (==) from the one before.
  virtual bool commitStaged() = 0;
  virtual void afterCommit() {}
  // The current build is over: a late result of it must be dropped.
  virtual void expired() {}
  virtual bool hasWaiters() const { return false; }
  // Disposal: the value (and a notifier) goes, waiters wake.
  virtual void released() {}

  ProviderContainer* owner = nullptr;
  Key key;
  bool autoDispose = false;
  std::uint64_t sequence = 0;

  std::vector<Dependency> dependencies;  // watched by the current build
  std::vector<Read> reads;               // read by the current build: decides what a nested container shares
  std::vector<ElementBase*> dependents;  // elements that watch this one, in the order they started
  std::vector<std::shared_ptr<ListenerSlot>> listeners;  // in the order they subscribed

  Freshness freshness = Freshness::dirty;
  bool building = false;
  bool disposed = false;
  bool disposeCheckPosted = false;
  std::uint64_t valueVersion = 0;
  std::uint64_t futureVersion = 0;
  std::exception_ptr error;  // a sync build failed: reads rethrow it
  std::exception_ptr stagedError;

  std::shared_ptr<RefState> refState;
  std::vector<std::function<void()>> disposers;
  std::vector<Subscription> buildSubscriptions;

 protected:
  ElementBase() = default;
};

template <class S>
class TypedElement : public ElementBase {
 public:
  const S& value() const {
    if (error) {
      std::rethrow_exception(error);
    }
    if (!state) {
      throw base::StateError("The provider has no value yet");
    }
    return *state;
  }

  bool commitStaged() override {
    if (stagedError) {
      error = std::exchange(stagedError, nullptr);
      state.reset();
      staged.reset();
      return true;
    }
    if (!staged) {
      return false;
    }
    bool changed = true;
    if constexpr (std::equality_comparable<S>) {
      changed = error || !state || !(*state == *staged);
    }
    error = nullptr;
    if (changed) {
      // An equal value keeps the old object, so references to it stay valid.
      state.reset();
      state.emplace(std::move(*staged));
    }
    staged.reset();
    return changed;
  }

  void released() override {
    staged.reset();
    state.reset();
  }

  std::optional<S> state;
  std::optional<S> staged;
};

// The common part of every provider: its identity, whether it is disposed when unused, and how to make
// its element.
class ProviderBase {
 public:
  virtual ~ProviderBase() = default;
  const Key& key() const { return _key; }
  bool autoDispose() const { return _autoDispose; }
  virtual std::shared_ptr<ElementBase> createElement() const = 0;

 protected:
  ProviderBase(Key key, bool autoDispose) : _key(std::move(key)), _autoDispose(autoDispose) {}
  ProviderBase(const ProviderBase&) = default;
  ProviderBase& operator=(const ProviderBase&) = default;

 private:
  Key _key;
  bool _autoDispose;
};

// Something that `read` and `watch` accept: a provider, or its `.notifier()` or `.future()`.
template <class R>
concept Readable = requires(const R& readable, ElementBase& element) {
  { readable.provider() } -> std::convertible_to<const ProviderBase&>;
  { R::aspect } -> std::convertible_to<Aspect>;
  readable.get(element);
};

// Something that `listen` accepts: a provider, whose value the listener receives.
template <class P>
concept Listenable = Readable<P> && requires {
  typename P::State;
} &&(P::aspect == Aspect::value);

template <class F>
concept FamilyLike = requires(const F& family) {
  { family.familyOrigin() } -> std::same_as<const void*>;
};

using ElementFactory = std::function<std::shared_ptr<ElementBase>(const Key& key)>;

void addDependency(ElementBase& dependent, ElementBase& target, Aspect aspect);
void recordRead(ElementBase& reader, const std::shared_ptr<ElementBase>& target);
// Publishes a state staged outside a build (a notifier's setState, an async result).
void commitChange(ElementBase& element);
void postDisposeCheck(const std::shared_ptr<ElementBase>& element);
const FailureSink& failureSink(const ElementBase& element);

}  // namespace detail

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
  // A nested container (a test player's app). It has its own values for what it overrides and for
  // everything built from those, decided when it first uses each provider; everything else it shares with
  // `parent`, which must outlive it.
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
  friend class Subscription;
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
  void handUp(const std::shared_ptr<Element>& element);
  bool sharesWith(const Element& candidate) const;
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
