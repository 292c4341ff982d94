/*
 * Draws and animates the pieces the monster's stat block is built from: painted texts, wrapping
 * rows of values, labelled lines and stat tiles, with the shared style behind them. New content
 * comes in through `setContent`, `setValues` or `setText`, which first hand the text to a
 * `MonsterFlash` and then store it, ask for a new layout and repaint. Hover and selection take
 * another path, from the press state or `setSelected` through `restyle` into `MonsterOutline`.
 * Both animators belong to the widget they serve and repaint it as they run; painting reads their
 * current values and changes no state apart from cached measurements.
 */
#include "vtt_app/content_editors/monster_editor/monster_page.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/brindle_proficiency_dot.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"
#include "vtt_rules/monster_data.h"
#include "vtt_rules/monster_draft.h"
#include "vtt_rules/monster_numbers.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace app::content_editors {

namespace {

// Blends each channel, alpha included, on its own: `t` 0 gives `from`, 1 gives `to`, and 0.5 turns
// a red of 0.2 and 0.6 into 0.4. `t` is not clamped, so callers pass 0 to 1.
QColor mixedPageColor(const QColor& from, const QColor& to, double t) {
  const auto channel = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
  return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                          channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

// Multiplies the alpha the colour already has instead of replacing it, so a translucent palette
// colour stays in proportion: 0.8 scaled by 0.5 becomes 0.4.
QColor withAlphaScaled(QColor color, double factor) {
  color.setAlphaF(static_cast<float>(color.alphaF() * factor));
  return color;
}

QFont styledFont(const TextStyle& style, bool italic) {
  QFont font = style.font();
  font.setItalic(italic);
  return font;
}

// The taller of the style's line height and the font's own, rounded up so that callers can cast it
// to int without cutting a line: 19.2 and 20.4 give 21.
double lineHeightOf(const TextStyle& style, const QFont& font) {
  return std::ceil(std::max(style.lineHeight(), QFontMetricsF(font).height()));
}

}  // namespace

const MonsterPageStyle& MonsterPageStyle::standard() {
  // Built once, at the first call, from the theme as it is then; a later theme change does not
  // reach it. The views keep a reference to their style, which the static object keeps valid.
  static const MonsterPageStyle style = [] {
    const TextTheme& text = appTheme().text;
    MonsterPageStyle s;
    s.text = palette::onSurface;
    s.muted = palette::secondary;
    s.gold = palette::primary;
    s.tile = palette::surfaceContainer;
    s.hover = palette::surfaceContainerHighest;
    s.flash = palette::primaryContainer;
    s.flashText = palette::onPrimaryContainer;
    s.name = AppFonts::title(30);
    s.kind = text.bodyMedium.withColor(palette::secondary);
    s.tileLabel = text.bodySmall.withColor(palette::secondary);
    s.tileValue = text.titleLarge.withColor(palette::onSurface);
    s.tileBelow = text.bodySmall.withColor(palette::secondary);
    s.lineLabel = text.bodyMedium.withColor(palette::secondary);
    s.value = text.bodyMedium.withColor(palette::onSurface);
    s.sectionTitle = AppFonts::title(17);
    s.count = text.bodySmall.withColor(palette::secondary);
    s.entry = text.bodyMedium.withColor(palette::onSurface);
    return s;
  }();
  return style;
}

// The motion runs from 0 to 1 as plain progress, and the handler maps it onto the wash and the
// border together. One motion can so carry both between whatever values they had and their new
// targets.
MonsterOutline::MonsterOutline(QWidget& owner, std::optional<QColor> base, const MonsterPageStyle& style)
    : QObject(&owner), _owner(owner), _base(base), _style(style), _motion(new QVariantAnimation(this)) {
  _motion->setStartValue(0.0);
  _motion->setEndValue(1.0);
  _motion->setDuration(_style.outlineDuration);
  _motion->setEasingCurve(curves::easeOutCubicCurve());
  connect(_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double t = value.toDouble();
    _wash = _fromWash + (_toWash - _fromWash) * t;
    _border = _fromBorder + (_toBorder - _fromBorder) * t;
    _owner.update();
  });
}

void MonsterOutline::setLook(bool hovered, bool selected) {
  const double wash = hovered || selected ? 1 : 0;
  const double border = selected ? 1 : 0;
  if (wash == _toWash && border == _toBorder) return;
  _toWash = wash;
  _toBorder = border;
  _motion->stop();
  // An owner that is not visible takes its final look at once, so nothing is still fading when it
  // is first shown.
  if (BrindleMotion::reduced(&_owner) || !_owner.isVisible()) {
    _wash = wash;
    _border = border;
    _owner.update();
    return;
  }
  // The starting values must be in place before `start`, because the handler reads them at every
  // step.
  _fromWash = _wash;
  _fromBorder = _border;
  _motion->start();
}

void MonsterOutline::paint(QPainter& painter, const QRectF& box) const {
  // The pen is centred on the path, so the path moves in by half its width, 0.75 for a border of
  // 1.5; otherwise the outer half would fall outside the widget and be cut off.
  const QRectF inset = box.adjusted(_style.borderWidth / 2, _style.borderWidth / 2, -_style.borderWidth / 2,
                                    -_style.borderWidth / 2);
  if (!_base && _wash <= 0 && _border <= 0) return;
  QPainterPath path;
  path.addRoundedRect(inset, _style.radius, _style.radius);
  // A tile or an entry is taller than the raster engine fills on the painting thread.
  paintInBands(painter, box, [&] {
    if (_base) painter.fillPath(path, *_base);
    // The wash scales the hover opacity: with 0.55, a wash of 0.5 draws the hover colour at 0.275
    // of its own alpha. It goes over the base and under the border.
    if (_wash > 0) painter.fillPath(path, withAlphaScaled(_style.hover, _style.hoverOpacity * _wash));
    if (_border > 0) {
      painter.setPen(QPen(withAlphaScaled(_style.gold, _border), _style.borderWidth));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(path);
    }
  });
}

// The motion itself is linear; `ground` and `textColor` apply the easing when they read it. The
// repaint on `finished` draws the resting look once the motion has left its running state.
MonsterFlash::MonsterFlash(QWidget& owner, const MonsterPageStyle& style)
    : QObject(&owner), _owner(owner), _style(style), _motion(new QVariantAnimation(this)) {
  _motion->setStartValue(0.0);
  _motion->setEndValue(1.0);
  _motion->setDuration(_style.flashDuration);
  connect(_motion, &QVariantAnimation::valueChanged, this, [this] { _owner.update(); });
  connect(_motion, &QVariantAnimation::finished, this, [this] { _owner.update(); });
}

// The new text is stored even when no flash may start. Edits made while the part is open are
// therefore already known when it closes, and the next refresh with the same text does not flash.
// A change during a flash starts it again from the beginning.
void MonsterFlash::follow(const QString& text, bool selected) {
  // An absent text differs from an empty one: a first text of "" counts as known, so a later "Fly
  // 60 ft." flashes.
  if (!_text) {
    _text = text;
    return;
  }
  if (*_text == text) return;
  _text = text;
  if (selected || BrindleMotion::reduced(&_owner)) return;
  _motion->stop();
  _motion->start();
}

// Rest is read from the motion's state and not from its current value, so a motion that was never
// started counts as 1 and not as the start of a flash.
double MonsterFlash::value() const {
  return _motion->state() == QAbstractAnimation::Running ? _motion->currentValue().toDouble() : 1.0;
}

QColor MonsterFlash::ground() const {
  const double t = curves::easeOutCubic(value());
  return withAlphaScaled(_style.flash, 1 - t);
}

std::optional<QColor> MonsterFlash::textColor() const {
  const double t = value();
  if (t >= 1) return std::nullopt;
  return mixedPageColor(_style.flashText, _style.text, curves::easeOutCubic(t));
}

// Call it before drawing the text, since it fills the ground that the text sits on, and then draw
// with the colour it returns.
QColor MonsterFlash::paint(QPainter& painter, const QRectF& box, const QColor& color) const {
  if (!running()) return color;
  QPainterPath ground;
  ground.addRoundedRect(box, _style.flashRadius, _style.flashRadius);
  painter.fillPath(ground, this->ground());
  return textColor().value_or(color);
}

MonsterTypedMark::MonsterTypedMark(QWidget* parent) : QWidget(parent) {
  // `MonsterLineValues::measure` reserves the same 9 pixels for a mark, so the two sizes must
  // change together.
  setFixedSize(9, 9);
  setToolTip(QStringLiteral("Typed over: it stays put as the scores change"));
}

void MonsterTypedMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The origin moves to the centre before the turn, so the square rotates about its own middle.
  // Its diagonal, 6 times the root of 2, is about 8.5 and fits the 9 pixel widget.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(45);
  painter.fillRect(QRectF(-3, -3, 6, 6), MonsterPageStyle::standard().muted);
}

MonsterFollows::MonsterFollows(TextStyle style, Fit fit, bool follows, const MonsterPageStyle& page, QWidget* parent)
    : QWidget(parent), _style(std::move(style)), _fit(fit) {
  if (follows) _flash = new MonsterFlash(*this, page);
  // A `line` text asks for its full width, while an `elide` text ignores its hint and takes the
  // width it is given. A `wrap` text prefers its one-line width, and its height then follows from
  // the width it gets.
  QSizePolicy policy(_fit == Fit::line ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Fixed);
  policy.setHeightForWidth(_fit == Fit::wrap);
  if (_fit == Fit::wrap) policy.setHorizontalPolicy(QSizePolicy::Preferred);
  setSizePolicy(policy);
}

void MonsterFollows::setText(const QString& text, bool selected) {
  // The flash hears the text before the early return. A first text that is empty equals the
  // initial `_text`, and would otherwise never be recorded as the first one.
  if (_flash) _flash->follow(text, selected);
  if (text == _text) return;
  _text = text;
  updateGeometry();
  update();
}

void MonsterFollows::setStyle(const TextStyle& style, bool italic) {
  if (style == _style && italic == _italic) return;
  _style = style;
  _italic = italic;
  updateGeometry();
  update();
}

void MonsterFollows::setAlignment(Qt::Alignment alignment) {
  _alignment = alignment;
  update();
}

int MonsterFollows::heightForWidth(int width) const {
  const QFont font = styledFont(_style, _italic);
  // An empty text still takes one line.
  if (_fit != Fit::wrap || _text.isEmpty()) return static_cast<int>(lineHeightOf(_style, font));
  // The height of 1e6 stands for no limit, so the box returned is as tall as the wrapped text
  // needs. The width is at least 1 for layouts that ask at 0.
  const QRectF box = QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(1, width), 1e6), Qt::TextWordWrap, _text);
  return static_cast<int>(std::ceil(std::max(box.height(), lineHeightOf(_style, font))));
}

QSize MonsterFollows::sizeHint() const {
  const QFont font = styledFont(_style, _italic);
  // The advance is rounded up with two pixels to spare, so a text given its hinted width is not
  // squeezed by rounding.
  const int width = static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(_text))) + 2;
  return {width, static_cast<int>(lineHeightOf(_style, font))};
}

QSize MonsterFollows::minimumSizeHint() const {
  if (_fit == Fit::line) return sizeHint();
  return {0, sizeHint().height()};
}

void MonsterFollows::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFont font = styledFont(_style, _italic);
  const QFontMetricsF metrics(font);
  QColor color = _style.color;
  if (_flash) {
    // The ground hugs the text, 8 pixels wider than it but no wider than the widget. A centred
    // text of 40 in a widget of 100 gets a ground of 48 starting at 26; any other alignment starts
    // it at 0.
    const double width = std::min<double>(this->width(), metrics.horizontalAdvance(_text) + 8);
    const double left = _alignment & Qt::AlignHCenter ? (this->width() - width) / 2 : 0;
    color = _flash->paint(painter, QRectF(left, 0, width, height()), color);
  }
  painter.setFont(font);
  painter.setPen(color);
  const QRectF box = rect();
  switch (_fit) {
    case Fit::wrap:
      painter.drawText(box, static_cast<int>(_alignment) | Qt::TextWordWrap, _text);
      break;
    case Fit::elide:
      painter.drawText(box, static_cast<int>(_alignment), metrics.elidedText(_text, Qt::ElideRight, box.width()));
      break;
    case Fit::line:
      painter.drawText(box, static_cast<int>(_alignment), _text);
      break;
  }
}

MonsterTarget::MonsterTarget(std::optional<MonsterPart> part, std::optional<QColor> base, QMargins padding,
                             const MonsterPageStyle& style, QWidget* parent)
    : BrindlePress(parent), _outline(new MonsterOutline(*this, base, style)), _body(new QVBoxLayout(this)) {
  _body->setContentsMargins(padding);
  _body->setSpacing(0);
  // A target without a part has no announcement yet; a subclass gives it one through
  // `setAnnounced`.
  if (part) setAnnounced(QStringLiteral("Edit ") + monsterPartTitle(*part).toLower());
  connect(this, &BrindlePress::pressStateChanged, this, [this] { restyle(); });
}

void MonsterTarget::setSelected(bool selected) {
  if (selected == _selected) return;
  _selected = selected;
  setSemantics(BrindleSemantics{.label = _label, .selected = _selected});
  restyle();
}

void MonsterTarget::setAnnounced(const QString& label) {
  if (label == _label) return;
  _label = label;
  setSemantics(BrindleSemantics{.label = _label, .selected = _selected});
}

// Hover and selection meet here, so either one can change without the caller knowing the other.
void MonsterTarget::restyle() { _outline->setLook(pressState().hovered, _selected); }

void MonsterTarget::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  _outline->paint(painter, box);
  // The focus wash lies over the outline, so a focused target shows it whether or not it is
  // picked.
  if (state.focused) {
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    paintInBands(painter, box, [&] { painter.fillPath(path, state.wash()); });
  }
}

MonsterLineValues::MonsterLineValues(const MonsterPageStyle& style, QWidget* parent)
    : QWidget(parent), _style(style), _flash(new MonsterFlash(*this, style)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void MonsterLineValues::setValues(std::vector<MonsterValue> values, bool selected) {
  QStringList texts;
  // Just the value texts are followed, joined as in "Dexterity +5|Wisdom +2". A change of label,
  // proficiency or typed mark alone repaints the line without a flash.
  for (const MonsterValue& value : values) texts << value.text;
  _flash->follow(texts.join(QLatin1Char('|')), selected);
  if (values == _values) return;
  _values = std::move(values);
  // The kept pieces hold positions and laid-out texts of the old values, so they must go before
  // `place` asks for new ones.
  _arranged.clear();
  // Dots and marks grow in pairs and are not removed, so one index serves both lists. After going
  // from five values to three, the last two pairs stay as spares that `place` hides.
  while (_dots.size() < _values.size()) {
    _dots.push_back(new BrindleProficiencyDot(rules::Proficiency::none, this));
    _marks.push_back(new MonsterTypedMark(this));
  }
  updateGeometry();
  place();
  update();
}

// The returned reference lasts until the cache is cleared, by new values or by a seventeenth
// width, so use it at once and do not store it.
const MonsterLineValues::Arranged& MonsterLineValues::arrange(int width) const {
  const auto known = _arranged.find(width);
  if (known != _arranged.end()) return known->second;
  if (_arranged.size() >= 16) _arranged.clear();  // a window dragged wider passes many widths
  return _arranged.emplace(width, measure(width)).first->second;
}

namespace {

// `text` laid out on one line as `QPainter::drawText` lays it out, for drawing at every paint without shaping.
std::shared_ptr<QTextLayout> oneLine(const QString& text, const QFont& font, QPaintDevice* device) {
  // Returns null when the text needs more than one line, and the caller then falls back to
  // `drawText`. The device gives the font the widget's resolution, so the layout matches what is
  // painted.
  auto layout = std::make_shared<QTextLayout>(text, font, device);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout->setTextOption(option);
  // Keeps the shaped glyphs after `endLayout`; without it each draw would have to shape the text
  // again.
  layout->setCacheEnabled(true);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  line.setLineWidth(1e6);
  line.setPosition(QPointF(0, 0));
  // Asking for a second line is the test for a text that did not fit in one, and it has to come
  // before `endLayout`.
  const bool one = !layout->createLine().isValid();
  layout->endLayout();
  return one ? layout : nullptr;
}

// Draws a kept one-line layout in `rect` where `drawText` would: at the top, or centred down it, and clipped to
// the rectangle only where the line passes out of it.
void drawOneLine(QPainter& painter, const QTextLayout& layout, const QRectF& rect, bool centred) {
  const QTextLine line = layout.lineAt(0);
  const double height = line.height();
  const QPointF at(rect.x(), rect.y() + (centred ? (rect.height() - height) / 2 : 0));
  // Uses the natural text width because the line itself was given a width of 1e6, which would
  // never count as inside.
  const bool inside = rect.contains(QRectF(at, QSizeF(line.naturalTextWidth(), height)));
  if (!inside) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
  }
  line.draw(&painter, at);
  if (!inside) painter.restore();
}

}  // namespace

// Flows the values from left to right and yields one piece per value in the same order, which
// `place` relies on when it indexes both alike. With no values the height is still one line.
MonsterLineValues::Arranged MonsterLineValues::measure(int width) const {
  const QFont font = _style.value.font();
  const QFontMetricsF metrics(font);
  const QFontMetricsF labelMetrics(_style.lineLabel.font());
  const double line = lineHeightOf(_style.value, font);
  const double gap = 14, rowGap = 2, dotWidth = 14, markGap = 3, markWidth = 9;
  std::vector<Piece> pieces;
  double x = 0, y = 0, rowHeight = line;
  for (std::size_t i = 0; i < _values.size(); ++i) {
    const MonsterValue& value = _values[i];
    const double dot = value.proficiency != rules::Proficiency::none ? dotWidth + 4 : 0;
    const QString label = value.label.isEmpty() ? QString() : value.label + QLatin1Char(' ');
    const double labelWidth = label.isEmpty() ? 0 : labelMetrics.horizontalAdvance(label);
    const double mark = value.typed ? markGap + markWidth : 0;
    double textWidth = metrics.horizontalAdvance(value.text);
    double whole = dot + labelWidth + textWidth + mark;
    // The first value of a row never breaks, however wide. At width 300, three values of 120 start
    // at 0 and 134, and the third, which would run from 268 to 388, opens a new row.
    if (x > 0 && x + whole > width) {
      x = 0;
      y += rowHeight + rowGap;
      rowHeight = line;
    }
    // A value wider than the line wraps within it.
    double textHeight = line;
    // The room is counted from the row's start, without `x`. That holds because a text wider than
    // the room makes the whole value wider than the line, so the break above has already set `x`
    // to 0. At width 200 with a dot (18), a label of 40 and a mark (12), 130 remain for the text.
    const double room = std::max(1.0, width - dot - labelWidth - mark);
    if (textWidth > room) {
      textWidth = room;
      textHeight = std::max(line, metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap, value.text).height());
    }
    Piece piece{static_cast<int>(i), {}, {}, {}, {}, {}, {}};
    auto* device = const_cast<MonsterLineValues*>(this);
    if (!label.isEmpty()) piece.laidLabel = oneLine(value.label, _style.lineLabel.font(), device);
    // A wrapped text has its width set to the room, so the strict comparison leaves it to
    // `drawText` even if its height stays at one line.
    if (textHeight == line && textWidth < room) piece.laidText = oneLine(value.text, font, device);
    piece.dot = QRectF(x, y + (line - 14) / 2, dot > 0 ? dotWidth : 0, 14);
    piece.label = QRectF(x + dot, y, labelWidth, line);
    // Rounded up with one pixel more, so that `drawText` does not wrap a text that just fits. The
    // mark's position takes that pixel back: a text of 40.3 gets a box of 42, and its mark starts
    // at 44.
    piece.text = QRectF(x + dot + labelWidth, y, std::ceil(textWidth) + 1, std::ceil(textHeight));
    piece.mark = QRectF(piece.text.right() + markGap - 1, y + (line - markWidth) / 2, value.typed ? markWidth : 0, markWidth);
    pieces.push_back(piece);
    rowHeight = std::max(rowHeight, textHeight);
    x += dot + labelWidth + textWidth + mark + gap;
  }
  return {std::move(pieces), static_cast<int>(std::ceil(y + rowHeight))};
}

void MonsterLineValues::place() {
  // Runs after the values or the width change, because the dots and marks are child widgets and do
  // not move with the painted text. Pieces are read for indexes in use, never for the spare pairs.
  const std::vector<Piece>& pieces = arrange(std::max(1, width())).pieces;
  for (std::size_t i = 0; i < _dots.size(); ++i) {
    const bool used = i < _values.size();
    const bool dot = used && _values[i].proficiency != rules::Proficiency::none;
    const bool mark = used && _values[i].typed;
    _dots[i]->setVisible(dot);
    _marks[i]->setVisible(mark);
    if (dot) {
      _dots[i]->setProficiency(_values[i].proficiency);
      _dots[i]->setGeometry(pieces[i].dot.toRect());
    }
    if (mark) _marks[i]->move(pieces[i].mark.topLeft().toPoint());
  }
}

int MonsterLineValues::heightForWidth(int width) const { return arrange(width).height; }

// Before the widget has a width, the height is worked out for 400; afterwards it follows the real
// width, so the hint agrees with what is drawn.
QSize MonsterLineValues::sizeHint() const { return {400, arrange(width() > 0 ? width() : 400).height}; }

QSize MonsterLineValues::minimumSizeHint() const { return {0, sizeHint().height()}; }

void MonsterLineValues::resizeEvent(QResizeEvent*) { place(); }

void MonsterLineValues::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // One flash covers the whole row, and its colour goes to every value's text; the labels keep
  // their own colour.
  const QColor color = _flash->paint(painter, rect(), _style.value.color);
  for (const Piece& piece : arrange(width()).pieces) {
    const MonsterValue& value = _values[static_cast<std::size_t>(piece.value)];
    if (!value.label.isEmpty()) {
      painter.setFont(_style.lineLabel.font());
      painter.setPen(_style.lineLabel.color);
      if (piece.laidLabel) {
        drawOneLine(painter, *piece.laidLabel, piece.label, true);
      } else {
        painter.drawText(piece.label, Qt::AlignLeft | Qt::AlignVCenter, value.label);
      }
    }
    painter.setFont(_style.value.font());
    painter.setPen(color);
    if (piece.laidText) {
      drawOneLine(painter, *piece.laidText, piece.text, false);
    } else {
      painter.drawText(piece.text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value.text);
    }
  }
}

MonsterLine::MonsterLine(MonsterPart part, const QString& label, const MonsterPageStyle& style, QWidget* parent)
    : MonsterTarget(part, std::nullopt, QMargins(8, 4, 8, 4), style, parent) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QLabel* caption = styledLabel(label, style.lineLabel, this);
  // A fixed caption width makes the values of all lines begin at the same column; a longer caption
  // wraps.
  caption->setFixedWidth(style.labelColumn);
  caption->setWordWrap(true);
  row->addWidget(caption, 0, Qt::AlignTop);
  _none = styledLabel(QStringLiteral("None"), style.lineLabel, this);
  row->addWidget(_none, 1, Qt::AlignTop);
  // The values and "None" share the rest of the row and take turns: `setValues` shows one and
  // hides the other.
  _values = new MonsterLineValues(style, this);
  _values->hide();
  row->addWidget(_values, 1);
  body()->addLayout(row);
}

void MonsterLine::setValues(std::vector<MonsterValue> values, bool selected) {
  const bool none = values.empty();
  // An empty list is passed on too, so the flash records that the line was emptied and the first
  // value added later flashes. `none` is read beforehand because the list is moved away here.
  _values->setValues(std::move(values), selected);
  _none->setVisible(none);
  _values->setVisible(!none);
  setSelected(selected);
}

// Asks whether the label was hidden itself; `isVisible` would also be false while the page is not
// on screen.
bool MonsterLine::showsNone() const { return !_none->isHidden(); }

MonsterTile::MonsterTile(MonsterPart part, bool centred, bool valueFollows, bool belowFollows,
                         MonsterFollows::Fit belowFit, const MonsterPageStyle& style, QWidget* parent)
    : MonsterTarget(part, style.tile, QMargins(10, 8, 10, 8), style, parent) {
  const Qt::Alignment along = centred ? Qt::AlignHCenter : Qt::AlignLeft;
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(4);
  // A stretch on both sides centres the label and its mark as a pair; without this first one they
  // sit at the left.
  if (centred) top->addStretch();
  _label = styledLabel({}, style.tileLabel, this);
  top->addWidget(_label);
  _mark = new MonsterTypedMark(this);
  _mark->hide();
  top->addWidget(_mark, 0, Qt::AlignVCenter);
  top->addStretch();
  body()->addLayout(top);
  _value = new MonsterFollows(style.tileValue, MonsterFollows::Fit::line, valueFollows, style, this);
  _value->setAlignment(along | Qt::AlignVCenter);
  // Replaces the policy a `line` text gives itself, so that a long value does not force its tile
  // wider.
  _value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  body()->addWidget(_value);
  _below = new MonsterFollows(style.tileBelow, belowFit, belowFollows, style, this);
  _below->setAlignment(along | Qt::AlignVCenter);
  _below->hide();
  body()->addWidget(_below);
  // Takes up spare height, so the content of a tile made taller than it needs stays at the top.
  body()->addStretch();
}

void MonsterTile::setContent(const QString& label, const QString& value, const QString& below, bool typed,
                             bool selected) {
  _label->setText(label);
  _mark->setVisible(typed);
  _value->setText(value, selected);
  // Set even when empty, so the flash keeps following while the line is hidden, and a text that
  // comes back counts as a change.
  _below->setText(below, selected);
  _below->setVisible(!below.isEmpty());
  setSelected(selected);
}

bool MonsterTile::typedShown() const { return !_mark->isHidden(); }
}  // namespace app::content_editors
