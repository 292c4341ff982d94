#pragma once
// The shared part of the campaign area's list holders: an asynchronous list that changes only after the
// service answered, by a new list made from the one held when the answer arrives. A patch is skipped while
// no list is held (first loading, or failed without an earlier one) and when the holder is no longer the
// one the operation started on (disposed, or rebuilt since). A load answered after a change was answered
// may predate that change, so it is asked again rather than shown.
//
//   const auto started = begin();             // before the first co_await
//   Member answer = co_await repository->...;
//   patch(started, [&](const List& list) { ... return next; });
//
//   for (;;) {                                // in build and reloads
//     const auto seen = changes();
//     List list = co_await repository->list();
//     if (unchanged(seen)) co_return list;
//   }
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
    ++_changes;
    if (const List* list = held()) this->setData(change(*list));
  }

  // A load notes `changes()` before it asks and, when answered, asks again unless `unchanged` since.
  std::uint64_t changes() const { return _changes; }
  bool unchanged(std::uint64_t seen) const { return seen == _changes; }

 private:
  std::uint64_t _builds = 0;
  std::uint64_t _changes = 0;
};

}  // namespace app
