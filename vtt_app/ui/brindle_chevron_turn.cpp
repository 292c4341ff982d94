/*
 * Animates one number between 0 and 1, storing each step for the owner to read when it paints.
 */
#include "vtt_app/ui/brindle_chevron_turn.h"

#include <QVariantAnimation>
#include <QWidget>

#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

BrindleChevronTurn::BrindleChevronTurn(QWidget* owner, int durationMs)
    : QObject(owner), _owner(owner), _motion(new QVariantAnimation(this)), _duration(durationMs) {
  _motion->setEasingCurve(curves::easeOutCubicCurve());
  connect(_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _value = value.toDouble();
    _owner->update();
  });
}

void BrindleChevronTurn::turnTo(bool open) {
  // Stopped first, so a running turn cannot overwrite a value set at once below.
  _motion->stop();
  if (BrindleMotion::reduced(_owner)) {
    _value = open ? 1 : 0;
    _owner->update();
    return;
  }
  // A turn reversed at 0.4 goes back from 0.4 without a jump, taking the full duration.
  _motion->setStartValue(_value);
  _motion->setEndValue(open ? 1.0 : 0.0);
  _motion->setDuration(_duration);
  _motion->start();
}

}  // namespace app
