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

TokenStepKeys::TokenStepKeys(std::function<StepOutcome(int, int)> step) : _step(std::move(step)) {}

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
  if (event.modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return KeyResult::ignored;
  if (std::ranges::find(_held, event.key) == _held.end()) _held.push_back(event.key);
  stopRepeat();
  if (stepOnce()) startRepeat(repeatDelayMs, false);
  return KeyResult::handled;
}

void TokenStepKeys::release() {
  _held.clear();
  stopRepeat();
}

bool TokenStepKeys::stepOnce() {
  int dx = 0;
  int dy = 0;
  for (int key : _held) {
    const auto [x, y] = *cellStepOfKey(key);
    dx += x;
    dy += y;
  }
  return _step && _step(dx, dy) == StepOutcome::moved;
}

void TokenStepKeys::stopRepeat() {
  if (!_repeat) return;
  // Often called from inside the timer's own signal (a refused step releases the keys): let the event loop
  // delete it.
  _repeat->stop();
  _repeat.release()->deleteLater();
}

void TokenStepKeys::startRepeat(int delayMs, bool periodic) {
  _repeat = std::make_unique<QTimer>();
  _repeat->setSingleShot(!periodic);
  _repeat->setInterval(delayMs);
  QTimer* timer = _repeat.get();
  QObject::connect(timer, &QTimer::timeout, [this, periodic, timer] {
    const bool moved = stepOnce();
    // The step may have released the keys, and with them this timer.
    if (_repeat.get() != timer) return;
    if (!moved) {
      stopRepeat();
    } else if (!periodic) {
      stopRepeat();
      startRepeat(repeatIntervalMs, true);
    }
  });
  _repeat->start();
}

}  // namespace app
