/*
 * Measures and paints the selectable card. New options go through `setOptions`, which moves
 * `_look` between 0 and 1 when the selection changes, and then through `refresh`, which hands
 * width, tap, semantics and height to the widget. `titleBox` alone decides where the title stands;
 * the height and the painting both use it, so the text drawn matches the room reserved for it.
 * Fill, border and glyph colours follow `_look`, while the mark's glyph switches at once with the
 * option.
 */
#include "vtt_app/content_editors/pick_card.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app::content_editors {

namespace {

// Blends each channel in a straight line, alpha included: t 0 gives `from`, t 1 gives `to`.
// Halfway from red 0x27 to 0x3B is 0x31.
QColor mixed(const QColor& from, const QColor& to, double t) {
  const auto channel = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
  return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                          channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

// The height of `text` wrapped within `width`.
double wrappedHeight(const QString& text, const TextStyle& style, double width) {
  const QFontMetricsF metrics(style.font());
  // The huge height leaves the wrapped text unbounded downwards, so only the width shapes the box.
  const QRectF box = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
  // Never less than one line of the style, even where the font's own box is lower.
  return std::max(box.height(), style.lineHeight());
}

// Whether every word of `text` fits within `width`, so wrapping never has to break inside one.
bool wordsFit(const QString& text, const TextStyle& style, double width) {
  const QFontMetricsF metrics(style.font());
  // Runs of spaces yield no empty words, and an empty text fits any width.
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (metrics.horizontalAdvance(word) > width) return false;
  }
  return true;
}

}  // namespace

const PickCardStyle& PickCardStyle::standard() {
  // Built once, at the first call; the theme's text styles are read then and kept.
  static const PickCardStyle style = [] {
    const TextTheme& text = appTheme().text;
    PickCardStyle s;
    s.selectedBorder = argb(0xFFE6DCC8);
    s.selectedFill = argb(0xFF3B332E);
    s.border = argb(0xFF3B342E);
    s.fill = argb(0xFF27221F);
    s.selectedMark = argb(0xFFE6DCC8);
    s.mark = argb(0xFFB3A893);
    s.title = text.bodyMedium.withWeight(600).withColor(palette::onSurface);
    s.subtitle = text.bodySmall;
    return s;
  }();
  return style;
}

// `_look` starts at its final value, so a card created selected does not animate in. It reads
// `_options`, which is declared earlier and therefore already filled; the parameter has been moved
// from by then.
PickCard::PickCard(PickCardOptions options, QWidget* parent, const PickCardStyle& style)
    : BrindlePress(parent),
      _style(style),
      _options(std::move(options)),
      _motion(new QVariantAnimation(this)),
      _look(_options.selected ? 1 : 0) {
  QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  _motion->setEasingCurve(curves::easeOutCubicCurve());
  connect(_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _look = value.toDouble();
    update();
  });
  refresh();
}

void PickCard::setOptions(PickCardOptions options) {
  // Read before the move below replaces the options.
  const bool wasSelected = _options.selected;
  _options = std::move(options);
  if (_options.selected != wasSelected) {
    const double target = _options.selected ? 1 : 0;
    // The new run starts from the look reached so far, so a change midway does not jump:
    // deselected at 0.4, the card goes from 0.4 to 0 over the full duration.
    _motion->stop();
    if (BrindleMotion::reduced(this)) {
      _look = target;
    } else {
      _motion->setStartValue(_look);
      _motion->setEndValue(target);
      _motion->setDuration(_style.duration);
      _motion->start();
    }
  }
  refresh();
}

void PickCard::refresh() {
  // The width is set first because the height further down is worked out from `width()`. Fractions
  // round up, so 299.2 becomes 300.
  setFixedWidth(static_cast<int>(std::ceil(_options.width)));
  setOnTap(_options.onTap);
  setSemantics(BrindleSemantics{.label = _options.title, .selected = _options.selected});
  updateGeometry();
  setFixedHeight(heightForWidth(width()));
  update();
}

// In the standard style at width 300 the title starts at 12 + 16 + 8 = 36 and has 300 - 12 - 36 =
// 252 beside the mark; an icon moves it to 62 and leaves 226. The floor of 1 keeps the width
// positive on a very narrow card.
QRectF PickCard::titleBox(int width) const {
  double left = _style.padding + _style.markSize + _style.gap;
  if (_options.icon) left += _style.iconSize + _style.gap;
  const double beside = std::max(1.0, width - _style.padding - left);
  if (wordsFit(_options.title, _style.title, beside)) {
    return {left, double(_style.padding), beside, wrappedHeight(_options.title, _style.title, beside)};
  }
  // A word too wide to stand beside the marks: the title takes the card's width under them.
  const double inner = std::max(1.0, width - 2.0 * _style.padding);
  return {double(_style.padding), _style.padding + marksHeight() + _style.subtitleGap, inner,
          wrappedHeight(_options.title, _style.title, inner)};
}

double PickCard::marksHeight() const {
  return std::max<double>(_style.title.lineHeight(), _options.icon ? _style.iconSize : _style.markSize);
}

// `title.bottom()` counts from the card's top edge, so the padding comes off. The marks are the
// lower bound, for a title line shorter than they are.
double PickCard::headHeight(const QRectF& title) const {
  return std::max<double>(title.bottom() - _style.padding, _options.icon ? _style.iconSize : _style.markSize);
}

// The head excludes the padding, which is added twice at the end: a head of 20 with a subtitle of
// 16 gives 20 + 4 + 16 + 24 = 64.
int PickCard::heightForWidth(int width) const {
  const double inner = std::max(1.0, width - 2.0 * _style.padding);
  double height = headHeight(titleBox(width));
  if (!_options.subtitle.isEmpty()) {
    height += _style.subtitleGap + wrappedHeight(_options.subtitle, _style.subtitle, inner);
  }
  return static_cast<int>(std::ceil(height + 2.0 * _style.padding));
}

QSize PickCard::sizeHint() const {
  const int width = static_cast<int>(std::ceil(_options.width));
  return {width, heightForWidth(width)};
}

void PickCard::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inwards, so the 1 px border centred on the outline fills whole pixels instead of
  // blurring over two.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath outline;
  outline.addRoundedRect(box, _style.radius, _style.radius);
  painter.fillPath(outline, mixed(_style.fill, _style.selectedFill, _look));
  // The press wash lies over the fill but under the border and the text.
  painter.fillPath(outline, state.wash());
  painter.setPen(QPen(mixed(_style.border, _style.selectedBorder, _look), 1));
  painter.drawPath(outline);

  const QColor content = mixed(_style.mark, _style.selectedMark, _look);
  const double top = _style.padding;
  const double lineHeight = _style.title.lineHeight();
  double x = _style.padding;
  // The glyphs sit on the title's first line.
  const auto glyphTop = [&](int size) { return top + std::max(0.0, (lineHeight - size) / 2); };
  paintIcon(painter, _options.selected ? icons::chosen : icons::notChosen,
            QRectF(x, glyphTop(_style.markSize), _style.markSize, _style.markSize), content);
  x += _style.markSize + _style.gap;
  if (_options.icon) {
    paintIcon(painter, *_options.icon, QRectF(x, glyphTop(_style.iconSize), _style.iconSize, _style.iconSize),
              content);
  }
  const QRectF title = titleBox(width());
  painter.setFont(_style.title.font());
  painter.setPen(_style.title.color);
  painter.drawText(title, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, _options.title);
  if (!_options.subtitle.isEmpty()) {
    const double inner = std::max(1.0, width() - 2.0 * _style.padding);
    painter.setFont(_style.subtitle.font());
    painter.setPen(_style.subtitle.color);
    // The same sum as in `heightForWidth`; change both together, or the subtitle runs out of the
    // card.
    painter.drawText(QRectF(_style.padding, top + headHeight(title) + _style.subtitleGap, inner,
                            wrappedHeight(_options.subtitle, _style.subtitle, inner)),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, _options.subtitle);
  }
}

}  // namespace app::content_editors
