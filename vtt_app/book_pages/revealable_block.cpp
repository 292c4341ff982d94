/*
 * Lays out a block's view beside its controls and passes presses to callbacks instead of changing
 * state itself. The row reads its options once, when made, so a changed state needs a new row. A
 * pulse goes from setPulse to play, which counts it and calls back at once, then leaves the
 * animation to a later turn of the event loop, where each step sets the eye's scale.
 */
#include "vtt_app/book_pages/revealable_block.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

#include "vtt_app/book/book_revealer.h"
#include "vtt_app/book/show_on_table_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

// The eye.

void RevealEye::setScale(double scale) {
  if (scale == _scale) return;
  _scale = scale;
  update();
}

void RevealEye::paintPress(QPainter& painter, const BrindlePressState& state) {
  // Scaling the painter leaves the widget's size alone, so the row's layout stays still; the row's
  // 18 pixel icon reaches 24.3 at scale 1.35, within its 28 pixel box.
  if (_scale != 1.0) {
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(_scale, _scale);
    painter.translate(-centre);
  }
  BrindleIconButton::paintPress(painter, state);
}

// The pulse.

RevealPulse::RevealPulse(RevealEye& eye, bool pulse, std::function<void()> onPulsed) : QObject(&eye), _eye(eye) {
  setPulse(pulse, std::move(onPulsed));
}

void RevealPulse::setPulse(bool pulse, std::function<void()> onPulsed) {
  // Compared before _pulse is overwritten; a call that is not a rise drops its onPulsed uncalled.
  const bool rising = pulse && !_pulse;
  _pulse = pulse;
  if (rising) play(onPulsed);
}

bool RevealPulse::running() const { return _animation && _animation->state() == QAbstractAnimation::Running; }

double RevealPulse::scaleAt(double t) { return 1.0 + 0.35 * curves::easeInOut(1.0 - std::abs(2.0 * t - 1.0)); }

void RevealPulse::play(const std::function<void()>& onPulsed) {
  ++_plays;
  // Cleared at once, so the rebuild this may cause does not pulse again.
  if (onPulsed) onPulsed();
  const QPointer<RevealPulse> self = this;
  QTimer::singleShot(0, this, [self] {
    // Asked only here, so the count and the callback happen under reduced motion too.
    if (!self || BrindleMotion::reduced(&self->_eye)) return;
    if (!self->_animation) {
      self->_animation = new QVariantAnimation(self);
      self->_animation->setDuration(durationMs);
      self->_animation->setStartValue(0.0);
      self->_animation->setEndValue(1.0);
      connect(self->_animation, &QVariantAnimation::valueChanged, self,
              [eye = &self->_eye](const QVariant& t) { eye->setScale(scaleAt(t.toDouble())); });
      connect(self->_animation, &QVariantAnimation::finished, self, [eye = &self->_eye] { eye->setScale(1.0); });
    }
    // start() does nothing while the animation runs, so a new pulse must stop the old one to begin
    // again from 0.
    self->_animation->stop();
    self->_animation->start();
  });
}

// The row.

QString RevealableBlock::eyeTooltip(bool revealed) {
  return revealed ? QStringLiteral("Hide from players: removes it from their Journal (the chat card stays)")
                  : QStringLiteral("Reveal to players: they'll see it in chat and their Journal");
}

RevealableBlock::RevealableBlock(RevealableBlockOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  const BookBlock& block = _options.block;
  setObjectName(QStringLiteral("book-revealable-") + block.id());
  setAccessibleName((_options.revealed ? QStringLiteral("Hide from players: ") : QStringLiteral("Reveal to players: ")) +
                    _options.label);
  auto* row = new QHBoxLayout(this);
  // The bar takes the first pixel, the inset the next eight.
  row->setContentsMargins(9, 0, 0, 0);
  row->setSpacing(4);
  if (_options.child) {
    _options.child->setParent(this);
    row->addWidget(_options.child, 1);
  } else {
    row->addStretch(1);
  }
  auto* controls = new QHBoxLayout;
  controls->setSpacing(0);
  if (_options.onShowOnTable) {
    const QString title = block.caption().isEmpty() ? _options.label : block.caption();
    std::function<void()> show;
    // Without an asset the button is still made, but with an empty handler.
    if (block.assetId()) show = _options.onShowOnTable;
    _showOnTable = new ShowOnTableButton(title, std::move(show), this);
    _showOnTable->setObjectName(QStringLiteral("book-block-show-on-table-") + block.id());
    controls->addWidget(_showOnTable, 0, Qt::AlignTop);
  }
  _eye = new RevealEye(_options.revealed ? icons::eye : icons::eyeOff, this);
  _eye->setObjectName(QStringLiteral("book-reveal-") + block.id());
  _eye->setIconSize(18);
  _eye->setBoxSize(28);
  _eye->setColor(_options.revealed ? palette::onSurface : palette::secondary);
  if (const std::optional<QString> why = whyNotRevealable(block)) {
    _eye->setTooltip(*why);
  } else {
    _eye->setTooltip(eyeTooltip(_options.revealed));
    _eye->setOnPressed([reveal = _options.onReveal, revealed = _options.revealed] {
      if (reveal) reveal(!revealed);
    });
  }
  // This may run onPulsed before it returns, while _pulse is still null, so the eye is fully set
  // up first.
  _pulse = new RevealPulse(*_eye, _options.pulse, _options.onPulsed);
  controls->addWidget(_eye, 0, Qt::AlignTop);
  row->addLayout(controls);
  row->setAlignment(controls, Qt::AlignTop);
}

void RevealableBlock::paintEvent(QPaintEvent*) {
  // The left margin stays without the bar, so revealing a block does not shift its view.
  if (!_options.revealed) return;
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, 1, height()), palette::tertiary);
}

}  // namespace app
