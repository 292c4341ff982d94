#pragma once
// The inside of the provider container, which its headers need but no caller uses: provider identities
// (`Key`), what a dependent watches (`Aspect`), and the element of each used provider (`ElementBase`): its
// value, what it watched and read while building it, who watches it and its listeners. Nothing outside
// platform/state includes this header.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "platform/state/detached_task.h"
#include "platform/state/subscription.h"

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
// starts or a value is set directly, not when a round settles); or only the notifier object.
enum class Aspect { value, future, notifier };

}  // namespace detail

namespace detail {

struct RefState {
  ElementBase* element = nullptr;  // none once the build it was made for is over
};

struct ListenerSlot final : SubscriptionSlot {
  void end() override;
  bool isActive() const override;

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

}  // namespace platform
