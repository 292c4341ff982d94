#pragma once
// Providers of values: `Provider<T>` builds a value from a Ref, `AsyncProvider<T>` a value that arrives
// later (`AsyncValue<T>`, awaitable through `.future()`), and `Family` / `AsyncFamily` make one provider per
// argument. Notifiers, which hold state that changes, are in notifier.h; state.h has the overview.
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/state/async_value.h"
#include "platform/state/completion.h"
#include "platform/state/detached_task.h"
#include "platform/state/provider_container.h"

namespace platform {

// Marks a provider or family that is disposed as soon as nothing watches or listens to it any more.
struct AutoDispose {
  explicit AutoDispose() = default;
};
inline constexpr AutoDispose autoDispose{};

namespace detail {

template <class T>
class ValueElement final : public TypedElement<T> {
 public:
  explicit ValueElement(std::function<T(Ref&)> build) : _build(std::move(build)) {}
  void build(Ref& ref) override {
    this->staged.reset();
    this->staged.emplace(_build(ref));
  }

 private:
  std::function<T(Ref&)> _build;
};

// The element of everything asynchronous: a build starts a task, the state goes to loading (keeping the
// previous data) and then to the task's data or error. A result that a newer build or disposal overtook is
// dropped.
template <class T>
class AsyncElement : public TypedElement<AsyncValue<T>> {
 public:
  using Run = std::function<QCoro::Task<T>(Ref&)>;

  // Settles with the current round's data or throws its error; waits while it loads.
  static QCoro::Task<T> future(std::shared_ptr<AsyncElement> self) {
    while (!self->disposed && self->loadingNow()) {
      if (!self->_round) self->_round = std::make_shared<Completion<>>(Wake::now);
      co_await self->_round->wait();
    }
    if (self->disposed || !self->state) {
      throw base::StateError("The provider was disposed before its value was ready");
    }
    if (self->state->hasError()) {
      std::rethrow_exception(self->state->exception());
    }
    co_return *self->state->value();
  }

  // A value or state set directly (a notifier's setState, a fixed override); a new round of the future.
  void stage(AsyncValue<T> next) {
    this->staged.reset();
    this->staged.emplace(std::move(next));
    _newRound = true;
  }

  bool hasWaiters() const override { return _round && _round->hasWaiters(); }

 protected:
  // Stages the loading state and starts `run`. `keepAlive` lives as long as the task runs.
  void start(Ref& ref, Run run, std::shared_ptr<void> keepAlive) {
    const std::uint64_t generation = ++_generation;
    _early.reset();
    stage(this->state ? AsyncValue<T>::loading().withPrevious(*this->state) : AsyncValue<T>::loading());
    auto self = std::static_pointer_cast<AsyncElement>(this->shared_from_this());
    detach(runBuild(self, generation, ref, std::move(run), std::move(keepAlive)), "Building a provider",
           failureSink(*this));
  }

  bool commitStaged() override {
    if (_early) {
      // The task ended during its own build: publish its result in place of the loading state.
      AsyncValue<T> result = this->staged ? _early->withPrevious(*this->staged) : std::move(*_early);
      _early.reset();
      this->staged.reset();
      this->staged.emplace(std::move(result));
    }
    if (std::exchange(_newRound, false)) {
      ++this->futureVersion;
    }
    return TypedElement<AsyncValue<T>>::commitStaged();
  }

  void afterCommit() override {
    if (!loadingNow()) {
      wakeWaiters();
    }
  }

  void expired() override { ++_generation; }

  void released() override {
    TypedElement<AsyncValue<T>>::released();
    wakeWaiters();
  }

 private:
  static QCoro::Task<void> runBuild(std::weak_ptr<AsyncElement> weak, std::uint64_t generation, Ref ref, Run run,
                                    [[maybe_unused]] std::shared_ptr<void> keepAlive) {
    std::optional<AsyncValue<T>> result;
    try {
      result.emplace(AsyncValue<T>::data(co_await run(ref)));
    } catch (...) {
      result.emplace(AsyncValue<T>::error(std::current_exception()));
    }
    if (std::shared_ptr<AsyncElement> self = weak.lock()) {
      self->settle(generation, std::move(*result));
    }
  }

  void settle(std::uint64_t generation, AsyncValue<T> result) {
    if (this->disposed || generation != _generation) {
      return;
    }
    if (this->building) {
      _early.emplace(std::move(result));
      return;
    }
    this->staged.reset();
    this->staged.emplace(this->state ? result.withPrevious(*this->state) : std::move(result));
    commitChange(*this);
  }

  bool loadingNow() const { return !this->state || this->state->isLoading(); }

  // Ends the round the waiters of `future` wait on; each checks again whether it must wait another.
  void wakeWaiters() {
    if (!hasWaiters()) {
      return;
    }
    std::exchange(_round, nullptr)->settle();
    if (!this->disposed) {
      postDisposeCheck(this->shared_from_this());
    }
  }

  std::uint64_t _generation = 0;
  bool _newRound = false;
  std::optional<AsyncValue<T>> _early;
  std::shared_ptr<Completion<>> _round;  // what `future` waits on while loading
};

template <class T>
class AsyncProviderElement final : public AsyncElement<T> {
 public:
  explicit AsyncProviderElement(typename AsyncElement<T>::Run run) : _run(std::move(run)) {}
  void build(Ref& ref) override { this->start(ref, _run, nullptr); }

 private:
  typename AsyncElement<T>::Run _run;
};

// An asynchronous provider overridden with a fixed state.
template <class T>
class FixedAsyncElement final : public AsyncElement<T> {
 public:
  explicit FixedAsyncElement(AsyncValue<T> value) : _value(std::move(value)) {}
  void build(Ref&) override { this->stage(_value); }

 private:
  AsyncValue<T> _value;
};

// A family's shared part: its identity (this object), its build and whether its members auto-dispose.
template <class Arg, class Build>
class FamilyCore {
 public:
  FamilyCore(const FamilyCore&) = delete;
  FamilyCore& operator=(const FamilyCore&) = delete;
  const void* familyOrigin() const { return this; }

 protected:
  FamilyCore(bool autoDispose, Build build)
      : _build(std::make_shared<const Build>(std::move(build))), _autoDispose(autoDispose) {}
  ~FamilyCore() = default;

  std::shared_ptr<const ArgHolder<Arg>> hold(Arg arg) const {
    return std::make_shared<const ArgHolder<Arg>>(std::move(arg));
  }
  Key memberKey(std::shared_ptr<const ArgHolder<Arg>> arg) const { return Key{this, std::move(arg)}; }

  std::shared_ptr<const Build> _build;
  bool _autoDispose;
};

template <class Arg>
concept FamilyArgument = std::equality_comparable<Arg> && std::copy_constructible<Arg>;

// What `.future()` and `.notifier()` return: the provider, read another way.
template <class P>
class ProviderHandle {
 public:
  explicit ProviderHandle(P provider) : _provider(std::move(provider)) {}
  const ProviderBase& provider() const { return _provider; }

 private:
  P _provider;
};

}  // namespace detail

// What `provider.future()` names: watching or reading it gives a `QCoro::Task<T>` that settles with the
// provider's current round (waiting while it loads) or throws its error. Watching it rebuilds the watcher
// only when a new round starts, not when one settles.
template <class P>
class FutureOf final : public detail::ProviderHandle<P> {
 public:
  using Value = typename P::Value;
  static constexpr detail::Aspect aspect = detail::Aspect::future;

  using detail::ProviderHandle<P>::ProviderHandle;
  static QCoro::Task<Value> get(detail::ElementBase& element) {
    return detail::AsyncElement<Value>::future(
        std::static_pointer_cast<detail::AsyncElement<Value>>(element.shared_from_this()));
  }
};

template <class T>
class Provider final : public detail::ProviderBase {
 public:
  using State = T;
  using Build = std::function<T(Ref&)>;
  static constexpr detail::Aspect aspect = detail::Aspect::value;

  explicit Provider(Build build) : Provider(detail::Key{this, nullptr}, false, std::move(build)) {}
  Provider(AutoDispose, Build build) : Provider(detail::Key{this, nullptr}, true, std::move(build)) {}

  const detail::ProviderBase& provider() const { return *this; }
  static const T& get(detail::ElementBase& element) { return static_cast<detail::TypedElement<T>&>(element).value(); }
  std::shared_ptr<detail::ElementBase> createElement() const override {
    return std::make_shared<detail::ValueElement<T>>(_build);
  }

 private:
  template <class, detail::FamilyArgument>
  friend class Family;
  Provider(detail::Key key, bool autoDispose, Build build)
      : ProviderBase(std::move(key), autoDispose), _build(std::move(build)) {}

  Build _build;
};

template <class T>
class AsyncProvider final : public detail::ProviderBase {
 public:
  using State = AsyncValue<T>;
  using Value = T;
  using Build = std::function<QCoro::Task<T>(Ref&)>;
  static constexpr detail::Aspect aspect = detail::Aspect::value;

  explicit AsyncProvider(Build build) : AsyncProvider(detail::Key{this, nullptr}, false, std::move(build)) {}
  AsyncProvider(AutoDispose, Build build) : AsyncProvider(detail::Key{this, nullptr}, true, std::move(build)) {}

  FutureOf<AsyncProvider> future() const { return FutureOf<AsyncProvider>(*this); }

  const detail::ProviderBase& provider() const { return *this; }
  static const AsyncValue<T>& get(detail::ElementBase& element) {
    return static_cast<detail::TypedElement<AsyncValue<T>>&>(element).value();
  }
  std::shared_ptr<detail::ElementBase> createElement() const override {
    return std::make_shared<detail::AsyncProviderElement<T>>(_build);
  }

 private:
  template <class, detail::FamilyArgument>
  friend class AsyncFamily;
  AsyncProvider(detail::Key key, bool autoDispose, Build build)
      : ProviderBase(std::move(key), autoDispose), _build(std::move(build)) {}

  Build _build;
};

// One `Provider<T>` per argument: `family(arg)` names the member; equal arguments name the same one.
template <class T, detail::FamilyArgument Arg>
class Family final : public detail::FamilyCore<Arg, std::function<T(Ref&, const Arg&)>> {
 public:
  using Build = std::function<T(Ref&, const Arg&)>;

  explicit Family(Build build) : detail::FamilyCore<Arg, Build>(false, std::move(build)) {}
  Family(AutoDispose, Build build) : detail::FamilyCore<Arg, Build>(true, std::move(build)) {}

  Provider<T> operator()(Arg arg) const {
    auto held = this->hold(std::move(arg));
    return Provider<T>(this->memberKey(held), this->_autoDispose,
                       [build = this->_build, held](Ref& ref) { return (*build)(ref, held->value); });
  }
};

// One `AsyncProvider<T>` per argument.
template <class T, detail::FamilyArgument Arg>
class AsyncFamily final : public detail::FamilyCore<Arg, std::function<QCoro::Task<T>(Ref&, const Arg&)>> {
 public:
  using Build = std::function<QCoro::Task<T>(Ref&, const Arg&)>;

  explicit AsyncFamily(Build build) : detail::FamilyCore<Arg, Build>(false, std::move(build)) {}
  AsyncFamily(AutoDispose, Build build) : detail::FamilyCore<Arg, Build>(true, std::move(build)) {}

  AsyncProvider<T> operator()(Arg arg) const {
    auto held = this->hold(std::move(arg));
    return AsyncProvider<T>(this->memberKey(held), this->_autoDispose,
                            [build = this->_build, held](Ref& ref) { return (*build)(ref, held->value); });
  }
};

// ---- overrides ----

// Replaces a provider (or one family member) with a fixed value.
template <class T, class V>
requires(std::constructible_from<T, V> && !std::invocable<V&, Ref&>) Override
    override(const Provider<T>& provider, V&& value) {
  auto fixed = std::make_shared<const T>(std::forward<V>(value));
  return Override(provider.key(), false, [fixed](const detail::Key&) {
    return std::make_shared<detail::ValueElement<T>>([fixed](Ref&) { return T(*fixed); });
  });
}

// Replaces a provider (or one family member) with another build.
template <class T, std::invocable<Ref&> F>
Override override(const Provider<T>& provider, F build) {
  typename Provider<T>::Build replacement(std::move(build));
  return Override(provider.key(), false,
                  [replacement](const detail::Key&) { return std::make_shared<detail::ValueElement<T>>(replacement); });
}

// Replaces every member of a family with another build.
template <class T, class Arg, std::invocable<Ref&, const Arg&> F>
Override override(const Family<T, Arg>& family, F build) {
  typename Family<T, Arg>::Build replacement(std::move(build));
  return Override(detail::Key{family.familyOrigin(), nullptr}, true, [replacement](const detail::Key& key) {
    const Arg& arg = detail::argumentOf<Arg>(key);
    return std::make_shared<detail::ValueElement<T>>([replacement, arg](Ref& ref) { return replacement(ref, arg); });
  });
}

// Replaces an asynchronous provider with fixed data, or with a fixed state (loading for ever, an error).
template <class T, class V>
requires((std::constructible_from<T, V> ||
          std::same_as<std::remove_cvref_t<V>, AsyncValue<T>>)&&!std::invocable<V&, Ref&>) Override
    override(const AsyncProvider<T>& provider, V&& value) {
  AsyncValue<T> fixed = [&] {
    if constexpr (std::same_as<std::remove_cvref_t<V>, AsyncValue<T>>) {
      return AsyncValue<T>(std::forward<V>(value));
    } else {
      return AsyncValue<T>::data(T(std::forward<V>(value)));
    }
  }();
  return Override(provider.key(), false,
                  [fixed](const detail::Key&) { return std::make_shared<detail::FixedAsyncElement<T>>(fixed); });
}

template <class T, std::invocable<Ref&> F>
Override override(const AsyncProvider<T>& provider, F build) {
  typename AsyncProvider<T>::Build replacement(std::move(build));
  return Override(provider.key(), false, [replacement](const detail::Key&) {
    return std::make_shared<detail::AsyncProviderElement<T>>(replacement);
  });
}

template <class T, class Arg, std::invocable<Ref&, const Arg&> F>
Override override(const AsyncFamily<T, Arg>& family, F build) {
  typename AsyncFamily<T, Arg>::Build replacement(std::move(build));
  return Override(detail::Key{family.familyOrigin(), nullptr}, true, [replacement](const detail::Key& key) {
    const Arg& arg = detail::argumentOf<Arg>(key);
    return std::make_shared<detail::AsyncProviderElement<T>>(
        [replacement, arg](Ref& ref) { return replacement(ref, arg); });
  });
}

}  // namespace platform
