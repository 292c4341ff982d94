#pragma once
// Ends a listener registration when destroyed or cancelled; may outlive what it listens to.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace app {

class ListenerHandle {
 public:
  ListenerHandle() = default;
  explicit ListenerHandle(std::shared_ptr<void> slot) : _slot(std::move(slot)) {}
  void cancel() { _slot.reset(); }
  bool isActive() const { return _slot != nullptr; }

 private:
  std::shared_ptr<void> _slot;
};

// The listeners of one watched value, told in the order they started. A listener held only by its handle
// ends with it; one cancelled by an earlier listener during a round is not told.
template <typename T>
class ListenerList {
 public:
  [[nodiscard]] ListenerHandle add(std::function<void(const T&)> onChange) {
    auto slot = std::make_shared<Listener>(std::move(onChange));
    _listeners.push_back(slot);
    return ListenerHandle(slot);
  }

  // Safe against listeners that add, cancel or notify again: each round walks its own copy.
  void notify(const T& value) {
    std::vector<std::weak_ptr<Listener>> listeners;
    for (const auto& weak : _listeners) {
      if (!weak.expired()) listeners.push_back(weak);
    }
    _listeners = listeners;
    for (const auto& weak : listeners) {
      if (auto listener = weak.lock(); listener && *listener) (*listener)(value);
    }
  }

 private:
  using Listener = std::function<void(const T&)>;
  std::vector<std::weak_ptr<Listener>> _listeners;
};

}  // namespace app
