/*
 * Runs timers on a virtual millisecond count that moves only in advance. The clock and its timer
 * handles share one State: the clock owns it and keeps the timers there by id, while a handle
 * holds a weak pointer and an id, so it may outlive the clock. Dropping a handle cancels its
 * timer. Wall-clock shifts are kept apart and enter only into now, never into due times.
 */
#include "platform/state/fake_clock.h"

#include <cstdint>
#include <map>
#include <string>

#include "base/errors.h"

namespace platform {

struct FakeClock::State {
  struct Entry {
    std::int64_t due;
    std::int64_t interval;  // 0 for a one-shot timer
    // Shared so that advance can hold the callback while it runs, even if the timer's entry is
    // erased meanwhile.
    std::shared_ptr<std::function<void()>> callback;
  };

  base::Timestamp start;
  std::int64_t elapsed = 0;     // virtual milliseconds since the clock was made; what timers run on
  std::int64_t wallOffset = 0;  // what advanceWallClock added, in milliseconds
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, Entry> timers;  // by id, which is also the order of starting

  std::uint64_t add(std::int64_t delay, std::int64_t interval, std::function<void()> callback) {
    const std::uint64_t id = nextId++;
    timers.emplace(id, Entry{elapsed + delay, interval, std::make_shared<std::function<void()>>(std::move(callback))});
    return id;
  }
};

namespace {

class FakeTimer final : public detail::TimerControl {
 public:
  FakeTimer(std::weak_ptr<FakeClock::State> state, std::uint64_t id) : _state(std::move(state)), _id(id) {}
  ~FakeTimer() override { FakeTimer::cancel(); }

  void cancel() override {
    if (std::shared_ptr<FakeClock::State> state = _state.lock()) {
      // Erasing an id that is no longer there does nothing, so cancelling after a one-shot timer
      // fired is harmless.
      state->timers.erase(_id);
    }
    _state.reset();
  }

  bool isActive() const override {
    std::shared_ptr<FakeClock::State> state = _state.lock();
    return state && state->timers.contains(_id);
  }

 private:
  std::weak_ptr<FakeClock::State> _state;
  std::uint64_t _id;
};

}  // namespace

FakeClock::FakeClock(base::Timestamp start) : _state(std::make_shared<State>()) { _state->start = start; }

FakeClock::~FakeClock() = default;

base::Timestamp FakeClock::now() const {
  return _state->start.plusMicros((_state->elapsed + _state->wallOffset) * 1000);
}

Timer FakeClock::singleShot(Duration delay, std::function<void()> callback) {
  detail::checkTimerDelay("delay", delay, false);
  return Timer(std::make_unique<FakeTimer>(_state, _state->add(delay.count(), 0, std::move(callback))));
}

Timer FakeClock::periodic(Duration interval, std::function<void()> callback) {
  detail::checkTimerDelay("interval", interval, true);
  return Timer(
      std::make_unique<FakeTimer>(_state, _state->add(interval.count(), interval.count(), std::move(callback))));
}

void FakeClock::advance(Duration step) {
  if (step.count() < 0) {
    throw base::ArgumentError("step", "must be >= 0", std::to_string(step.count()));
  }
  // Keeps the state alive should a callback destroy the clock.
  std::shared_ptr<State> state = _state;
  const std::int64_t end = state->elapsed + step.count();
  while (true) {
    auto next = state->timers.end();
    for (auto it = state->timers.begin(); it != state->timers.end(); ++it) {
      // The search starts afresh each round because callbacks may add or cancel timers. The strict
      // < keeps the lowest id among equal due times.
      if (it->second.due <= end && (next == state->timers.end() || it->second.due < next->second.due)) {
        next = it;
      }
    }
    if (next == state->timers.end()) {
      break;
    }
    // Set before the call, so now() in the callback gives the timer's due time, and a timer
    // started there counts from it.
    state->elapsed = next->second.due;
    std::shared_ptr<std::function<void()>> callback = next->second.callback;
    if (next->second.interval > 0) {
      // Rescheduled or erased before the callback runs, so the callback may cancel its own timer.
      // With an interval of 4, advancing 10 from zero fires at 4 and 8 and leaves 12 as the next
      // due time.
      next->second.due += next->second.interval;
    } else {
      state->timers.erase(next);
    }
    (*callback)();
  }
  state->elapsed = end;
}

void FakeClock::advanceWallClock(Duration step) { _state->wallOffset += step.count(); }

std::size_t FakeClock::activeTimers() const { return _state->timers.size(); }

}  // namespace platform
