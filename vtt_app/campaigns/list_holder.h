#pragma once
// The shared part of the campaign area's list holders: an asynchronous list that changes only after the
// service answered, by a new list made from the one held when the answer arrives. A patch is skipped while
// no list is held (first loading, or failed without an earlier one) and when the holder is no longer the
// one the operation started on (disposed, or rebuilt since).
//
//   const auto started = begin();             // before the first co_await
//   Member answer = co_await repository->...;
//   patch(started, [&](const List& list) { ... return next; });
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/state/state.h"

namespace app {

template <class T>
class ListHolder : public platform::AsyncNotifier<std::vector<T>> {
 public:
  using List = std::vector<T>;

  // The list held now: data, or the data from before while it reloads or after a failure.
  const List* held() const {
    if (!this->mounted()) return nullptr;
    const auto& value = this->state().value();
    return value ? &*value : nullptr;
  }

 protected:
  // Which build an operation started on; count each build with `built()`.
  std::uint64_t begin() const { return _builds; }
  void built() { ++_builds; }
  bool stillCurrent(std::uint64_t started) const { return this->mounted() && started == _builds; }

  void patch(std::uint64_t started, const std::function<List(const List&)>& change) {
    if (!stillCurrent(started)) return;
    if (const List* list = held()) this->setData(change(*list));
  }

 private:
  std::uint64_t _builds = 0;
};

}  // namespace app
