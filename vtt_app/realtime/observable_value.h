#pragma once
// One value that others watch: `set` tells the listeners, synchronously and in the order they started,
// only when the new value differs (==). Listening works through a const reference, so an owner can hand
// out `std::shared_ptr<const ObservableValue<T>>` for others to watch while only it changes the value.
//
//   auto status = std::make_shared<app::ObservableValue<RealtimeStatus>>(RealtimeStatus::offline);
//   app::ListenerHandle listening = status->listen([](RealtimeStatus now) { ... });  // ends with the handle
//   status->set(RealtimeStatus::live);
//
// A listener may cancel itself or others and may set the value again (the newest value is then told in a
// later round). Everything runs on the UI thread.
#include <concepts>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "vtt_app/realtime/listener_handle.h"

namespace app {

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
    std::vector<std::weak_ptr<Listener>> listeners;
    for (const auto& weak : _listeners) {
      if (!weak.expired()) listeners.push_back(weak);
    }
    _listeners = listeners;
    for (const auto& weak : listeners) {
      // A listener cancelled by an earlier one is not told; each gets the value as it is now.
      if (auto listener = weak.lock(); listener && *listener) (*listener)(_value);
    }
  }

  [[nodiscard]] ListenerHandle listen(std::function<void(const T&)> onChange) const {
    auto slot = std::make_shared<Listener>(std::move(onChange));
    _listeners.push_back(slot);
    return ListenerHandle(slot);
  }

 private:
  using Listener = std::function<void(const T&)>;

  T _value;
  mutable std::vector<std::weak_ptr<Listener>> _listeners;
};

}  // namespace app
