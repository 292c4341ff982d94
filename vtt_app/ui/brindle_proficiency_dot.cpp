/*
 * Draws up to two dots for a proficiency value and repaints only when that value changes.
 */
#include "vtt_app/ui/brindle_proficiency_dot.h"

#include <QPainter>

#include "vtt_app/ui/palette.h"

namespace app {

BrindleProficiencyDot::BrindleProficiencyDot(rules::Proficiency proficiency, QWidget* parent)
    : QWidget(parent), _proficiency(proficiency) {
  setFixedSize(14, 14);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrindleProficiencyDot::setProficiency(rules::Proficiency proficiency) {
  if (proficiency == _proficiency) return;
  _proficiency = proficiency;
  update();
}

void BrindleProficiencyDot::paintEvent(QPaintEvent*) {
  // Any value besides these two gives 0 and leaves the slot empty.
  const int dots = _proficiency == rules::Proficiency::expertise ? 2 : _proficiency == rules::Proficiency::proficient ? 1 : 0;
  if (dots == 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette::primary);
  // At height 14 the top is (14 - 6) / 2 = 4; two dots span 0 to 6 and 8 to 14, filling the width.
  const double top = (height() - 6) / 2.0;
  for (int i = 0; i < dots; ++i) painter.drawEllipse(QRectF(i * 8.0, top, 6, 6));
}

}  // namespace app
