#include "vtt_app/ui/brindle_toggle.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cassert>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

QColor mixSwitchColours(const QColor& from, const QColor& to, double t) {
  const auto mix = [t](float a, float b) { return a + static_cast<float>(t) * (b - a); };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                          mix(from.alphaF(), to.alphaF()));
}

}  // namespace

const BrindleSwitchStyle& BrindleSwitchStyle::standard() {
  static const BrindleSwitchStyle style{.border = palette::outline,
                                        .offFill = palette::secondaryContainer,
                                        .thumbOn = palette::onSurface,
                                        .thumbOff = palette::secondary,
                                        .focusRing = palette::selection,
                                        .check = palette::onSurface,
                                        .wash = BrindleWashStyle::standard()};
  return style;
}

// ---- track

BrindleSwitchTrack::BrindleSwitchTrack(QWidget* host, bool value, const BrindleSwitchStyle& style)
    : QObject(host), _host(host), _style(style), _value(value), _position(value ? 1 : 0) {
  _motion = new QVariantAnimation(this);
  _motion->setEasingCurve(curves::easeOutCubicCurve());
  connect(_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _position = v.toDouble();
    _host->update();
  });
}

void BrindleSwitchTrack::setValue(bool value) {
  if (value == _value) return;
  _value = value;
  _motion->stop();
  const double target = value ? 1 : 0;
  if (BrindleMotion::reduced(_host) || !_host->isVisible()) {
    _position = target;
    _host->update();
    return;
  }
  // From wherever the thumb stands, so a quick second toggle turns it around.
  _motion->setStartValue(_position);
  _motion->setEndValue(target);
  _motion->setDuration(_style.motion);
  _motion->start();
}

QRectF BrindleSwitchTrack::trackRect(const QRectF& area) const {
  return QRectF(area.center() - QPointF(_style.track.width() / 2, _style.track.height() / 2), _style.track);
}

QRectF BrindleSwitchTrack::thumbRect(const QRectF& area) const {
  const QRectF track = trackRect(area);
  const double inset = 1 + _style.trackPadding;
  const double start = track.left() + inset;
  const double end = track.right() - inset - _style.thumb;
  return QRectF(start + (end - start) * _position, track.center().y() - _style.thumb / 2, _style.thumb, _style.thumb);
}

QColor BrindleSwitchTrack::fillColor() const { return mixSwitchColours(_style.offFill, _style.border, _position); }

QColor BrindleSwitchTrack::thumbColor() const { return mixSwitchColours(_style.thumbOff, _style.thumbOn, _position); }

void BrindleSwitchTrack::paint(QPainter& painter, const QRectF& area, const BrindlePressState& state) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!state.enabled) painter.setOpacity(_style.disabledOpacity);
  const QRectF track = trackRect(area);
  const double radius = _style.trackRadius;
  if (state.enabled && state.focused) {
    // The focus ring: a hard shadow spread around the track, in place of the wash.
    const double spread = _style.focusSpread;
    painter.setPen(Qt::NoPen);
    painter.setBrush(_style.focusRing);
    painter.drawRoundedRect(track.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
  }
  painter.setPen(QPen(_style.border, 1));
  painter.setBrush(fillColor());
  painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(thumbColor());
  painter.drawEllipse(thumbRect(area));
  if (!state.focused) {
    const QColor wash = state.wash(_style.wash);
    if (wash.alpha() > 0) {
      painter.setBrush(wash);
      painter.drawRoundedRect(track, radius, radius);
    }
  }
  painter.restore();
}

std::function<void()> brindleToggleTap(std::function<void(bool)> onChanged, std::function<bool()> value) {
  if (!onChanged) return {};
  // Copies, so a callback that rebuilds or deletes the control runs to its end.
  return [onChanged = std::move(onChanged), value = std::move(value)] { onChanged(!value()); };
}

// ---- checkbox box

void paintBrindleCheckboxBox(QPainter& painter, const QRectF& area, bool value, bool enabled,
                             const BrindleSwitchStyle& style) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!enabled) painter.setOpacity(style.disabledOpacity);
  const QRectF box(area.center() - QPointF(style.box / 2, style.box / 2), QSizeF(style.box, style.box));
  const double inset = style.boxBorder / 2;
  painter.setPen(QPen(style.border, style.boxBorder));
  painter.setBrush(value ? QBrush(style.border) : QBrush(Qt::NoBrush));
  painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), style.boxRadius - inset, style.boxRadius - inset);
  if (value) {
    const double glyph = style.checkGlyph;
    paintIcon(painter, icons::check, QRectF(box.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
              style.check);
  }
  painter.restore();
}

// ---- the control

BrindleToggle::BrindleToggle(BrindleToggleLook look, bool value, std::function<void(bool)> onChanged, QWidget* parent,
                             const BrindleSwitchStyle& style)
    : BrindlePress(parent), _look(look), _style(style), _value(value) {
  if (_look == BrindleToggleLook::switchTrack) _track = new BrindleSwitchTrack(this, value, _style);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setOnChanged(std::move(onChanged));
}

const BrindleSwitchTrack& BrindleToggle::track() const {
  assert(_track);
  return *_track;
}

QSize BrindleToggle::sizeHint() const {
  return _look == BrindleToggleLook::switchTrack ? _style.switchTarget : _style.checkboxTarget;
}

void BrindleToggle::setValue(bool value) {
  _value = value;
  if (_track) _track->setValue(value);
  refresh();
}

void BrindleToggle::setOnChanged(std::function<void(bool)> onChanged) {
  _onChanged = std::move(onChanged);
  if (_look == BrindleToggleLook::switchTrack) {
    setOnTap([this] {
      if (const auto tap = brindleToggleTap(_onChanged, [this] { return _value; })) tap();
    });
  } else {
    setOnTap(brindleToggleTap(_onChanged, [this] { return _value; }));
  }
  refresh();
}

void BrindleToggle::refresh() {
  BrindleSemantics semantics = this->semantics().value_or(BrindleSemantics{});
  semantics.checked = _value;
  setSemantics(semantics);
  update();
}

void BrindleToggle::paintPress(QPainter& painter, const BrindlePressState& state) {
  const QRectF target(rect());
  if (_track) {
    _track->paint(painter, target, state);
    return;
  }
  fillRounded(painter, target, _style.targetRadius, state.wash(_style.wash));
  paintBrindleCheckboxBox(painter, target, _value, state.enabled, _style);
}

}  // namespace app
