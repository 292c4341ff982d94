/*
 * Runs the base painting first, then lays the wash over it. The colour comes from the live press
 * state, not from the state handed to paintPress(), and a press without focus or hover adds none.
 */
#include "vtt_app/ui/brindle_pressable.h"

#include <QPainter>

namespace app {

BrindlePressable::BrindlePressable(QWidget* parent, const BrindleWashStyle& wash) : BrindlePress(parent), _wash(wash) {}

QColor BrindlePressable::pressableWash() const {
  const BrindlePressState state = pressState();
  if (!_showWash || !state.enabled) return Qt::transparent;
  if (state.focused) return _wash.focus;
  if (state.hovered) return _wash.hover;
  return Qt::transparent;
}

void BrindlePressable::paintPress(QPainter& painter, const BrindlePressState& state) {
  BrindlePress::paintPress(painter, state);
  const QColor wash = pressableWash();
  if (wash.alpha() == 0) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(wash);
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

}  // namespace app
