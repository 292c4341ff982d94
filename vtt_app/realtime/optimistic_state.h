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
// while being told (that throws base::StateError). A fold given to `apply` or `confirm` that throws leaves
// the object as it was and reaches the caller. A pending fold that throws while it is replayed (over a
// confirmation, a reset or a settle) is dropped and reported to `onDropped`: the confirmed value is always
// committed, and no fold can stay pending for good. Everything runs on the UI thread.
#include <QString>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "platform/state/listener_list.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {

template <std::equality_comparable T>
class OptimisticState {
 public:
  using Fold = std::function<T(const T&)>;
  // Told of each pending fold dropped because it threw on replay: its id and the error.
  using OnDropped = std::function<void(const QString& id, std::exception_ptr error)>;

  // `onDropped` empty: a warn line in the shared app log.
  explicit OptimisticState(T initial, OnDropped onDropped = {})
      : _confirmed(initial), _value(std::move(initial)), _onDropped(std::move(onDropped)) {}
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
    commit(_confirmed, replay(_confirmed, kept));
  }

  // Folds a confirmed change into the confirmed value and replays the pending folds over it.
  void confirm(const Fold& fold) {
    guard();
    T confirmed = fold(_confirmed);
    Replay replayed = replay(confirmed, _pending);
    commit(std::move(confirmed), std::move(replayed));
  }

  // Replaces the confirmed value (a new snapshot) and replays the pending folds over it.
  void reset(T confirmed) {
    guard();
    Replay replayed = replay(confirmed, _pending);
    commit(std::move(confirmed), std::move(replayed));
  }

  [[nodiscard]] platform::Subscription listen(std::function<void(const T&)> onChange) {
    return _listeners.add(std::move(onChange));
  }

 private:
  using Entry = std::pair<QString, Fold>;

  void guard() const {
    if (_notifying) throw base::StateError("An optimistic state cannot change while it tells its listeners");
  }

  // The pending folds applied in order; a fold that throws is left out of the value and of `kept`.
  struct Replay {
    T value;
    std::vector<Entry> kept;
    std::vector<std::pair<QString, std::exception_ptr>> dropped;
  };

  static Replay replay(const T& confirmed, const std::vector<Entry>& pending) {
    Replay result{confirmed, {}, {}};
    result.kept.reserve(pending.size());
    for (const auto& entry : pending) {
      try {
        result.value = entry.second(result.value);
        result.kept.push_back(entry);
      } catch (...) {
        result.dropped.emplace_back(entry.first, std::current_exception());
      }
    }
    return result;
  }

  void commit(T confirmed, Replay replayed) {
    _confirmed = std::move(confirmed);
    _pending = std::move(replayed.kept);
    for (auto& [id, error] : replayed.dropped) reportDropped(id, error);
    set(std::move(replayed.value));
  }

  void reportDropped(const QString& id, std::exception_ptr error) noexcept {
    try {
      if (_onDropped) {
        _onDropped(id, error);
      } else {
        AppLog::shared().add(LogLevel::warn, QStringLiteral("ws"),
                             QStringLiteral("dropped the pending change of command ") + id, error);
      }
    } catch (...) {
      // Reporting is best effort; the state is already consistent.
    }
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
  OnDropped _onDropped;
  platform::ListenerList<T> _listeners;
  bool _notifying = false;
};

}  // namespace app
