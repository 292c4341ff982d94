/*
 * Two controls that show a value and report the change a user asks for: a switch that paints
 * itself and slides its thumb, and a text field that checks what was typed when it loses the
 * focus. Neither takes over the new value by itself. Each calls its callback and keeps its old
 * value until the owner answers with setValue().
 */
#include "vtt_app/tabletop/grid/grid_panel_controls.h"

#include <QEasingCurve>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "vtt_app/tabletop/grid/grid_panel_model.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

// Mixes each channel linearly, alpha included: 0.2 towards 0.6 at t = 0.25 gives 0.3. `t` has to
// stay within 0 to 1, which the switch's position does.
QColor mixedGridSwitchColour(const QColor& from, const QColor& to, double t) {
  return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                          static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                          static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                          static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

}  // namespace

// Built on the first call and then shared, so the returned reference stays valid.
const GridPanelSwitchStyle& GridPanelSwitchStyle::standard() {
  static const GridPanelSwitchStyle style{.border = palette::outline,
                                          .onFill = palette::outline,
                                          .offFill = palette::secondaryContainer,
                                          .onThumb = palette::onSurface,
                                          .offThumb = palette::secondary,
                                          .wash = BrindleWashStyle::standard()};
  return style;
}

GridPanelSwitch::GridPanelSwitch(QWidget* parent, const GridPanelSwitchStyle& style)
    : BrindlePress(parent), _style(style) {
  _motion = new QVariantAnimation(this);
  _motion->setDuration(_style.motionMs);
  _motion->setEasingCurve(QEasingCurve::OutCubic);
  // `_position` runs from 0 (off) to 1 (on) and drives both the thumb's place and the colours;
  // `_value` has already changed when the motion starts.
  connect(_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& at) {
    _position = at.toDouble();
    update();
  });
  setFixedSize(sizeHint());
  setSemantics(BrindleSemantics{.checked = false});
}

void GridPanelSwitch::setValue(bool value) {
  if (value == _value) return;
  _value = value;
  setSemantics(BrindleSemantics{.checked = value});
  _motion->stop();
  const double target = value ? 1 : 0;
  // With reduced motion, or while the switch is hidden, the thumb jumps to its end.
  if (BrindleMotion::reduced(this) || !isVisible()) {
    _position = target;
    update();
    return;
  }
  // Starts from where the thumb is now, so a change halfway through turns it round without a jump.
  _motion->setStartValue(_position);
  _motion->setEndValue(target);
  _motion->start();
}

void GridPanelSwitch::setOnChanged(std::function<void(bool)> onChanged) {
  _onChanged = std::move(onChanged);
  if (!_onChanged) {
    setOnTap(nullptr);
    return;
  }
  setOnTap([this] {
    // The copy keeps the callback alive during the call even if it calls setOnChanged() and so
    // replaces `_onChanged`.
    const auto onChanged = _onChanged;
    onChanged(!_value);
  });
}

void GridPanelSwitch::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  if (!state.enabled) painter.setOpacity(_style.disabledOpacity);
  const QRectF track(QPointF((width() - _style.track.width()) / 2, (height() - _style.track.height()) / 2),
                     _style.track);
  const double radius = track.height() / 2;
  painter.setPen(QPen(_style.border, 1));
  painter.setBrush(mixedGridSwitchColour(_style.offFill, _style.onFill, _position));
  // Inset by half a pixel so that the one pixel wide border lies wholly inside the track.
  painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  // With a track 40 wide, padding 2 and a thumb of 16, the travel is 20: the thumb's left edge
  // goes from 2 to 22.
  const double travel = track.width() - 2 * _style.innerPadding - _style.thumb;
  const double left = track.left() + _style.innerPadding + travel * _position;
  painter.setPen(Qt::NoPen);
  painter.setBrush(mixedGridSwitchColour(_style.offThumb, _style.onThumb, _position));
  painter.drawEllipse(QRectF(left, track.center().y() - _style.thumb / 2, _style.thumb, _style.thumb));
  // Painted last so that it tints the track and the thumb together.
  const QColor wash = state.wash(_style.wash);
  if (wash.alpha() > 0) {
    painter.setBrush(wash);
    painter.drawRoundedRect(track, radius, radius);
  }
}

GridPanelField* GridPanelField::forNumber(const QString& key, double maximum, double minimum, Commit commit,
                                          QWidget* parent) {
  Parse parse = [maximum, minimum](const QString& typed) -> std::optional<Value> {
    // The bounds change places here: numberIn() takes the minimum first.
    if (const std::optional<double> number = GridPanelModel::numberIn(typed, minimum, maximum)) return *number;
    return std::nullopt;
  };
  return new GridPanelField(key, 72, std::move(parse), std::move(commit), parent);
}

GridPanelField* GridPanelField::forText(const QString& key, int maximumLength, Commit commit, QWidget* parent) {
  Parse parse = [maximumLength](const QString& typed) -> std::optional<Value> {
    // Trimmed before it is measured, so spaces at the ends do not count. Blank or overlong text is
    // refused, not shortened.
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > maximumLength) return std::nullopt;
    return trimmed;
  };
  return new GridPanelField(key, 56, std::move(parse), std::move(commit), parent);
}

GridPanelField::GridPanelField(const QString& key, int width, Parse parse, Commit commit, QWidget* parent)
    : QLineEdit(parent), _parse(std::move(parse)), _commit(std::move(commit)) {
  setObjectName(key);
  setFixedWidth(width);
  setFocusPolicy(Qt::StrongFocus);
  setTextMargins(0, 0, 0, 0);
}

QString GridPanelField::shown(const Value& value) {
  if (const double* number = std::get_if<double>(&value)) return GridPanelModel::shownNumber(*number);
  return std::get<QString>(value);
}

void GridPanelField::setValue(double value) { setCurrent(value); }

void GridPanelField::setValue(const QString& value) { setCurrent(value); }

void GridPanelField::setCurrent(Value value) {
  if (_value == value) return;
  _value = std::move(value);
  // While the user is typing, the text is left alone; apply() later compares it with the new
  // value.
  if (!hasFocus()) setText(shown(*_value));
}

void GridPanelField::apply() {
  // Compares the text first, so passing through the field without editing commits nothing. Before
  // the first setValue() there is no value to fall back on, and nothing happens.
  if (!_value || text() == shown(*_value)) return;
  const std::optional<Value> parsed = _parse(text());
  if (!parsed) {
    setText(shown(*_value));
    return;
  }
  // Read before setText() replaces it, as the callback receives the trimmed text and not the
  // parsed value.
  const QString typed = text().trimmed();
  setText(shown(*parsed));
  // Another spelling of the current value is only rewritten, not committed.
  if (*parsed != *_value && _commit) _commit(typed);
}

void GridPanelField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  apply();
}

void GridPanelField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Losing the focus applies what was typed.
    if (_table != nullptr && _table->isVisible()) {
      _table->setFocus(Qt::OtherFocusReason);
    } else {
      clearFocus();
    }
    // Reached with the focus still here only if it could not be moved; otherwise focusOutEvent()
    // has already applied the text, and a second call could commit twice.
    if (hasFocus()) apply();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace app
