#pragma once
// The listeners of one watched value (ObservableValue, the optimistic state, the table camera), told in the
// order they started. A listener lives as long as its Subscription; one cancelled by an earlier listener
// during a round is not told.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/state/subscription.h"

namespace platform {

template <typename T>
class ListenerList {
 public:
  [[nodiscard]] Subscription add(std::function<void(const T&)> onChange) {
    auto slot = std::make_shared<Slot>(std::move(onChange));
    _listeners.push_back(slot);
    return Subscription(slot);
  }

  // Safe against listeners that add, cancel or notify again: each round walks its own copy.
  void notify(const T& value) {
    std::vector<std::weak_ptr<Slot>> listeners;
    for (const auto& weak : _listeners) {
      if (!weak.expired()) listeners.push_back(weak);
    }
    _listeners = listeners;
    for (const auto& weak : listeners) {
      if (auto listener = weak.lock(); listener && listener->active && listener->onChange) listener->onChange(value);
    }
  }

 private:
  // Held by the Subscription only, so the list sees it expire when the subscription ends.
  struct Slot final : detail::SubscriptionSlot {
    explicit Slot(std::function<void(const T&)> callback) : onChange(std::move(callback)) {}
    void end() override { active = false; }
    bool isActive() const override { return active; }
    std::function<void(const T&)> onChange;
    bool active = true;
  };

  std::vector<std::weak_ptr<Slot>> _listeners;
};

}  // namespace platform
