/*
 * A pressable that shows either a glyph or a text and owns the menu anchored to itself. The tap
 * handler toggles that menu, and enabling or disabling the button swaps this handler in or out.
 * Whether `_icon` is set decides both the size hint and the painting, so the text counts only
 * while there is no icon.
 */
#include "vtt_app/ui/brindle_menu_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

const BrindleMenuButtonStyle& BrindleMenuButtonStyle::standard() {
  // Built on the first call and kept, so the palette and theme are read once.
  static const BrindleMenuButtonStyle style{.icon = palette::secondary,
                                            .text = palette::onSurface,
                                            .disabled = palette::disabledContent,
                                            .label = appTheme().text.labelLarge};
  return style;
}

BrindleMenuButton::BrindleMenuButton(char32_t icon, std::vector<BrindleMenuEntry> entries, QWidget* parent,
                                     const BrindleMenuButtonStyle& style)
    : BrindlePressable(parent), _style(style), _icon(icon), _iconSize(style.iconSize) {
  _menu = new BrindleMenuAnchor(this, std::move(entries));
  setEnabledButton(true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

BrindleMenuButton::BrindleMenuButton(QString text, std::vector<BrindleMenuEntry> entries, QWidget* parent,
                                     const BrindleMenuButtonStyle& style)
    : BrindlePressable(parent), _style(style), _text(std::move(text)), _iconSize(style.iconSize) {
  _menu = new BrindleMenuAnchor(this, std::move(entries));
  setEnabledButton(true);
  setAccessibleName(_text);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BrindleMenuButton::setValue(std::optional<QVariant> value) {
  if (value) {
    // The lambda holds its own copy of the value, as the argument is gone by the time a menu
    // opens.
    _menu->setIsChecked([value = *value](const QVariant& v) { return v == value; });
  } else {
    _menu->setIsChecked({});
  }
}

void BrindleMenuButton::setTooltip(const QString& tooltip) {
  setToolTip(tooltip);
  setSemantics(BrindleSemantics{.label = tooltip});
}

void BrindleMenuButton::setEnabledButton(bool enabled) {
  if (enabled) {
    setOnTap([this] { _menu->toggle(); });
  } else {
    setOnTap({});
  }
}

void BrindleMenuButton::setIconSize(int size) {
  _iconSize = size;
  // The size policy is fixed, so a layout gives the button a new size only when told that the hint
  // changed.
  updateGeometry();
  update();
}

void BrindleMenuButton::open() {
  if (isVisible()) _menu->open();
}

QSize BrindleMenuButton::sizeHint() const {
  if (_icon) {
    // With the standard sizes a 20 icon gets (32 - 20) / 2 = 6 on each side, so 32 in all; a 28
    // icon would get 2, is raised to 4, and makes 36.
    const int padding = std::max(_style.minIconPadding, (_style.iconBox - _iconSize) / 2);
    return QSize(_iconSize + 2 * padding, _iconSize + 2 * padding);
  }
  const QFontMetricsF metrics(_style.label.font());
  const QMargins padding = _style.textPadding;
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(_text))) + padding.left() + padding.right(),
               static_cast<int>(std::ceil(metrics.height())) + padding.top() + padding.bottom());
}

void BrindleMenuButton::setIcon(char32_t icon) {
  if (_icon == icon) return;
  const bool hadIcon = _icon.has_value();
  _icon = icon;
  // The hint depends on the icon's size, not on the glyph, so only the change from text to icon
  // alters it.
  if (!hadIcon) updateGeometry();
  update();
}

void BrindleMenuButton::setIconColor(std::optional<QColor> color) {
  _iconColor = color;
  update();
}

void BrindleMenuButton::paintPress(QPainter& painter, const BrindlePressState& state) {
  if (_icon) {
    const QRectF glyph((width() - _iconSize) / 2.0, (height() - _iconSize) / 2.0, _iconSize, _iconSize);
    paintIcon(painter, *_icon, glyph, state.enabled ? _iconColor.value_or(_style.icon) : _style.disabled);
  } else {
    painter.setFont(_style.label.font());
    painter.setPen(state.enabled ? _style.text : _style.disabled);
    painter.drawText(QRectF(rect()).marginsRemoved(QMarginsF(_style.textPadding)), Qt::AlignCenter, _text);
  }
  // Comes last, so anything the base draws lies over the glyph or text.
  BrindlePressable::paintPress(painter, state);
}

}  // namespace app
