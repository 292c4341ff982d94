/*
 * Measures and paints a row from one set of numbers: padding, leading icon and trailing control
 * come off the width, and the title and subtitle wrap in what is left. A subclass supplies the
 * trailing control's size and painting; measuring, painting and child placement meet in
 * `trailingSize` and `trailingArea`. Wrapped text heights are cached by width, so a change to
 * either text has to pass through `relayout`, which empties the cache. A toggle row changes its
 * value only in `setValue`, which the owner calls in answer to the callback.
 */
#include "vtt_app/ui/brindle_row.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cassert>
#include <cmath>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int kRowTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Empty text counts as 0 rather than one blank line, so a row without a subtitle reserves no room
// for it. The box is 1e6 high so that only the width limits the wrapping, and at least 1 wide even
// when the row has no room left.
double wrappedRowTextHeight(const TextStyle& style, const QString& text, double width) {
  if (text.isEmpty()) return 0;
  const QFontMetricsF metrics(style.font());
  return metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), kRowTextFlags, text).height();
}

// Rounds up so no text is cut, but first takes off 1e-9 so that floating-point noise adds no
// pixel: 44.0000000001 stays 44, while 44.2 becomes 45.
int ceilRowLength(double value) { return static_cast<int>(std::ceil(value - 1e-9)); }

}  // namespace

const BrindleRowStyle& BrindleRowStyle::standard() {
  // The theme is read at the first call only; later calls return the same values.
  static const BrindleRowStyle style = [] {
    const TextTheme& text = appTheme().text;
    BrindleRowStyle s;
    s.title = text.bodyMedium.withColor(palette::onSurface);
    s.subtitle = text.bodySmall.withColor(palette::secondary);
    s.disabledTitle = palette::disabledContent;
    s.disabledSubtitle = palette::disabledContent;
    s.icon = palette::secondary;
    s.wash = BrindleWashStyle::standard();
    return s;
  }();
  return style;
}

// ---- the shared row

BrindleRow::BrindleRow(QString title, QWidget* parent, const BrindleRowStyle& style)
    : BrindlePress(parent), _style(style), _title(std::move(title)) {
  // Not fixed in height: a layout holds a fixed widget to its size hint's height, the height of one line
  // at the row's natural width, and would cut a title or subtitle that wraps in the width it is given.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void BrindleRow::setTitle(QString title) {
  _title = std::move(title);
  relayout();
}

void BrindleRow::setSubtitle(QString subtitle) {
  _subtitle = std::move(subtitle);
  relayout();
}

void BrindleRow::setLeadingIcon(std::optional<char32_t> icon) {
  _leading = icon;
  relayout();
}

void BrindleRow::setDense(bool dense) {
  _dense = dense;
  relayout();
}

void BrindleRow::setPadding(std::optional<QMargins> padding) {
  _padding = padding;
  relayout();
}

void BrindleRow::relayout() {
  _measured.fill(Measured{});
  // Changes a copy, so the checked state and the button role last through a change of title.
  // Before the subclass constructor has set any semantics there is nothing to bring up to date.
  if (const auto& semantics = this->semantics()) {
    BrindleSemantics copy = *semantics;
    copy.label = _title;
    copy.tooltip = _subtitle;
    setSemantics(copy);
  }
  updateGeometry();
  update();
}

// Replaces the semantics as a whole: a field not named here goes back to its default.
void BrindleRow::refreshSemantics(std::optional<bool> checked, bool button) {
  setSemantics(BrindleSemantics{.label = _title, .tooltip = _subtitle, .checked = checked, .button = button});
}

QMargins BrindleRow::padding() const {
  if (_padding) return *_padding;
  const int vertical = _subtitle.isEmpty() ? _style.padding : _style.paddingWithSubtitle;
  return QMargins(_style.sidePadding, vertical, _style.sidePadding, vertical);
}

double BrindleRow::leadingWidth() const { return _leading ? _style.iconSize + _style.gap : 0; }

// What is left for the texts, never below 0. A gap is counted only beside an icon or control that
// is there. With the default sizes, a 300 wide row with a leading and a trailing icon leaves 300 -
// 16 - 16 - 32 - 32 = 204.
double BrindleRow::textWidth(double rowWidth) const {
  const QMargins pad = padding();
  const QSizeF trailing = trailingSize();
  const double trailingWidth = trailing.width() > 0 ? trailing.width() + _style.gap : 0;
  return std::max(0.0, rowWidth - pad.left() - pad.right() - leadingWidth() - trailingWidth);
}

// Looks the width up by exact equality, which works because the same row width goes through the
// same sums in `textWidth`. Unused slots hold width -1, which no clamped text width can match.
std::pair<double, double> BrindleRow::lineHeights(double width) const {
  for (const Measured& kept : _measured) {
    if (kept.width == width) return {kept.title, kept.subtitle};
  }
  // The four slots are reused in turn, 3 being followed by 0, so a new width overwrites the oldest
  // measurement.
  Measured& fresh = _measured[_nextMeasured];
  _nextMeasured = (_nextMeasured + 1) % _measured.size();
  fresh = Measured{width, wrappedRowTextHeight(_style.title, _title, width),
                   wrappedRowTextHeight(_style.subtitle, _subtitle, width)};
  return {fresh.title, fresh.subtitle};
}

double BrindleRow::textHeight(double width) const {
  const auto [title, subtitle] = lineHeights(width);
  return title + subtitle;
}

// The tallest of texts, trailing control and leading icon decides, and the minimum row height is
// the floor. A title 20 high alone needs 2 + 20 + 2 = 24 and gets 44; with a subtitle 16 high the
// row needs 6 + 36 + 6 = 48 and gets it.
int BrindleRow::heightForWidth(int width) const {
  const QMargins pad = padding();
  const double content = std::max(
      {textHeight(textWidth(width)), trailingSize().height(), _leading ? static_cast<double>(_style.iconSize) : 0.0});
  return std::max(minimumRowHeight(), ceilRowLength(pad.top() + content + pad.bottom()));
}

int BrindleRow::linesHeight() const { return ceilRowLength(textHeight(textWidth(width()))); }

// The natural width sets the wider of the two texts on one line. It is rounded up before the
// height is taken, so a lost fraction can't make the text wrap.
QSize BrindleRow::sizeHint() const {
  const QMargins pad = padding();
  const double text = std::max(QFontMetricsF(_style.title.font()).horizontalAdvance(_title),
                               QFontMetricsF(_style.subtitle.font()).horizontalAdvance(_subtitle));
  const QSizeF trailing = trailingSize();
  const double width =
      pad.left() + leadingWidth() + text + (trailing.width() > 0 ? _style.gap + trailing.width() : 0) + pad.right();
  const int w = ceilRowLength(width);
  return QSize(w, heightForWidth(w));
}

// Leaves 40 for the text whatever its length: without icon or control that is 16 + 16 + 40 = 72.
// The height ignores wrapping, so a crowded layout may press the row below what its texts need.
QSize BrindleRow::minimumSizeHint() const {
  const QMargins pad = padding();
  const QSizeF trailing = trailingSize();
  const double width =
      pad.left() + leadingWidth() + (trailing.width() > 0 ? _style.gap + trailing.width() : 0) + pad.right() + 40;
  return QSize(ceilRowLength(width), minimumRowHeight());
}

// Against the right padding and centred in the full height. A 20 by 20 icon in a 300 by 44 row
// lands at x 264, y 12.
QRectF BrindleRow::trailingArea(const QSizeF& size) const {
  const QSizeF trailing = trailingSize();
  const QMargins pad = padding();
  const double right = size.width() - pad.right();
  return QRectF(right - trailing.width(), (size.height() - trailing.height()) / 2, trailing.width(), trailing.height());
}

void BrindleRow::paintPress(QPainter& painter, const BrindlePressState& state) {
  const QRectF box(rect());
  fillRounded(painter, box, _style.radius, state.wash(_style.wash));
  const bool dim = !state.enabled && dimsWhenDisabled();
  const QMargins pad = padding();
  double x = pad.left();
  if (_leading) {
    const double size = _style.iconSize;
    paintIcon(painter, *_leading, QRectF(x, (box.height() - size) / 2, size, size),
              dim ? _style.disabledSubtitle : _style.icon);
    // This step has to equal `leadingWidth`, which `textWidth` has already taken off the row.
    x += size + _style.gap;
  }
  const double width = textWidth(box.width());
  const auto [titleHeight, subtitleHeight] = lineHeights(width);
  // Centres the two texts as one block between the paddings: a title 20 high in a 44 high row
  // starts at 2 + (44 - 4 - 20) / 2 = 12. When the row is too low for them the offset stops at 0,
  // so they start at the top padding and run over at the bottom.
  double y = pad.top() + std::max(0.0, (box.height() - pad.top() - pad.bottom() - titleHeight - subtitleHeight) / 2);
  painter.setFont(_style.title.font());
  painter.setPen(dim ? _style.disabledTitle : _style.title.color);
  painter.drawText(QRectF(x, y, width, titleHeight), kRowTextFlags, _title);
  if (!_subtitle.isEmpty()) {
    y += titleHeight;
    painter.setFont(_style.subtitle.font());
    painter.setPen(dim ? _style.disabledSubtitle : _style.subtitle.color);
    painter.drawText(QRectF(x, y, width, subtitleHeight), kRowTextFlags, _subtitle);
  }
  if (!trailingSize().isEmpty()) paintTrailing(painter, trailingArea(box.size()), state);
}

// ---- list row

BrindleListRow::BrindleListRow(QString title, QWidget* parent, const BrindleRowStyle& style)
    : BrindleRow(std::move(title), parent, style) {
  refreshSemantics(std::nullopt, false);
  // Pressable or plain follows the tap callback.
  connect(this, &BrindlePress::pressStateChanged, this, [this] {
    // Compares first, so a state change that leaves the role as it was doesn't set the semantics
    // again.
    if (semantics() && semantics()->button != isEnabledPress()) refreshSemantics(std::nullopt, isEnabledPress());
  });
}

// Needs no `relayout`: the texts are the same, and the new text width is simply looked up as
// another key in the cache.
void BrindleListRow::setTrailingIcon(std::optional<char32_t> icon) {
  _trailingIcon = icon;
  updateGeometry();
  update();
}

// Null removes the widget, and a trailing icon set earlier shows again. The old widget is deleted
// from the event loop, so it may itself be the one whose handler made this call; passing the
// present widget again keeps it.
void BrindleListRow::setTrailingWidget(QWidget* widget) {
  if (_trailingWidget && _trailingWidget != widget) _trailingWidget->deleteLater();
  _trailingWidget = widget;
  if (widget) {
    widget->setParent(this);
    // Qt hides a widget when it gets a new parent, so it has to be shown again.
    widget->show();
  }
  updateGeometry();
  // Places the widget at once, since a row that keeps its size gets no resize event. The event
  // argument is not read.
  resizeEvent(nullptr);
}

QSizeF BrindleListRow::trailingSize() const {
  if (_trailingWidget) return _trailingWidget->sizeHint();
  if (_trailingIcon) return QSizeF(rowStyle().iconSize, rowStyle().iconSize);
  return {};
}

void BrindleListRow::paintTrailing(QPainter& painter, const QRectF& area, const BrindlePressState&) {
  if (!_trailingWidget && _trailingIcon) paintIcon(painter, *_trailingIcon, area, rowStyle().icon);
}

void BrindleListRow::resizeEvent(QResizeEvent*) {
  if (_trailingWidget) _trailingWidget->setGeometry(trailingArea(size()).toAlignedRect());
}

// ---- toggle row

BrindleToggleRow::BrindleToggleRow(BrindleToggleLook look, QString title, bool value,
                                   std::function<void(bool)> onChanged, QWidget* parent, const BrindleRowStyle& style,
                                   const BrindleSwitchStyle& switchStyle)
    : BrindleRow(std::move(title), parent, style), _look(look), _switchStyle(switchStyle), _value(value) {
  // Only the switch look gets a track; elsewhere in the class a null `_track` means the checkbox.
  if (_look == BrindleToggleLook::switchTrack) _track = new BrindleSwitchTrack(this, value, _switchStyle);
  setOnChanged(std::move(onChanged));
}

const BrindleSwitchTrack& BrindleToggleRow::track() const {
  assert(_track);
  return *_track;
}

// Doesn't call `_onChanged`, so an owner can pass the new value back from inside the callback
// without a loop. The track and the semantics are set even when the value is the same; only the
// repaint is skipped.
void BrindleToggleRow::setValue(bool value) {
  const bool changed = value != _value;
  _value = value;
  if (_track) _track->setValue(value);
  refreshSemantics(value);
  if (!changed) return;
  if (_track) {
    update();
    return;
  }
  // Only the box shows the value: the rest of the row is not painted again, so a list of rows ticked at once
  // repaints their boxes, not every row over what lies under it. A little more than the box, for its edge.
  update(trailingArea(size()).toAlignedRect().adjusted(-2, -2, 2, 2));
}

void BrindleToggleRow::setOnChanged(std::function<void(bool)> onChanged) {
  _onChanged = std::move(onChanged);
  // The value is read through the lambda at the time it is needed, so later `setValue` calls count
  // without setting the tap again.
  setOnTap(brindleToggleTap(_onChanged, [this] { return _value; }));
  refreshSemantics(_value);
}

QSizeF BrindleToggleRow::trailingSize() const {
  if (_track) return _switchStyle.track;
  return {_switchStyle.box, _switchStyle.box};
}

void BrindleToggleRow::paintTrailing(QPainter& painter, const QRectF& area, const BrindlePressState& state) {
  // The row's wash shows hover, focus and press; the control carries only whether it is enabled.
  if (_track) {
    _track->paint(painter, area, BrindlePressState{.enabled = state.enabled});
  } else {
    paintBrindleCheckboxBox(painter, area, _value, state.enabled, _switchStyle);
  }
}

}  // namespace app
