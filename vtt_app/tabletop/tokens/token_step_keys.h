#pragma once
// The select tool's arrow keys: held keys add up to one step of whole cells (Left and Up together step
// diagonally), each key-down steps at once, and a held key repeats on its own timer (300 ms, then every
// 150 ms) rather than on the keyboard's repeat, until a step moves nothing or the keys are let go.
//
//   TokenStepKeys steps([&](int dx, int dy) { return interaction.stepSelection(dx, dy); });
//   if (steps.keyEvent(event) == KeyResult::handled) return;
//   steps.release();   // focus lost, tool switched, a step refused by the service
//
// UI thread only; the timers run on its event loop.
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/game/game_events.h"
#include "vtt_app/tabletop/camera/table_input.h"

namespace app {

enum class StepOutcome { none, moved, blocked };

class TokenStepKeys {
 public:
  static constexpr int repeatDelayMs = 300;
  static constexpr int repeatIntervalMs = 150;

  // `step` moves the selection by whole cells and says what happened.
  explicit TokenStepKeys(std::function<StepOutcome(int dx, int dy)> step);
  TokenStepKeys(const TokenStepKeys&) = delete;
  TokenStepKeys& operator=(const TokenStepKeys&) = delete;
  ~TokenStepKeys();

  KeyResult keyEvent(const platform::KeyEvent& event);
  // Forgets every held key and stops the repeat.
  void release();

  // The arrow keys held, in the order pressed.
  const std::vector<int>& held() const { return _held; }
  bool isRepeating() const { return _repeat != nullptr; }

 private:
  bool stepOnce();
  void stopRepeat();
  void startRepeat(int delayMs, bool periodic);

  std::function<StepOutcome(int, int)> _step;
  std::vector<int> _held;
  std::unique_ptr<QTimer> _repeat;
};

}  // namespace app
