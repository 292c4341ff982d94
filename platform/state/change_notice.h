#pragma once
// The listeners of a change that carries no value: the owner says that something changed and each listener
// reads what it watches. Told in the order they started, with ListenerList's safety against listeners that
// add, cancel or notify again.
//
//   platform::Subscription listen(std::function<void()> onChange) const { return _changes.add(std::move(onChange)); }
//   void moved() { _changes.notify(); }
#include <functional>
#include <utility>
#include <variant>

#include "platform/state/listener_list.h"
#include "platform/state/subscription.h"

namespace platform {

class ChangeNotice {
 public:
  [[nodiscard]] Subscription add(std::function<void()> onChange) {
    return _listeners.add([onChange = std::move(onChange)](const std::monostate&) { onChange(); });
  }

  void notify() { _listeners.notify(std::monostate{}); }

 private:
  ListenerList<std::monostate> _listeners;
};

}  // namespace platform
