#pragma once
// Notifiers: objects that hold an immutable state and change it through their own operations. A notifier
// is made once per provider element and survives rebuilds (its build runs again when something it watched
// changes, and gives the state afresh); it is destroyed when the provider is disposed. `setState` tells the
// listeners, synchronously and in subscription order, only when the new state differs (==).
//
//   class Counter final : public platform::Notifier<int> {
//    public:
//     void increment() { setState(state() + 1); }
//    private:
//     int build(platform::Ref&) override { return 0; }
//   };
//   inline const platform::NotifierProvider<Counter> counterProvider;
//
//   container.read(counterProvider.notifier()).increment();
//   int count = container.read(counterProvider);
//
// A notifier operation that awaits must not touch the notifier after its object is gone: take
// `auto alive = keepAlive();` first, then check `mounted()` after each co_await.
#include <qcoro/qcorotask.h>

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/state/async_value.h"
#include "platform/state/provider.h"
#include "platform/state/provider_container.h"

namespace platform {

namespace detail {

struct NotifierAccess;

class NotifierBase : public std::enable_shared_from_this<NotifierBase> {
 public:
  NotifierBase(const NotifierBase&) = delete;
  NotifierBase& operator=(const NotifierBase&) = delete;
  virtual ~NotifierBase() = default;

  // False once the provider was disposed; then the notifier must not change its state or use its Ref.
  bool mounted() const { return _element != nullptr; }

 protected:
  NotifierBase() = default;

  // The Ref of the current build: for reading, invalidating and listening from the notifier's operations.
  Ref ref() const { return element().ref(); }
  // Keeps this object alive (not mounted) while an operation awaits.
  std::shared_ptr<void> keepAlive() { return shared_from_this(); }

  ElementBase& element() const {
    if (!_element) {
      throw base::StateError("The notifier was disposed");
    }
    return *_element;
  }

 private:
  friend struct NotifierAccess;
  ElementBase* _element = nullptr;
};

}  // namespace detail

template <class T>
class Notifier : public detail::NotifierBase {
 public:
  using State = T;

  // Throws a StateError before the first build has finished.
  const T& state() const { return static_cast<detail::TypedElement<T>&>(element()).value(); }

 protected:
  // The first state, and the state after each rebuild.
  virtual T build(Ref& ref) = 0;
  void setState(T next) {
    auto& typed = static_cast<detail::TypedElement<T>&>(element());
    if (typed.building) {
      throw base::StateError("A notifier cannot set its state while it builds");
    }
    typed.staged.reset();
    typed.staged.emplace(std::move(next));
    detail::commitChange(typed);
  }

 private:
  friend struct detail::NotifierAccess;
};

// A notifier whose state arrives later: `build` is a coroutine, and the state is loading, data or an error.
// `setState` replaces the state at once; a build still running replaces it again when it ends.
template <class T>
class AsyncNotifier : public detail::NotifierBase {
 public:
  using State = AsyncValue<T>;
  using Value = T;

  const AsyncValue<T>& state() const { return static_cast<detail::TypedElement<AsyncValue<T>>&>(element()).value(); }

 protected:
  virtual QCoro::Task<T> build(Ref& ref) = 0;
  void setState(AsyncValue<T> next) {
    auto& async = static_cast<detail::AsyncElement<T>&>(element());
    if (async.building) {
      throw base::StateError("A notifier cannot set its state while it builds");
    }
    async.stage(std::move(next));
    detail::commitChange(async);
  }
  void setData(T value) { setState(AsyncValue<T>::data(std::move(value))); }

 private:
  friend struct detail::NotifierAccess;
};

namespace detail {

template <class N>
concept SyncNotifierType = std::derived_from<N, Notifier<typename N::State>>;
template <class N>
concept AsyncNotifierType = requires {
  typename N::Value;
}
&&std::derived_from<N, AsyncNotifier<typename N::Value>>;
template <class N>
concept NotifierType = SyncNotifierType<N> || AsyncNotifierType<N>;

struct NotifierAccess {
  static void attach(NotifierBase& notifier, ElementBase* element) { notifier._element = element; }
  template <class T>
  static T build(Notifier<T>& notifier, Ref& ref) {
    return notifier.build(ref);
  }
  template <class T>
  static QCoro::Task<T> build(AsyncNotifier<T>& notifier, Ref& ref) {
    return notifier.build(ref);
  }
};

template <class N>
std::shared_ptr<N> checkedNotifier(std::shared_ptr<N> notifier) {
  if (!notifier) {
    throw base::StateError("A notifier factory gave no notifier");
  }
  return notifier;
}

template <class N>
class NotifierElement final : public TypedElement<typename N::State> {
 public:
  explicit NotifierElement(std::shared_ptr<N> notifier) : _notifier(checkedNotifier(std::move(notifier))) {
    NotifierAccess::attach(*_notifier, this);
  }
  ~NotifierElement() override {
    if (_notifier) {
      NotifierAccess::attach(*_notifier, nullptr);
    }
  }
  N& notifier() const { return *_notifier; }
  void build(Ref& ref) override {
    this->staged.reset();
    this->staged.emplace(NotifierAccess::build(static_cast<Notifier<typename N::State>&>(*_notifier), ref));
  }
  void released() override {
    TypedElement<typename N::State>::released();
    NotifierAccess::attach(*_notifier, nullptr);
    _notifier.reset();
  }

 private:
  std::shared_ptr<N> _notifier;
};

template <class N>
class AsyncNotifierElement final : public AsyncElement<typename N::Value> {
 public:
  explicit AsyncNotifierElement(std::shared_ptr<N> notifier) : _notifier(checkedNotifier(std::move(notifier))) {
    NotifierAccess::attach(*_notifier, this);
  }
  ~AsyncNotifierElement() override {
    if (_notifier) {
      NotifierAccess::attach(*_notifier, nullptr);
    }
  }
  N& notifier() const { return *_notifier; }
  void build(Ref& ref) override {
    std::shared_ptr<N> notifier = _notifier;
    this->start(
        ref,
        [notifier](Ref& buildRef) {
          return NotifierAccess::build(static_cast<AsyncNotifier<typename N::Value>&>(*notifier), buildRef);
        },
        notifier);
  }
  void released() override {
    NotifierAccess::attach(*_notifier, nullptr);
    _notifier.reset();
    AsyncElement<typename N::Value>::released();
  }

 private:
  std::shared_ptr<N> _notifier;
};

// The value type of an asynchronous notifier (for `.future()`); void for the others.
template <class N>
struct NotifierValue {
  using type = void;
};
template <AsyncNotifierType N>
struct NotifierValue<N> {
  using type = typename N::Value;
};

template <class N>
using NotifierElementFor = std::conditional_t<AsyncNotifierType<N>, AsyncNotifierElement<N>, NotifierElement<N>>;

}  // namespace detail

// What `provider.notifier()` names: reading it gives the notifier; watching it never rebuilds the watcher.
template <class P>
class NotifierOf final : public detail::ProviderHandle<P> {
 public:
  using NotifierClass = typename P::NotifierClass;
  static constexpr detail::Aspect aspect = detail::Aspect::notifier;

  using detail::ProviderHandle<P>::ProviderHandle;
  static NotifierClass& get(detail::ElementBase& element) {
    return static_cast<detail::NotifierElementFor<NotifierClass>&>(element).notifier();
  }
};

template <detail::NotifierType N>
class NotifierProvider final : public detail::ProviderBase {
 public:
  using NotifierClass = N;
  using State = typename N::State;
  using Value = typename detail::NotifierValue<N>::type;  // an asynchronous notifier's value
  using Factory = std::function<std::shared_ptr<N>()>;
  static constexpr detail::Aspect aspect = detail::Aspect::value;

  NotifierProvider() requires std::default_initializable<N>
      : NotifierProvider(detail::Key{this, nullptr}, false, [] { return std::make_shared<N>(); }) {}
  explicit NotifierProvider(AutoDispose) requires std::default_initializable<N>
      : NotifierProvider(detail::Key{this, nullptr}, true, [] { return std::make_shared<N>(); }) {}
  explicit NotifierProvider(Factory make) : NotifierProvider(detail::Key{this, nullptr}, false, std::move(make)) {}
  NotifierProvider(AutoDispose, Factory make) : NotifierProvider(detail::Key{this, nullptr}, true, std::move(make)) {}

  NotifierOf<NotifierProvider> notifier() const { return NotifierOf<NotifierProvider>(*this); }
  FutureOf<NotifierProvider> future() const requires detail::AsyncNotifierType<N> {
    return FutureOf<NotifierProvider>(*this);
  }

  const detail::ProviderBase& provider() const { return *this; }
  static const State& get(detail::ElementBase& element) {
    return static_cast<detail::TypedElement<State>&>(element).value();
  }
  std::shared_ptr<detail::ElementBase> createElement() const override {
    return std::make_shared<detail::NotifierElementFor<N>>(_make());
  }

 private:
  template <detail::NotifierType, detail::FamilyArgument>
  friend class NotifierFamily;
  NotifierProvider(detail::Key key, bool autoDispose, Factory make)
      : ProviderBase(std::move(key), autoDispose), _make(std::move(make)) {}

  Factory _make;
};

// One `NotifierProvider<N>` per argument; by default each notifier is constructed from its argument.
template <detail::NotifierType N, detail::FamilyArgument Arg>
class NotifierFamily final : public detail::FamilyCore<Arg, std::function<std::shared_ptr<N>(const Arg&)>> {
 public:
  using Factory = std::function<std::shared_ptr<N>(const Arg&)>;

  NotifierFamily() requires std::constructible_from<N, const Arg&>
      : detail::FamilyCore<Arg, Factory>(false, [](const Arg& arg) { return std::make_shared<N>(arg); }) {}
  explicit NotifierFamily(AutoDispose) requires std::constructible_from<N, const Arg&>
      : detail::FamilyCore<Arg, Factory>(true, [](const Arg& arg) { return std::make_shared<N>(arg); }) {}
  explicit NotifierFamily(Factory make) : detail::FamilyCore<Arg, Factory>(false, std::move(make)) {}
  NotifierFamily(AutoDispose, Factory make) : detail::FamilyCore<Arg, Factory>(true, std::move(make)) {}

  NotifierProvider<N> operator()(Arg arg) const {
    auto held = this->hold(std::move(arg));
    return NotifierProvider<N>(this->memberKey(held), this->_autoDispose,
                               [make = this->_build, held] { return (*make)(held->value); });
  }
};

// Replaces a notifier provider (or one family member) with notifiers from `make`, for example a subclass
// or one built with other arguments.
template <class N, class F>
requires std::convertible_to<std::invoke_result_t<F&>, std::shared_ptr<N>> Override
override(const NotifierProvider<N>& provider, F make) {
  typename NotifierProvider<N>::Factory factory(std::move(make));
  return Override(provider.key(), false,
                  [factory](const detail::Key&) { return std::make_shared<detail::NotifierElementFor<N>>(factory()); });
}

template <class N, class Arg, class F>
requires std::convertible_to<std::invoke_result_t<F&, const Arg&>, std::shared_ptr<N>> Override
override(const NotifierFamily<N, Arg>& family, F make) {
  typename NotifierFamily<N, Arg>::Factory factory(std::move(make));
  return Override(detail::Key{family.familyOrigin(), nullptr}, true, [factory](const detail::Key& key) {
    return std::make_shared<detail::NotifierElementFor<N>>(factory(detail::argumentOf<Arg>(key)));
  });
}

}  // namespace platform
