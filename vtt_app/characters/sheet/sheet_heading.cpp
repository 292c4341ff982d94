/*
 * Lays out a one-line section heading by hand, together with an add button that can switch between
 * a full and a compact form. Texts are measured from the spec, fit() turns the widths into a
 * decision, and place() applies it on each resize: title and count from the left, button and note
 * from the right, the rule in what remains. Painting adds only the glyph and the rule, because the
 * rest are child widgets.
 */
#include "vtt_app/characters/sheet/sheet_heading.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

constexpr int kHeadingGlyph = 18;
constexpr int kAddHeight = 28;

double singleLineWidth(const QString& text, const TextStyle& style) {
  return QFontMetricsF(style.font()).horizontalAdvance(text);
}

QLabel* headingLabel(const QString& text, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(text, style, parent);
  label->setWordWrap(false);
  return label;
}

}  // namespace

// Built on the first call and kept, so the theme must be ready by then and later changes to it do
// not show here.
const SheetRowStyle& SheetRowStyle::standard() {
  static const SheetRowStyle style = [] {
    const TextTheme& text = appTheme().text;
    SheetRowStyle s;
    s.title = text.titleMedium.withColor(palette::onSurface);
    s.count = text.bodyMedium.withColor(palette::secondary);
    s.note = text.bodySmall.withColor(palette::secondary);
    s.addLabel = text.labelLarge.withWeight(600);
    s.muted = palette::secondary;
    s.light = palette::onSurface;
    s.border = palette::outline;
    s.rule = palette::outlineVariant;
    return s;
  }();
  return style;
}

SheetAddButton::SheetAddButton(SheetAddButtonSpec spec, QWidget* parent) : QWidget(parent), _spec(std::move(spec)) {
  setObjectName(_spec.key);
  build();
}

// The 36 is what build() puts around the label: padding 6 + 6, icon gap 8 and icon 16. A label 70
// wide needs 106. Change these together, or the heading reserves the wrong room.
double SheetAddButton::fullWidth(const QString& label) {
  return singleLineWidth(label, SheetRowStyle::standard().addLabel) + 36;
}

QWidget* SheetAddButton::button() const {
  return _spec.compact ? static_cast<QWidget*>(_compact) : static_cast<QWidget*>(_full);
}

// Switching form destroys the inner button, so a pointer from button() must not be kept across
// this call.
void SheetAddButton::setCompact(bool compact) {
  if (compact == _spec.compact) return;
  _spec.compact = compact;
  build();
}

// Leaves exactly one inner button, the one that matches `_spec.compact`; button() relies on that.
void SheetAddButton::build() {
  delete _full;
  delete _compact;
  _full = nullptr;
  _compact = nullptr;
  // A disabled reason takes the press away, so the button is drawn disabled.
  const std::function<void()> onPressed = _spec.disabledReason ? std::function<void()>{} : _spec.onPressed;
  if (_spec.compact) {
    _compact = new BrindleIconButton(icons::add, this);
    _compact->setBoxSize(kAddHeight);
    _compact->setIconSize(18);
    _compact->setTooltip(_spec.disabledReason.value_or(_spec.label));
    _compact->setOnPressed(onPressed);
    _compact->setObjectName(_spec.key);
  } else {
    static const BrindleButtonStyle style = [] {
      BrindleButtonStyle s = BrindleButtonStyle::standard();
      s.trailingIconSize = 16;
      s.trailingIconGap = 8;
      return s;
    }();
    _full = new BrindleButton(_spec.label, BrindleButtonKind::text, this, style);
    _full->setIcon(icons::add, true);
    _full->setColor(SheetRowStyle::standard().muted);
    _full->setTextStyle(SheetRowStyle::standard().addLabel);
    _full->setMinimumButtonHeight(kAddHeight);
    _full->setPadding(QMargins(6, 0, 6, 0));
    _full->setOnPressed(onPressed);
    if (_spec.disabledReason) _full->setToolTip(*_spec.disabledReason);
    _full->setObjectName(_spec.key);
  }
  QWidget* shown = button();
  // No layout manages the inner button, so it is given its size here.
  shown->setGeometry(QRect(QPoint(0, 0), shown->sizeHint()));
  shown->show();
  updateGeometry();
}

QSize SheetAddButton::sizeHint() const {
  if (_spec.compact) return {kAddHeight, kAddHeight};
  return {static_cast<int>(std::ceil(fullWidth(_spec.label))), kAddHeight};
}

SheetHeading::SheetHeading(SheetHeadingSpec spec, QWidget* parent, const SheetRowStyle& style)
    : QWidget(parent), _spec(std::move(spec)), _style(style) {
  _title = headingLabel(_spec.title, _style.title, this);
  // place() may put a shortened title in the label, so the full one is kept as the accessible
  // name.
  _title->setAccessibleName(_spec.title);
  markAsHeading(_title);
  if (_spec.count) {
    _count = headingLabel(*_spec.count, _style.count.withColor(_spec.countColor.value_or(_style.muted)), this);
    _count->setObjectName(QStringLiteral("sheet-heading-count"));
  }
  if (_spec.note) _note = headingLabel(*_spec.note, _style.note, this);
  if (_spec.add) _add = new SheetAddButton(*_spec.add, this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The note gives way first, then the button turns compact, then the title is cut. Take title 80,
// count 10, note 150 and full button 106. At width 400 the button stays full, as 80 + 18 + 12 + 16
// + 114 = 240 fits, and the note gets 148. At 230 the button is compact and the note gets 56. At
// 220 only 46 is left, so the note goes.
SheetHeadingFit SheetHeading::fit(double width, const SheetHeadingWidths& widths) {
  const bool direct = !widths.glyph && !widths.count && !widths.addButton;
  // The glyph's 18 plus a gap of 8; place() and sizeHint() use the same 26.
  const double glyph = widths.glyph ? 26 : 0;
  const double count = widths.count ? 8 + *widths.count : 0;
  double add = widths.addButton ? *widths.addButton + 8 : 0;
  SheetHeadingFit fit;
  fit.compact = widths.addButton && width < glyph + widths.title + count + 12 + 16 + add;
  // The compact button's 28 plus the gap of 8.
  if (fit.compact) add = 36;
  // Takes off the gap of 12 before the rule, the rule's minimum of 16 and the gap of 12 between
  // rule and note.
  double room = std::min(width - glyph - widths.title - count - 12 - 16 - 12 - add, 220.0);
  // Laid out directly, the note keeps whatever room there is.
  if (!direct && room < 48) room = 0;
  // The result includes the gap of 12, which place() subtracts again to get the label's own width.
  if (widths.note && room > 0) fit.note = std::min(room, *widths.note) + 12;
  fit.titleMax = std::max(0.0, width - glyph - count - 12 - 16 - fit.note - add);
  return fit;
}

// Measures the spec and not the labels, whose texts may already be cut, and the button's full form
// even while it is compact. That way a heading that grows wider gets its full title and button
// back.
SheetHeadingWidths SheetHeading::measure() const {
  SheetHeadingWidths widths{.glyph = _spec.glyph.has_value(), .title = singleLineWidth(_spec.title, _style.title)};
  if (_spec.count) widths.count = singleLineWidth(*_spec.count, _style.count);
  if (_spec.note) widths.note = singleLineWidth(*_spec.note, _style.note);
  if (_spec.add) widths.addButton = SheetAddButton::fullWidth(_spec.add->label);
  return widths;
}

// Both button forms are 28 high, so the height does not change when the form does.
int SheetHeading::lineHeight() const {
  const int text = static_cast<int>(std::ceil(std::max(_style.title.lineHeight(), _style.count.lineHeight())));
  return _add ? std::max(text, kAddHeight) : text;
}

// Adds up the same gaps as fit(), so at this width the title is uncut and the button full.
QSize SheetHeading::sizeHint() const {
  const SheetHeadingWidths widths = measure();
  double width = (widths.glyph ? 26 : 0) + widths.title + (widths.count ? 8 + *widths.count : 0) + 12 + 16 +
                 (widths.note ? std::min(*widths.note, 220.0) + 12 : 0) +
                 (widths.addButton ? *widths.addButton + 8 : 0);
  return {static_cast<int>(std::ceil(width)), top() + lineHeight() + 10};
}

QSize SheetHeading::minimumSizeHint() const { return {0, top() + lineHeight() + 10}; }

void SheetHeading::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// Runs only from resizeEvent(), so children have no position and the rule is empty until the first
// resize.
void SheetHeading::place() {
  const SheetHeadingWidths widths = measure();
  const SheetHeadingFit fit = SheetHeading::fit(width(), widths);
  const int line = lineHeight();
  const int y = top();
  const auto centred = [&](QWidget* w, double x, double wide) {
    const int h = w->sizeHint().height();
    w->setGeometry(static_cast<int>(x), y + (line - h) / 2, static_cast<int>(std::ceil(wide)), h);
  };
  double x = widths.glyph ? 26 : 0;
  const double titleWide = std::min(widths.title, fit.titleMax);
  _title->setText(QFontMetricsF(_style.title.font()).elidedText(_spec.title, Qt::ElideRight, titleWide));
  centred(_title, x, titleWide);
  x += titleWide;
  if (_count) {
    centred(_count, x + 8, *widths.count);
    x += 8 + *widths.count;
  }
  // `end` moves left from the right edge past each item and its gap, and finally marks where the
  // rule stops.
  double end = width();
  if (_add) {
    _add->setCompact(fit.compact);
    const double wide = fit.compact ? kAddHeight : *widths.addButton;
    centred(_add, end - wide, wide);
    end -= wide + 8;
  }
  if (_note) {
    _note->setVisible(fit.note > 0);
    if (fit.note > 0) {
      const double wide = fit.note - 12;
      _note->setText(QFontMetricsF(_style.note.font()).elidedText(*_spec.note, Qt::ElideRight, wide));
      centred(_note, end - wide, wide);
      end -= fit.note;
    }
  }
  const double ruleStart = x + 12;
  // Clamped at zero when the items leave no space; paintEvent() then draws no rule.
  _rule = QRectF(ruleStart, y + line / 2.0, std::max(0.0, end - ruleStart), 1);
  update();
}

void SheetHeading::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (_spec.glyph) {
    const int line = lineHeight();
    paintIcon(painter, *_spec.glyph, QRectF(0, top() + (line - kHeadingGlyph) / 2.0, kHeadingGlyph, kHeadingGlyph),
              _style.muted);
  }
  if (_rule.width() > 0) painter.fillRect(_rule, _style.rule);
}

}  // namespace app::characters
