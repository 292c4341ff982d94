/*
 * Paints the AI mark in two forms: a glyph with optional text, and a filled chip. Both widgets
 * have a fixed size policy and work out their size from their style and the measured width of the
 * label. The paint methods step through the same glyph size, gaps and paddings as sizeHint(), so a
 * change to one layout has to be made in both places or the label is cut off or misplaced.
 */
#include "vtt_app/ui/brindle_ai_mark.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

const BrindleAiGlyphStyle& BrindleAiGlyphStyle::standard() {
  // Built on the first call, so the text style is the one appTheme() gives at that moment.
  static const BrindleAiGlyphStyle style{.text = appTheme().text.bodySmall, .glyph = palette::secondary};
  return style;
}

BrindleAiGlyph::BrindleAiGlyph(bool withText, std::optional<TextStyle> textStyle, QWidget* parent,
                               const BrindleAiGlyphStyle& style)
    : QWidget(parent), _style(style), _withText(withText), _textStyle(std::move(textStyle)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(aiMarkLabel);
  setToolTip(aiMarkTooltip);
}

QColor BrindleAiGlyph::glyphColor() const {
  const QColor text = textStyle().color;
  // Beside text the glyph takes the text's colour if that is valid; alone it keeps the style's
  // colour, even when a coloured text style was passed in.
  return _withText && text.isValid() ? text : _style.glyph;
}

QSize BrindleAiGlyph::sizeHint() const {
  if (!_withText) return {_style.glyphSize, _style.glyphSize};
  const TextStyle text = textStyle();
  const double label = QFontMetricsF(text.font()).horizontalAdvance(aiMarkLabel);
  const int height = std::max(_style.glyphSize, static_cast<int>(std::ceil(text.lineHeight())));
  // The label's width is fractional and rounded up so that its last letter fits: with the default
  // glyph size and gap, a label of 71.2 gives 14 + 4 + 72 = 90.
  return {_style.glyphSize + _style.gap + static_cast<int>(std::ceil(label)), height};
}

void BrindleAiGlyph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int size = _style.glyphSize;
  // Centred vertically: in a widget 20 high, a glyph of 14 starts at y = 3.
  paintIcon(painter, icons::aiMark, QRectF(0, (height() - size) / 2.0, size, size), glyphColor());
  if (!_withText) return;
  const TextStyle text = textStyle();
  painter.setFont(text.font());
  // The same fallback as in glyphColor(), so glyph and text match when the text style has no
  // colour.
  painter.setPen(text.color.isValid() ? text.color : _style.glyph);
  painter.drawText(QRectF(size + _style.gap, 0, width() - size - _style.gap, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, aiMarkLabel);
}

const BrindleAiMarkStyle& BrindleAiMarkStyle::standard() {
  static const BrindleAiMarkStyle style{
      .fill = palette::secondaryContainer,
      .glyph = palette::secondary,
      .label = appTheme().text.labelLarge.withWeight(500).withColor(palette::onSurface)};
  return style;
}

BrindleAiMark::BrindleAiMark(QWidget* parent, const BrindleAiMarkStyle& style) : QWidget(parent), _style(style) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(aiMarkLabel);
  setToolTip(aiMarkTooltip);
}

QSize BrindleAiMark::sizeHint() const {
  const double label = QFontMetricsF(_style.label.font()).horizontalAdvance(aiMarkLabel);
  // With the default style the fixed parts add up to 6 + 16 + 6 + 10 = 38, so a label of 75.3
  // gives a width of 114.
  return {_style.startPadding + _style.glyphSize + _style.gap + static_cast<int>(std::ceil(label)) + _style.endPadding,
          _style.height};
}

void BrindleAiMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_style.fill);
  painter.drawRoundedRect(QRectF(rect()), _style.radius, _style.radius);
  const int size = _style.glyphSize;
  // By default the glyph starts at x = 6 and the label at 6 + 16 + 6 = 28.
  double x = _style.startPadding;
  paintIcon(painter, icons::aiMark, QRectF(x, (height() - size) / 2.0, size, size), _style.glyph);
  x += size + _style.gap;
  painter.setFont(_style.label.font());
  painter.setPen(_style.label.color);
  painter.drawText(QRectF(x, 0, width() - x - _style.endPadding, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, aiMarkLabel);
}

}  // namespace app
