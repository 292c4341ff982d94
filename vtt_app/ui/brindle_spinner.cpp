/*
 * Draws a three-quarter arc turned by a looping animation. Showing the widget starts the animation
 * unless motion is reduced, hiding it stops it, and each step only asks for a repaint, which reads
 * the angle back.
 */
#include "vtt_app/ui/brindle_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

constexpr int spinnerTurnMs = 900;
constexpr int spinnerStroke = 2;

}  // namespace

BrindleSpinner::BrindleSpinner(int size, QColor colour, QWidget* parent) : QWidget(parent), _colour(colour) {
  setObjectName(QStringLiteral("brindle-spinner"));
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QStringLiteral("Loading"));
  _turn = new QVariantAnimation(this);
  _turn->setStartValue(0.0);
  _turn->setEndValue(360.0);
  _turn->setDuration(spinnerTurnMs);
  // A count of -1 loops until stopped, which hideEvent does, so a hidden spinner causes no
  // repaints.
  _turn->setLoopCount(-1);
  connect(_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

bool BrindleSpinner::turning() const { return _turn->state() == QAbstractAnimation::Running; }

void BrindleSpinner::showEvent(QShowEvent*) {
  if (!BrindleMotion::reduced(this)) _turn->start();
}

void BrindleSpinner::hideEvent(QHideEvent*) { _turn->stop(); }

void BrindleSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(turning() ? _turn->currentValue().toDouble() : 0.0);
  painter.setPen(QPen(_colour, spinnerStroke, Qt::SolidLine, Qt::RoundCap));
  // Half the stroke lies outside the arc's path: at size 16 the radius is 7 and the outer edge
  // reaches 8, just inside the widget.
  const double radius = (width() - spinnerStroke) / 2.0;
  // Qt counts arc angles in sixteenths of a degree.
  painter.drawArc(QRectF(-radius, -radius, 2 * radius, 2 * radius), 0, 270 * 16);
}

}  // namespace app
