/*
 * Draws a rounded chip with an optional icon, an elided label and an optional remove mark, which
 * is a child press of its own. Setters store their value and, where it affects behaviour or
 * semantics, call refresh(), which works out the tap handler and accessible description again from
 * the whole state. The chip never changes its own selection: a tap reports the wanted value and
 * the owner calls setSelected(). sizeHint(), resizeEvent() and paintPress() each add up the same
 * paddings, so a change to one has to be carried to the others.
 */
#include "vtt_app/ui/brindle_chip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

const BrindleChipStyle& BrindleChipStyle::standard() {
  static const BrindleChipStyle style = [] {
    const TextTheme& text = appTheme().text;
    BrindleChipStyle s;
    s.background = palette::secondaryContainer;
    s.foreground = palette::onSurface;
    s.selectedBackground = palette::primaryContainer;
    s.selectedForeground = palette::onPrimaryContainer;
    s.disabledContent = palette::disabledContent;
    s.label = text.labelLarge.withWeight(500);
    s.denseLabel = text.labelMedium.withWeight(500);
    s.wash = BrindleWashStyle::standard();
    return s;
  }();
  return style;
}

BrindleChip::BrindleChip(QString label, QWidget* parent, const BrindleChipStyle& style)
    : BrindlePress(parent), _style(style), _label(std::move(label)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  refresh();
}

void BrindleChip::setLabel(QString label) {
  _label = std::move(label);
  updateGeometry();
  refresh();
}

void BrindleChip::setSelected(std::optional<bool> selected) {
  _selected = selected;
  refresh();
}

void BrindleChip::setOnSelected(std::function<void(bool)> onSelected) {
  _onSelected = std::move(onSelected);
  refresh();
}

void BrindleChip::setOnPressed(std::function<void()> onPressed) {
  _onPressed = std::move(onPressed);
  refresh();
}

void BrindleChip::setOnDeleted(std::function<void()> onDeleted) {
  _onDeleted = std::move(onDeleted);
  // The mark exists only while there is a handler. Replacing one handler with another keeps the
  // same widget, and refresh() gives it the new one.
  if (_onDeleted && !_delete) {
    _delete = new BrindlePress(this);
    // Colours are looked up at paint time, so the mark follows selection and enabled state without
    // a new builder.
    _delete->setBuilder([this](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
      fillRounded(painter, box, _style.deleteRadius, state.wash(_style.wash));
      const QColor glyph = deleteGlyphColor();
      const double size = _style.deleteGlyph;
      paintIcon(painter, icons::close, QRectF(box.center() - QPointF(size / 2, size / 2), QSizeF(size, size)), glyph);
    });
    _delete->show();
  } else if (!_onDeleted && _delete) {
    // Possibly from the mark's own press: it goes once its events are done.
    _delete->hide();
    _delete->deleteLater();
    // Cleared at once, so refresh() and resizeEvent() below do not touch the widget waiting for
    // deletion.
    _delete = nullptr;
  }
  updateGeometry();
  refresh();
  // A new mark has no position yet and the chip's size may not change, so it is placed here
  // directly. The handler ignores its argument, which makes the null pointer acceptable.
  resizeEvent(nullptr);
}

void BrindleChip::setDeleteTooltip(QString tooltip) {
  _deleteTooltip = std::move(tooltip);
  refresh();
}

void BrindleChip::setDeleteKey(QString key) {
  _deleteKey = std::move(key);
  refresh();
}

void BrindleChip::setLeadingIcon(std::optional<char32_t> icon) {
  _leading = icon;
  updateGeometry();
  update();
}

void BrindleChip::setLeadingIconColor(std::optional<QColor> color) {
  _leadingColor = color;
  update();
}

void BrindleChip::setTooltip(QString tooltip) { setToolTip(tooltip); }

void BrindleChip::setBackground(std::optional<QColor> color) {
  _background = color;
  update();
}

void BrindleChip::setForeground(std::optional<QColor> color) {
  _foreground = color;
  // Needs refresh() rather than update(), because the mark takes its colour from the foreground
  // and is repainted there.
  refresh();
}

void BrindleChip::setEnabledChip(bool enabled) {
  _enabled = enabled;
  refresh();
}

void BrindleChip::setDense(bool dense) {
  _dense = dense;
  updateGeometry();
  update();
}

bool BrindleChip::hasAction() const { return _enabled && (_onSelected || _onPressed); }

void BrindleChip::refresh() {
  if (!_enabled) {
    // Disabling removes only the tap; the stored handlers stay and return when the chip is enabled
    // again.
    setOnTap({});
  } else if (_onSelected) {
    setOnTap([this] {
      // Copied because the callback may replace _onSelected, and with it this tap handler, while
      // it runs.
      const auto onSelected = _onSelected;
      onSelected(!isSelected());
    });
  } else {
    // May be empty, which leaves the chip without a tap.
    setOnTap(_onPressed);
  }
  // Without an action an enabled chip is only a label; a disabled one is still a (disabled) button.
  setSemantics(BrindleSemantics{.label = _label, .selected = _selected, .button = hasAction() || !_enabled});
  if (_delete) {
    // While the chip is disabled the mark stays visible but does nothing.
    _delete->setOnTap(_enabled ? _onDeleted : std::function<void()>());
    _delete->setSemantics(
        BrindleSemantics{.label = _deleteTooltip.isEmpty() ? QStringLiteral("Remove") : _deleteTooltip});
    _delete->setToolTip(_deleteTooltip);
    _delete->setObjectName(_deleteKey);
    _delete->update();
  }
  update();
}

QColor BrindleChip::backgroundColor() const {
  // Selection is tested before the custom colour and `_enabled` not at all, so a disabled selected
  // chip keeps its selected background under disabled content.
  if (isSelected()) return _style.selectedBackground;
  return _background.value_or(_style.background);
}

QColor BrindleChip::contentColor() const {
  if (!_enabled) return _style.disabledContent;
  if (isSelected()) return _style.selectedForeground;
  return _foreground.value_or(_style.foreground);
}

QColor BrindleChip::deleteGlyphColor() const {
  QColor glyph = contentColor();
  // Replaces the colour's alpha rather than scaling it, so a translucent content colour does not
  // make the mark fainter still.
  glyph.setAlphaF(static_cast<float>(_style.deleteAlpha));
  return glyph;
}

int BrindleChip::startPadding() const {
  if (_leading) return _style.leadingStart;
  return _dense ? _style.denseSide : _style.side;
}

int BrindleChip::endPadding() const {
  // Only the gap to the right of the mark; the mark's own width and the gap before it are added
  // separately by the callers.
  if (_onDeleted) return _style.deleteGap;
  return _dense ? _style.denseSide : _style.side;
}

QSize BrindleChip::sizeHint() const {
  const QFontMetricsF metrics((_dense ? _style.denseLabel : _style.label).font());
  double width = startPadding() + endPadding() + metrics.horizontalAdvance(_label);
  if (_leading) width += _style.iconSize + _style.iconGap;
  if (_onDeleted) width += _style.deleteGap + _style.deleteSize;
  // The tiny subtraction absorbs floating-point noise: a width of 80.0000000001 gives 80, not 81.
  return QSize(static_cast<int>(std::ceil(width - 1e-9)), _dense ? _style.denseHeight : _style.height);
}

// Leaves the label out, so a layout may squeeze the chip until the text is elided away while icon
// and mark keep their room.
QSize BrindleChip::minimumSizeHint() const {
  int width = startPadding() + endPadding();
  if (_leading) width += _style.iconSize + _style.iconGap;
  if (_onDeleted) width += _style.deleteGap + _style.deleteSize;
  return QSize(width, sizeHint().height());
}

void BrindleChip::resizeEvent(QResizeEvent*) {
  if (!_delete) return;
  const int size = _style.deleteSize;
  // The text area in paintPress() ends one more gap to the left of this position.
  _delete->setGeometry(width() - _style.deleteGap - size, (height() - size) / 2, size, size);
}

void BrindleChip::paintPress(QPainter& painter, const BrindlePressState& state) {
  const QRectF box(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(backgroundColor());
  painter.drawRoundedRect(box, _style.radius, _style.radius);

  const QColor content = contentColor();
  double x = startPadding();
  if (_leading) {
    const double size = _style.iconSize;
    // A custom icon colour holds even while the chip is selected; only disabling overrides it.
    const QColor icon = _enabled && _leadingColor ? *_leadingColor : content;
    paintIcon(painter, *_leading, QRectF(x, (box.height() - size) / 2, size, size), icon);
    x += size + _style.iconGap;
  }
  double right = box.width() - endPadding();
  if (_onDeleted) right -= _style.deleteSize + _style.deleteGap;
  const QFont font = (_dense ? _style.denseLabel : _style.label).font();
  // In a chip narrower than its fixed parts the width would turn negative, so it stops at zero.
  const QRectF text(x, 0, std::max(0.0, right - x), box.height());
  painter.setFont(font);
  painter.setPen(content);
  // The extra half pixel keeps a label that just fits from being elided over a rounding
  // difference.
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(_label, Qt::ElideRight, text.width() + 0.5));

  // Painted last, so the wash tints the icon and label as well as the background.
  fillRounded(painter, box, _style.radius, state.wash(_style.wash));
}

}  // namespace app
