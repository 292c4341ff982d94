/*
 * Measures and paints the text button and the icon button on top of `BrindlePress`. Setters store
 * a value, then ask for a new layout or only a repaint; the getters work out padding, sizes and
 * colours from these values and the style at each call, so there is no cached look to refresh. In
 * the text button, `sizeHint()` and `paintPress()` use the same getters, which keeps the measured
 * and the drawn row in step. Being disabled changes colours but not sizes, so a layout does not
 * shift when a callback comes or goes.
 */
#include "vtt_app/ui/brindle_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// The small tolerance keeps a sum such as 32.0000000001 from becoming 33, while 32.1 still does.
int ceilToInt(double value) { return static_cast<int>(std::ceil(value - 1e-9)); }

// A pen is centred on its path, so the path moves in by half the width to keep the whole stroke
// inside the box. With width 1.5 and radius 6 the inset is 0.75 and the path's radius 5.25, which
// leaves the outer edge at radius 6.
void strokeRounded(QPainter& painter, const QRectF& box, double radius, const QColor& color, double width) {
  if (color.alpha() == 0 || width <= 0) return;
  const double inset = width / 2;
  painter.setPen(QPen(color, width));
  painter.setBrush(Qt::NoBrush);
  const QRectF inner = box.adjusted(inset, inset, -inset, -inset);
  painter.drawRoundedRect(inner, std::max(0.0, radius - inset), std::max(0.0, radius - inset));
}

}  // namespace

// The enum value is the index into `kinds`, so a further kind needs a larger array and an entry
// here. The style is built on the first call and kept, including the label style read from the
// theme.
const BrindleButtonStyle& BrindleButtonStyle::standard() {
  static const BrindleButtonStyle style = [] {
    BrindleButtonStyle s;
    const QColor none = Qt::transparent;
    s.kinds[static_cast<std::size_t>(BrindleButtonKind::primary)] = {
        .fill = palette::primary, .content = palette::onPrimary, .focusRing = true};
    s.kinds[static_cast<std::size_t>(BrindleButtonKind::tonal)] = {.fill = palette::secondaryContainer,
                                                                   .content = palette::onSurface};
    s.kinds[static_cast<std::size_t>(BrindleButtonKind::outlined)] = {.fill = none, .content = palette::onSurface};
    s.kinds[static_cast<std::size_t>(BrindleButtonKind::text)] = {
        .fill = none, .content = palette::onSurface, .sidePadding = 12};
    s.kinds[static_cast<std::size_t>(BrindleButtonKind::danger)] = {.fill = palette::danger,
                                                                    .content = palette::onDanger};
    s.kinds[static_cast<std::size_t>(BrindleButtonKind::title)] = {.fill = palette::primary,
                                                                   .content = palette::onPrimary,
                                                                   .radius = 4,
                                                                   .minHeight = 46,
                                                                   .sidePadding = 16,
                                                                   .iconSize = 20,
                                                                   .iconGap = 10,
                                                                   .focusRing = true};
    s.outline = palette::outline;
    s.disabledFill = palette::disabledFill;
    s.disabledContent = palette::disabledContent;
    s.focusRing = palette::onPrimaryContainer;
    s.label = appTheme().text.labelLarge.withWeight(600);
    s.wash = BrindleWashStyle::standard();
    return s;
  }();
  return style;
}

BrindleButton::BrindleButton(QString label, BrindleButtonKind kind, QWidget* parent, const BrindleButtonStyle& style)
    : BrindlePress(parent), _style(style), _label(std::move(label)), _kind(kind) {
  // The height stays at the hint, while a tight layout may narrow the button down to
  // `minimumSizeHint()`.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(_label);
}

void BrindleButton::setLabel(QString label) {
  _label = std::move(label);
  setAccessibleName(_label);
  relayout();
}

void BrindleButton::setKind(BrindleButtonKind kind) {
  _kind = kind;
  relayout();
}

void BrindleButton::setIcon(std::optional<char32_t> icon, bool after) {
  _icon = icon;
  _iconAfter = after;
  relayout();
}

// The colour is stored for any kind but read only for the outlined and text ones, so it takes
// effect again if the kind changes back.
void BrindleButton::setColor(std::optional<QColor> color) {
  _color = color;
  update();
}

void BrindleButton::setBorderColor(std::optional<QColor> color) {
  _borderColor = color;
  update();
}

void BrindleButton::setMinimumButtonHeight(std::optional<int> height) {
  _height = height;
  relayout();
}

void BrindleButton::setPadding(std::optional<QMargins> padding) {
  _padding = padding;
  relayout();
}

void BrindleButton::setTextStyle(std::optional<TextStyle> style) {
  _textStyle = std::move(style);
  relayout();
}

// The first call tells the parent layout that the hint may have changed; the second repaints even
// when the size stays the same.
void BrindleButton::relayout() {
  updateGeometry();
  update();
}

// A given padding wins outright, with no adjustment for an icon. Otherwise the icon's side becomes
// 16: that widens the text kind's 12 and narrows the tonal kind's 24, and the other side keeps the
// kind's value.
QMargins BrindleButton::padding() const {
  if (_padding) return *_padding;
  const int side = look().sidePadding;
  QMargins margins(side, 0, side, 0);
  if (_icon && !_iconAfter) margins.setLeft(_style.iconSidePadding);
  if (_icon && _iconAfter) margins.setRight(_style.iconSidePadding);
  return margins;
}

TextStyle BrindleButton::textStyle() const {
  TextStyle style = _textStyle.value_or(_style.label);
  // Set after the given style is taken, so on the title kind a custom style can change the weight
  // but not the size.
  if (_kind == BrindleButtonKind::title) style.size = _style.titleLabelSize;
  return style.withColor(contentColor());
}

// Disabled comes first, so a colour from `setColor` does not show on a disabled button.
QColor BrindleButton::contentColor() const {
  if (!isEnabledPress()) return _style.disabledContent;
  const bool recolourable = _kind == BrindleButtonKind::outlined || _kind == BrindleButtonKind::text;
  return recolourable && _color ? *_color : look().content;
}

// A trailing icon takes the size shared by the kinds: on the title kind it is 18, where a leading
// one is 20.
int BrindleButton::iconSize() const {
  if (!_icon) return 0;
  return _iconAfter ? _style.trailingIconSize : look().iconSize;
}

int BrindleButton::iconGap() const {
  if (!_icon) return 0;
  return _iconAfter ? _style.trailingIconGap : look().iconGap;
}

// The text kind with a leading icon and a label 40.3 wide needs 18 + 8 + 40.3 = 66.3, rounded up
// to 67, plus 16 + 12 of padding: 95. The minimum height is a floor only, so a taller font or
// vertical padding still makes the button grow.
QSize BrindleButton::sizeHint() const {
  const QFontMetricsF metrics(textStyle().font());
  const BrindleButtonKindStyle& kind = look();
  const int iconSize = this->iconSize();
  const int iconGap = this->iconGap();
  const double content = iconSize + iconGap + metrics.horizontalAdvance(_label);
  const QMargins margins = padding();
  const double contentHeight = std::max<double>(iconSize, metrics.height()) + margins.top() + margins.bottom();
  const int height = std::max(_height.value_or(kind.minHeight), ceilToInt(contentHeight));
  return QSize(ceilToInt(content) + margins.left() + margins.right(), height);
}

QSize BrindleButton::minimumSizeHint() const {
  const QSize hint = sizeHint();
  // The label may shrink to nothing, since painting elides it; only the padding and 20 px for an
  // icon are held. The cap keeps the minimum from exceeding the hint where a style's icon and gap
  // come to less than 20.
  return QSize(std::min(hint.width(), padding().left() + padding().right() + (_icon ? 20 : 0)), hint.height());
}

void BrindleButton::paintPress(QPainter& painter, const BrindlePressState& state) {
  const BrindleButtonKindStyle& kind = look();
  const QRectF box(rect());
  // Tested on the kind's own fill, so a disabled outlined or text button does not gain the
  // disabled fill.
  const bool filled = kind.fill.alpha() > 0;
  if (filled) fillRounded(painter, box, kind.radius, state.enabled ? kind.fill : _style.disabledFill);

  // The content: icon, gap and label as one row centred in the padded area; the label gives way first.
  const TextStyle text = textStyle();
  const QFontMetricsF metrics(text.font());
  const QMargins margins = padding();
  const QRectF area = box.adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
  const int iconSize = this->iconSize();
  const int iconGap = this->iconGap();
  // In an area 60 wide with an icon of 18 and a gap of 8, the label gets 34 and is elided beyond
  // that.
  const double labelRoom = std::max(0.0, area.width() - iconSize - iconGap);
  const QString shown = metrics.elidedText(_label, Qt::ElideRight, labelRoom);
  const double labelWidth = std::min(labelRoom, metrics.horizontalAdvance(shown));
  const double rowWidth = iconSize + iconGap + labelWidth;
  // An area of 100 and a row of 66 leave 17 on the left; a row that is too wide starts at the
  // area's left edge.
  double x = area.left() + std::max(0.0, (area.width() - rowWidth) / 2);
  const QColor content = text.color;
  // Reads `_icon` unchecked, so a caller must have tested it first.
  const auto drawIcon = [&](double at) {
    paintIcon(painter, *_icon, QRectF(at, area.center().y() - iconSize / 2.0, iconSize, iconSize), content);
  };
  if (_icon && !_iconAfter) {
    drawIcon(x);
    x += iconSize + iconGap;
  }
  painter.setFont(text.font());
  painter.setPen(content);
  // The extra pixel is slack, so that a small rounding difference between measuring and drawing
  // does not cut off the last glyph.
  painter.drawText(QRectF(x, area.top(), labelWidth + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
  x += labelWidth;
  if (_icon && _iconAfter) drawIcon(x + iconGap);

  // The overlay: the focus ring of the gold kinds, else the wash; the outline lies in this layer too.
  if (kind.focusRing && state.enabled && state.focused) {
    strokeRounded(painter, box, kind.radius, _style.focusRing, _style.focusRingWidth);
  } else {
    fillRounded(painter, box, kind.radius, state.wash(_style.wash));
  }
  // Drawn after the wash so that the wash does not tint the border.
  if (_kind == BrindleButtonKind::outlined) {
    QColor border = _borderColor.value_or(_style.outline);
    // Scales the border's own alpha: an opaque one drops to 0.38, one at 0.5 to 0.19.
    if (!state.enabled) border.setAlphaF(border.alphaF() * _style.disabledOutlineAlpha);
    strokeRounded(painter, box, kind.radius, border, 1);
  }
}

const BrindleIconButtonStyle& BrindleIconButtonStyle::standard() {
  static const BrindleIconButtonStyle style{.icon = palette::secondary,
                                            .selectedFill = palette::primaryContainer,
                                            .selectedIcon = palette::primary,
                                            .tonalFill = palette::secondaryContainer,
                                            .tonalIcon = palette::onSurface,
                                            .disabledIcon = palette::disabledContent,
                                            .wash = BrindleWashStyle::standard()};
  return style;
}

BrindleIconButton::BrindleIconButton(char32_t icon, QWidget* parent, const BrindleIconButtonStyle& style)
    : BrindlePress(parent), _style(style), _icon(icon), _iconSize(style.iconSize), _boxSize(style.boxSize) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refreshSemantics();
}

void BrindleIconButton::setIcon(char32_t icon) {
  _icon = icon;
  update();
}

void BrindleIconButton::setTooltip(QString tooltip) {
  _tooltip = std::move(tooltip);
  setToolTip(_tooltip);
  refreshSemantics();
}

void BrindleIconButton::setSelected(std::optional<bool> selected) {
  _selected = selected;
  refreshSemantics();
  update();
}

void BrindleIconButton::setSelectedIcon(std::optional<char32_t> icon) {
  _selectedIcon = icon;
  update();
}

void BrindleIconButton::setTonal(bool tonal) {
  _tonal = tonal;
  update();
}

void BrindleIconButton::setColor(std::optional<QColor> color) {
  _color = color;
  update();
}

// The size hint depends on the box alone, so a repaint is enough.
void BrindleIconButton::setIconSize(int size) {
  _iconSize = size;
  update();
}

void BrindleIconButton::setBoxSize(int size) {
  _boxSize = size;
  updateGeometry();
  update();
}

// The optional goes through as it is, so "not selectable" stays distinct from "not selected", a
// difference `isSelected()` drops. The tooltip serves as the name because the button has no text.
void BrindleIconButton::refreshSemantics() { setSemantics(BrindleSemantics{.label = _tooltip, .selected = _selected}); }

QColor BrindleIconButton::fillColor() const {
  if (!isEnabledPress() || !isSelected()) return Qt::transparent;
  return _tonal ? _style.tonalFill : _style.selectedFill;
}

// The colour from `setColor` applies only while the button is enabled and not selected.
QColor BrindleIconButton::iconColor() const {
  if (!isEnabledPress()) return _style.disabledIcon;
  if (isSelected()) return _tonal ? _style.tonalIcon : _style.selectedIcon;
  return _color.value_or(_style.icon);
}

char32_t BrindleIconButton::shownIcon() const { return isSelected() && _selectedIcon ? *_selectedIcon : _icon; }

void BrindleIconButton::paintPress(QPainter& painter, const BrindlePressState& state) {
  // Centred in case the widget is larger than the box: in a width of 60, a box of 40 starts at 10
  // and its 24 px icon at 18.
  const QRectF box((width() - _boxSize) / 2.0, (height() - _boxSize) / 2.0, _boxSize, _boxSize);
  fillRounded(painter, box, _style.radius, fillColor());
  const QRectF glyph(box.center().x() - _iconSize / 2.0, box.center().y() - _iconSize / 2.0, _iconSize, _iconSize);
  paintIcon(painter, shownIcon(), glyph, iconColor());
  fillRounded(painter, box, _style.radius, state.wash(_style.wash));
}

}  // namespace app
