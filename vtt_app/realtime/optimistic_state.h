#pragma once
// A confirmed value plus the changes still in flight: the value pages see is the confirmed value with every
// pending fold applied, in the order the folds were added. A change shows at once (`apply`), and when its
// command fails, settling it makes the change vanish by recomputation, with no undo step.
//
//   app::OptimisticState<CampaignState> state(CampaignState());
//   state.apply(cmdId, [](const CampaignState& s) { return s.withToken(...); });   // shows at once
//   state.confirm([&](const CampaignState& s) { return s.apply(event); });        // pending folds replayed
//   state.settle(cmdId);                                                          // the fold is gone
//   auto listening = state.listen([](const CampaignState& now) { ... });          // ends with `listening`
//
// Listeners are told synchronously, only when the value changes (==), and must not change this object
// while being told (that throws base::StateError). A fold that throws leaves the object as it was and
// reaches the caller. Everything runs on the UI thread.
#include <QString>
#include <concepts>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "vtt_app/realtime/listener_handle.h"

namespace app {

template <std::equality_comparable T>
class OptimisticState {
 public:
  using Fold = std::function<T(const T&)>;

  explicit OptimisticState(T initial) : _confirmed(initial), _value(std::move(initial)) {}
  OptimisticState(const OptimisticState&) = delete;
  OptimisticState& operator=(const OptimisticState&) = delete;

  // The confirmed value with the pending folds applied.
  const T& value() const { return _value; }
  const T& confirmed() const { return _confirmed; }
  std::size_t pendingCount() const { return _pending.size(); }
  bool isPending(const QString& id) const {
    for (const auto& [pendingId, fold] : _pending) {
      if (pendingId == id) return true;
    }
    return false;
  }

  // Adds a pending fold and applies it to the current value.
  void apply(const QString& id, Fold fold) {
    guard();
    T next = fold(_value);
    _pending.emplace_back(id, std::move(fold));
    set(std::move(next));
  }

  // Removes every pending fold of `id`; recomputes when there was one.
  void settle(const QString& id) {
    guard();
    if (!isPending(id)) return;
    std::vector<Entry> kept;
    kept.reserve(_pending.size());
    for (const auto& entry : _pending) {
      if (entry.first != id) kept.push_back(entry);
    }
    T next = recompute(_confirmed, kept);
    _pending = std::move(kept);
    set(std::move(next));
  }

  // Folds a confirmed change into the confirmed value and replays the pending folds over it.
  void confirm(const Fold& fold) {
    guard();
    T confirmed = fold(_confirmed);
    T next = recompute(confirmed, _pending);
    _confirmed = std::move(confirmed);
    set(std::move(next));
  }

  // Replaces the confirmed value (a new snapshot) and replays the pending folds over it.
  void reset(T confirmed) {
    guard();
    T next = recompute(confirmed, _pending);
    _confirmed = std::move(confirmed);
    set(std::move(next));
  }

  [[nodiscard]] ListenerHandle listen(std::function<void(const T&)> onChange) {
    return _listeners.add(std::move(onChange));
  }

 private:
  using Entry = std::pair<QString, Fold>;

  void guard() const {
    if (_notifying) throw base::StateError("An optimistic state cannot change while it tells its listeners");
  }

  static T recompute(const T& confirmed, const std::vector<Entry>& pending) {
    T value = confirmed;
    for (const auto& [id, fold] : pending) value = fold(value);
    return value;
  }

  void set(T next) {
    if (next == _value) return;
    _value = std::move(next);
    _notifying = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{_notifying};
    _listeners.notify(_value);
  }

  T _confirmed;
  T _value;
  std::vector<Entry> _pending;
  ListenerList<T> _listeners;
  bool _notifying = false;
};

}  // namespace app
