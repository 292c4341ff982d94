#pragma once
// Ends a listener registration when destroyed or cancelled; may outlive what it listens to.
#include <memory>
#include <utility>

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

}  // namespace app
