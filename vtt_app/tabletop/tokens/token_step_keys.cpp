/*
 * Turns arrow key events into whole-cell steps and repeats them on a timer. The held keys are one
 * shared list, and stepOnce sums it afresh each time, so a key let go changes the next step's
 * direction while the timer runs on. A new key-down steps at once and, if that moved, arms a
 * one-shot delay whose callback steps again and then replaces itself with the periodic timer.
 */
#include "vtt_app/tabletop/tokens/token_step_keys.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace app {

namespace {

std::optional<std::pair<int, int>> cellStepOfKey(int key) {
  switch (key) {
    case Qt::Key_Left:
      return std::pair{-1, 0};
    case Qt::Key_Right:
      return std::pair{1, 0};
    case Qt::Key_Up:
      return std::pair{0, -1};
    case Qt::Key_Down:
      return std::pair{0, 1};
    default:
      return std::nullopt;
  }
}

}  // namespace

TokenStepKeys::TokenStepKeys(std::function<StepOutcome(int, int)> step, std::shared_ptr<platform::Clock> clock)
    : _step(std::move(step)), _clock(clock ? std::move(clock) : std::make_shared<platform::SystemClock>()) {}

TokenStepKeys::~TokenStepKeys() = default;

KeyResult TokenStepKeys::keyEvent(const platform::KeyEvent& event) {
  if (!cellStepOfKey(event.key)) return KeyResult::ignored;
  if (!event.down) {
    std::erase(_held, event.key);
    if (_held.empty()) stopRepeat();
    return KeyResult::handled;
  }
  // The keyboard's own repeat: the timer drives repetition.
  if (event.autoRepeat) return KeyResult::handled;
  // Checked only after key-up, so an arrow let go while Ctrl is down still leaves the held list.
  if (event.modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return KeyResult::ignored;
  if (std::ranges::find(_held, event.key) == _held.end()) _held.push_back(event.key);
  stopRepeat();
  if (stepOnce()) startDelay();
  return KeyResult::handled;
}

void TokenStepKeys::release() {
  _held.clear();
  stopRepeat();
}

// Left and Up held give (-1, 0) + (0, -1) = (-1, -1); Left and Right give (0, 0), which is still
// passed on. An empty step function counts as not moved.
bool TokenStepKeys::stepOnce() {
  int dx = 0;
  int dy = 0;
  for (int key : _held) {
    // Dereferenced unchecked: keyEvent adds a key only after cellStepOfKey accepted it.
    const auto [x, y] = *cellStepOfKey(key);
    dx += x;
    dy += y;
  }
  return _step && _step(dx, dy) == StepOutcome::moved;
}

void TokenStepKeys::stopRepeat() { _repeat.cancel(); }

void TokenStepKeys::startDelay() {
  // The clock keeps a firing timer's callback alive, so a step that releases the keys (and cancels the
  // timer) from inside it is safe.
  _repeat = _clock->singleShot(std::chrono::milliseconds(repeatDelayMs), [this] {
    if (!stepOnce()) {
      stopRepeat();
      return;
    }
    _repeat = _clock->periodic(std::chrono::milliseconds(repeatIntervalMs), [this] {
      if (!stepOnce()) stopRepeat();
    });
  });
}

}  // namespace app
