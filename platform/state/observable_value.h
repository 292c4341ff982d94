#pragma once
// One value that others watch: `set` tells the listeners, synchronously and in the order they started,
// only when the new value differs (==). Listening works through a const reference, so an owner can hand
// out `std::shared_ptr<const ObservableValue<T>>` for others to watch while only it changes the value.
// `listen` gives the same Subscription as the provider container's: the listener ends with it.
//
//   auto status = std::make_shared<platform::ObservableValue<RealtimeStatus>>(RealtimeStatus::offline);
//   platform::Subscription listening = status->listen([](RealtimeStatus now) { ... });
//   status->set(RealtimeStatus::live);
//
// A listener may cancel itself or others and may set the value again (the newest value is then told in a
// later round). Everything runs on the UI thread.
#include <concepts>
#include <functional>
#include <utility>

#include "platform/state/listener_list.h"
#include "platform/state/subscription.h"

namespace platform {

template <std::equality_comparable T>
class ObservableValue {
 public:
  explicit ObservableValue(T initial) : _value(std::move(initial)) {}
  ObservableValue(const ObservableValue&) = delete;
  ObservableValue& operator=(const ObservableValue&) = delete;

  const T& value() const { return _value; }

  void set(T next) {
    if (next == _value) return;
    _value = std::move(next);
    // Each listener gets the value as it is when its turn comes.
    _listeners.notify(_value);
  }

  [[nodiscard]] Subscription listen(std::function<void(const T&)> onChange) const {
    return _listeners.add(std::move(onChange));
  }

 private:
  T _value;
  mutable ListenerList<T> _listeners;
};

}  // namespace platform
