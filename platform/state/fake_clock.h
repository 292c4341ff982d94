#pragma once
// A clock for tests: time stands still until the test advances it, and timers fire during `advance`, each
// at its own due time, in due order (timers due together fire in the order they were started).
//
//   auto clock = std::make_shared<platform::FakeClock>();
//   platform::ProviderContainer container({platform::override(platform::clockProvider, clock)});
//   ...
//   clock->advance(45s);  // the watchdog fires, and nothing sleeps
#include <cstddef>
#include <memory>

#include "platform/state/clock.h"

namespace platform {

class FakeClock final : public Clock {
 public:
  // 2024-01-01T00:00:00Z unless told otherwise.
  explicit FakeClock(base::Timestamp start = base::Timestamp::fromMillis(1'704'067'200'000));
  ~FakeClock() override;

  base::Timestamp now() const override;
  Timer singleShot(Duration delay, std::function<void()> callback) override;
  Timer periodic(Duration interval, std::function<void()> callback) override;

  // Moves time forward by `step` (>= 0), firing what falls due on the way; a timer started by a callback
  // fires within the same step when it falls due before its end. A callback that throws ends the step
  // there, with that exception.
  void advance(Duration step);
  // Moves the wall clock alone, as when the computer slept or its clock was set: no timer fires, and the
  // timers keep their schedule. `step` may be negative.
  void advanceWallClock(Duration step);
  // The timers that have not fired (one-shot) or been cancelled.
  std::size_t activeTimers() const;

  struct State;

 private:
  std::shared_ptr<State> _state;
};

}  // namespace platform
