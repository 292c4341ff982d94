#pragma once
// The select tool's arrow keys: held keys add up to one step of whole cells (Left and Up together step
// diagonally), each key-down steps at once, and a held key repeats on its own timer (300 ms, then every
// 150 ms) rather than on the keyboard's repeat, until a step moves nothing or the keys are let go.
//
//   TokenStepKeys steps([&](int dx, int dy) { return interaction.stepSelection(dx, dy); });
//   if (steps.keyEvent(event) == KeyResult::handled) return;
//   steps.release();   // focus lost, tool switched, a step refused by the service
//
// UI thread only; the timers run on its event loop through the given clock.
#include <functional>
#include <memory>
#include <vector>

#include "platform/game/game_events.h"
#include "platform/state/clock.h"
#include "vtt_app/tabletop/camera/table_input.h"

namespace app {

enum class StepOutcome { none, moved, blocked };

class TokenStepKeys {
 public:
  static constexpr int repeatDelayMs = 300;
  static constexpr int repeatIntervalMs = 150;

  // `step` moves the selection by whole cells and says what happened; `clock` runs the repeat (null: the
  // system's).
  explicit TokenStepKeys(std::function<StepOutcome(int dx, int dy)> step,
                         std::shared_ptr<platform::Clock> clock = nullptr);
  TokenStepKeys(const TokenStepKeys&) = delete;
  TokenStepKeys& operator=(const TokenStepKeys&) = delete;
  ~TokenStepKeys();

  KeyResult keyEvent(const platform::KeyEvent& event);
  // Forgets every held key and stops the repeat.
  void release();

  // The arrow keys held, in the order pressed.
  const std::vector<int>& held() const { return _held; }
  bool isRepeating() const { return _repeat.isActive(); }

 private:
  bool stepOnce();
  void stopRepeat();
  void startDelay();

  std::function<StepOutcome(int, int)> _step;
  std::shared_ptr<platform::Clock> _clock;
  std::vector<int> _held;
  platform::Timer _repeat;
};

}  // namespace app
