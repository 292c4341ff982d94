/*
 * Builds the folded drawer's bar and keeps its badge and tooltip in step with how many controls
 * fit. The constructor puts the controls in a DroppingRow, which reports its count to laidOut;
 * that waits for the event loop, stores the count in _shown and calls follow to update the unfold
 * button. The first show starts a fade unless motion is reduced. Button presses go out through the
 * callbacks in _options, and one left unset does nothing.
 */
#include "vtt_app/tabletop/tools/drawer_strip.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

#include "vtt_app/tabletop/commands/key_activator.h"
#include "vtt_app/tabletop/tools/dropping_row.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

// Without a tool the label is empty and the object name ends at its dash; without a home tool
// "Done" has no tooltip.
DrawerStrip::DrawerStrip(DrawerStripOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  const QString toolId = _options.tool ? QString::fromStdString(_options.tool->id()) : QString();
  setObjectName(QStringLiteral("drawer-strip-") + toolId);
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(stripHeight);

  auto* layout = new QHBoxLayout(this);
  // The bottom margin of 1 keeps the children off the line that paintEvent draws there.
  layout->setContentsMargins(12, 0, 12, 1);
  layout->setSpacing(0);
  auto* label = new QLabel(_options.tool ? QString::fromStdString(_options.tool->label()) : QString(), this);
  label->setObjectName(QStringLiteral("drawer-strip-label"));
  const TextStyle title = appTheme().text.titleSmall.withColor(palette::onSurface);
  label->setFont(title.font());
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, title.color);
  label->setPalette(colours);
  layout->addWidget(label);
  layout->addSpacing(12);

  auto* controls = new QWidget(this);
  controls->setObjectName(QStringLiteral("drawer-strip-controls"));
  _row = new DroppingRow([this](int count) { laidOut(count); }, controls);
  for (QWidget* control : _options.controls) {
    control->setParent(controls);
    _row->addWidget(control);
  }
  // The controls alone have a stretch factor, so they take the width the label and buttons leave,
  // and that width decides how many are shown.
  layout->addWidget(controls, 1);
  layout->addSpacing(8);

  _unfold = new BrindleIconButton(icons::chevronDown, nullptr);
  _unfold->setObjectName(QStringLiteral("drawer-unfold"));
  _unfold->setBoxSize(32);
  _unfold->setIconSize(18);
  _unfold->setOnPressed([this] {
    if (_options.onUnfold) _options.onUnfold();
  });
  _unfold->setFocusPolicy(Qt::NoFocus);  // after the callback, which makes a press focusable
  _badge = new BrindleBadge(_unfold, this);
  _badge->setObjectName(QStringLiteral("drawer-strip-more"));
  _badge->setColor(palette::onSurfaceVariant);
  layout->addWidget(_badge);
  layout->addSpacing(4);

  auto* done = new BrindleButton(QStringLiteral("Done"), BrindleButtonKind::text, this);
  done->setObjectName(QStringLiteral("drawer-strip-done"));
  if (_options.home) {
    done->setToolTip(QStringLiteral("Back to ") + QString::fromStdString(_options.home->label()) + QStringLiteral(" (") +
                     keyLabel(_options.home->shortcut()) + QLatin1Char(')'));
  }
  done->setOnPressed([this] {
    if (_options.onDone) _options.onDone();
  });
  done->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(done);
  // No count has been reported yet, so this sets the plain tooltip and leaves the badge off.
  follow();
}

DrawerStrip::~DrawerStrip() {
  // The animation deletes itself when it stops and the QPointer then turns null, so this acts only
  // on a fade still running.
  if (_fade) _fade->stop();
}

bool DrawerStrip::hidesControls() const {
  // With three controls and two shown this is true; before the first report it is false.
  return _shown.has_value() && *_shown < static_cast<int>(_options.controls.size());
}

void DrawerStrip::laidOut(int count) {
  if (_shown == count || _reportPending) return;
  // One pending report at a time; it takes the row's latest count, so a burst of layouts ends in one change.
  _reportPending = true;
  QPointer<DrawerStrip> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->_reportPending = false;
    const int latest = self->_row->shown();
    // A strip hidden by now keeps its old _shown, so the same count is still taken in when it is
    // reported again later.
    if (!self->isVisible() || self->_shown == latest) return;
    self->_shown = latest;
    self->follow();
  });
}

void DrawerStrip::follow() {
  const bool hidden = hidesControls();
  _badge->setShow(hidden);
  _unfold->setTooltip(hidden ? QStringLiteral("Unfold the drawer: it has more") : QStringLiteral("Unfold the drawer"));
}

void DrawerStrip::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_faded) return;
  // Set ahead of the reduced-motion check, so a strip first shown without a fade does not fade on
  // a later show either.
  _faded = true;
  if (BrindleMotion::reduced(this)) return;
  auto* effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(0);
  setGraphicsEffect(effect);
  _fade = new QPropertyAnimation(effect, "opacity", this);
  _fade->setDuration(fadeMs);
  _fade->setStartValue(0.0);
  _fade->setEndValue(1.0);
  // Removing the effect also deletes it, and the strip paints directly again instead of through an
  // offscreen image.
  connect(_fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
  _fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void DrawerStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette::surfaceContainer);
  painter.fillRect(QRect(0, height() - 1, width(), 1), palette::outlineVariant);
}

}  // namespace app
