#pragma once
// The time and the timers, behind an interface: code with long timers (a 45 s watchdog, a 20 s command
// time-out, an update check every 6 hours) reads `clockProvider`, and its tests override it with a
// FakeClock that they advance, so they run in virtual time instead of sleeping.
//
//   Timer _watchdog;  // a member: the timer ends with its owner
//   _watchdog = clock.singleShot(45s, [this] { closeSocket(); });
//   _watchdog = {};   // cancels it
//
// Everything runs on the thread that made the clock.
#include <chrono>
#include <functional>
#include <memory>

#include "base/timestamp.h"
#include "platform/state/detached_task.h"
#include "platform/state/provider.h"

namespace platform {

namespace detail {

class TimerControl {
 public:
  virtual ~TimerControl() = default;  // cancels
  virtual void cancel() = 0;
  virtual bool isActive() const = 0;
};

}  // namespace detail

// A started timer. Destroying or reassigning it cancels the timer; a default Timer is inactive.
class Timer {
 public:
  Timer() = default;
  explicit Timer(std::unique_ptr<detail::TimerControl> control) : _control(std::move(control)) {}

  void cancel();
  // A one-shot timer is active until it fires or is cancelled, a periodic one until it is cancelled.
  bool isActive() const;

 private:
  std::unique_ptr<detail::TimerControl> _control;
};

class Clock {
 public:
  using Duration = std::chrono::milliseconds;

  virtual ~Clock() = default;
  // The wall-clock time (UTC).
  virtual base::Timestamp now() const = 0;
  // Calls `callback` once, `delay` (>= 0) from now.
  [[nodiscard]] virtual Timer singleShot(Duration delay, std::function<void()> callback) = 0;
  // Calls `callback` every `interval` (> 0) from now on.
  [[nodiscard]] virtual Timer periodic(Duration interval, std::function<void()> callback) = 0;
};

// The system's time and Qt's timers (precise ones: a 6-hour timer must not drift by minutes). A callback
// that throws is reported to `onFailure`; it never reaches Qt's event loop.
class SystemClock final : public Clock {
 public:
  explicit SystemClock(FailureSink onFailure = {});
  ~SystemClock() override;

  base::Timestamp now() const override;
  Timer singleShot(Duration delay, std::function<void()> callback) override;
  Timer periodic(Duration interval, std::function<void()> callback) override;

  struct Host;

 private:
  std::shared_ptr<Host> _host;
};

// The clock of the app; tests override it with a FakeClock.
inline const Provider<std::shared_ptr<Clock>> clockProvider{
    [](Ref&) -> std::shared_ptr<Clock> { return std::make_shared<SystemClock>(); }};

namespace detail {

// Throws an ArgumentError naming `name` unless `delay` is within what a timer takes (and > 0 when
// `positive`).
void checkTimerDelay(const char* name, Clock::Duration delay, bool positive);

}  // namespace detail

}  // namespace platform
