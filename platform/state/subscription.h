#pragma once
// A listener's lifetime, the one kind every watched thing in the app hands out: the provider container's
// listeners, observable values and the optimistic state. Destroying, reassigning or cancelling it ends the
// listener; own it as a member of the widget or object that listens, so that it ends with its owner. A
// default Subscription is inactive. It may outlive what it listens to.
#include <memory>
#include <utility>

namespace platform {

namespace detail {

// What a Subscription ends; each kind of listener list has its own.
struct SubscriptionSlot {
  virtual ~SubscriptionSlot() = default;
  virtual void end() = 0;
  virtual bool isActive() const = 0;
};

}  // namespace detail

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<detail::SubscriptionSlot> slot) : _slot(std::move(slot)) {}
  Subscription(Subscription&& other) noexcept : _slot(std::move(other._slot)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      _slot = std::move(other._slot);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    if (!_slot) return;
    std::shared_ptr<detail::SubscriptionSlot> slot = std::move(_slot);
    slot->end();
  }
  bool isActive() const { return _slot && _slot->isActive(); }

 private:
  std::shared_ptr<detail::SubscriptionSlot> _slot;
};

}  // namespace platform
