/*
 * Small widgets and painters that annotate rows of a character sheet: a line of warnings with an
 * optional fix button, marks whose tooltips say how a row or value was changed, and a pip for a
 * use. Widgets that carry text build it once in their constructor from static helpers, so a later
 * change to the sheet does not reach an existing mark. Colours and the note text style come from
 * SheetRowStyle::standard(). Only the pip has state that can be changed here after construction,
 * and it repaints itself when that happens.
 */
#include "vtt_app/characters/sheet/sheet_marks.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "vtt_app/characters/sheet/adjustment_texts.h"
#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/value_edit_spec.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

constexpr int kWarningGlyph = 16;
constexpr int kMarkGlyph = 12;
// Adjustments carried over from before authors were recorded bear this name.
constexpr const char* kUnrecordedAuthor = "Before M8.36";

// One line of text cut with an ellipsis to the width it gets.
class SheetElidedLine : public QWidget {
 public:
  SheetElidedLine(QString text, TextStyle style, QWidget* parent) : QWidget(parent), _text(std::move(text)), _style(style) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The accessible name keeps the full text, even when the painted line is cut.
    setAccessibleName(_text);
  }
  QSize sizeHint() const override {
    // The fractional advance is rounded up; truncating it could leave the line slightly too narrow
    // and cut text that should fit at its natural width.
    return {static_cast<int>(std::ceil(QFontMetricsF(_style.font()).horizontalAdvance(_text))),
            static_cast<int>(std::ceil(_style.lineHeight()))};
  }
  // A minimum width of zero lets a layout squeeze the line below its text width, which is when the
  // ellipsis appears.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(_style.font());
    painter.setPen(_style.color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(_style.font()).elidedText(_text, Qt::ElideRight, width()));
  }

 private:
  QString _text;
  TextStyle _style;
};

class WarningGlyph : public QWidget {
 public:
  explicit WarningGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(kWarningGlyph, kWarningGlyph); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintIcon(painter, icons::info, rect(), SheetRowStyle::standard().muted);
  }
};

// Wording for an adjustment that has no pair of values to show. One without a proficiency is just
// "changed".
QString proficiencyWording(const rules::Adjustment& adjustment) {
  if (!adjustment.proficiency()) return QStringLiteral("changed");
  switch (*adjustment.proficiency()) {
    case rules::Proficiency::expertise:
      return QStringLiteral("given expertise");
    case rules::Proficiency::proficient:
      return QStringLiteral("made proficient");
    case rules::Proficiency::none:
      break;
  }
  return QStringLiteral("not proficient");
}

}  // namespace

// Shows the first warning in full or cut, a count of the others, and the whole list as a tooltip,
// one per line.
SheetWarningLine::SheetWarningLine(std::vector<std::string> warnings, std::function<void()> fix, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("sheet-warnings"));
  const TextStyle& small = SheetRowStyle::standard().note;
  QStringList all;
  for (const std::string& warning : warnings) all.push_back(QString::fromStdString(warning));
  setToolTip(all.join(u'\n'));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addWidget(new WarningGlyph(this));
  // The nested layout has no spacing, so the count sits right after the text; the gap between them
  // is the space that moreText puts first.
  auto* texts = new QHBoxLayout;
  texts->setSpacing(0);
  // value(0) yields an empty string for an empty list, where indexing would be out of range.
  texts->addWidget(new SheetElidedLine(all.value(0), small, this), 1);
  if (const QString more = moreText(warnings.size()); !more.isEmpty()) {
    QLabel* label = styledLabel(more, small, this);
    label->setObjectName(QStringLiteral("sheet-warnings-more"));
    texts->addWidget(label);
  }
  line->addLayout(texts, 1);
  // An empty function means there is nothing to run, so no button is made.
  if (fix) {
    _fix = new BrindleButton(QStringLiteral("Fix"), BrindleButtonKind::text, this);
    _fix->setObjectName(QStringLiteral("sheet-fix"));
    _fix->setTextStyle(appTheme().text.labelMedium.withWeight(600));
    _fix->setMinimumButtonHeight(24);
    _fix->setPadding(QMargins(8, 0, 8, 0));
    _fix->setOnPressed(std::move(fix));
    line->addWidget(_fix);
  }
}

// Three warnings give " (+2 more)". Returning early below two also keeps the unsigned subtraction
// from wrapping at zero.
QString SheetWarningLine::moreText(std::size_t warnings) {
  if (warnings < 2) return {};
  return QStringLiteral(" (+%1 more)").arg(warnings - 1);
}

// One mark can stand for several targets and shows if at least one of them is adjusted. The object
// name uses the first target's key alone.
SheetAdjustedMark::SheetAdjustedMark(const rules::CharacterSheet& sheet, std::vector<rules::AdjustmentTarget> targets,
                                     QWidget* parent)
    : QWidget(parent) {
  if (!targets.empty()) setObjectName(QStringLiteral("changed-mark-") + QString::fromStdString(targets.front().key()));
  for (const rules::AdjustmentTarget& target : targets) _shown = _shown || describe(sheet, target).has_value();
  if (_shown) setToolTip(tooltipFor(sheet, targets));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Hiding it explicitly keeps an unneeded mark hidden when its parent is shown. With a null
  // parent, a shown mark would open as its own window.
  setVisible(_shown);
}

// Returns nothing exactly when the sheet holds no adjustment under the target's key. Otherwise the
// wording is picked in order: damage change, then worked-out value against the adjusted one, then
// proficiency.
std::optional<QString> SheetAdjustedMark::describe(const rules::CharacterSheet& sheet,
                                                   const rules::AdjustmentTarget& target) {
  const rules::Adjustment* adjustment = sheet.fields().adjustments.find(target.key());
  if (!adjustment) return std::nullopt;
  QString what;
  const std::optional<ValueEditSpec> spec = ValueEditSpec::of(sheet, target);
  if (target.kind() == rules::TargetKind::attackDamage) {
    if (const auto change = damageChange(sheet, target)) {
      what = QStringLiteral("worked out ") + change->first + QStringLiteral(", yours ") + change->second;
    }
  }
  // Also reached by attack damage for which damageChange gave nothing. An adjustment with neither
  // bonus nor set value falls through to the proficiency wording.
  if (what.isEmpty() && spec && (adjustment->bonus() || adjustment->set())) {
    what = QStringLiteral("worked out ") + QString::fromStdString(spec->format(spec->workedNow())) +
           QStringLiteral(", yours ") + QString::fromStdString(spec->format(spec->base));
  }
  if (what.isEmpty()) what = proficiencyWording(*adjustment);
  QString line = QStringLiteral("Changed by hand: ") + what;
  if (const std::optional<std::string>& by = adjustment->byName(); by && *by != kUnrecordedAuthor) {
    line += QStringLiteral(" · ") + QString::fromStdString(*by);
  }
  return line;
}

// A single target gets its full sentence, or an empty string if unadjusted. Any other number gets
// a heading and one named line per adjusted target, so with none adjusted the heading would stand
// alone; callers here check for an adjustment first.
QString SheetAdjustedMark::tooltipFor(const rules::CharacterSheet& sheet,
                                      const std::vector<rules::AdjustmentTarget>& targets) {
  if (targets.size() == 1) return describe(sheet, targets.front()).value_or(QString());
  QStringList lines{QStringLiteral("Changed by hand")};
  // Must match the opening that describe writes, since that many characters are cut off: "Changed
  // by hand: made proficient" loses 17 and leaves "made proficient" to follow the target's name.
  const qsizetype prefix = QStringLiteral("Changed by hand: ").size();
  for (const rules::AdjustmentTarget& target : targets) {
    const std::optional<QString> line = describe(sheet, target);
    if (!line) continue;
    const std::string name = target.describe(sheet).value_or(target.fallbackName());
    lines.push_back(QString::fromStdString(name) + QStringLiteral(": ") + line->mid(prefix));
  }
  return lines.join(u'\n');
}

// Gives the tooltip a mark would have without building the widget. Testing for the key agrees with
// the constructor's test, because describe always returns text for an adjustment it finds.
QString SheetAdjustedMark::shownText(const rules::CharacterSheet& sheet,
                                     const std::vector<rules::AdjustmentTarget>& targets) {
  const bool shown = std::ranges::any_of(
      targets, [&](const rules::AdjustmentTarget& target) { return sheet.fields().adjustments.contains(target.key()); });
  return shown ? tooltipFor(sheet, targets) : QString();
}

// The 4 extra pixels are the gap left of the glyph, matching the x offset in paintEvent, so a
// shown mark asks for 16 by 12.
QSize SheetAdjustedMark::sizeHint() const { return _shown ? QSize(4 + kMarkGlyph, kMarkGlyph) : QSize(0, 0); }

void SheetAdjustedMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintIcon(painter, icons::changedByHand, QRectF(4, (height() - kMarkGlyph) / 2.0, kMarkGlyph, kMarkGlyph),
            SheetRowStyle::standard().muted);
}

SheetChangedMark::SheetChangedMark(const QString& owner, const QString& row, const QString& source, QWidget* parent)
    : QWidget(parent) {
  setToolTip(tooltipFor(owner, row, source));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Owner "Mira", row "Dagger" and source "Knife" give "Mira's own Dagger · changed from Knife". A
// blank owner becomes "Their"; trimming serves only that test.
QString SheetChangedMark::tooltipFor(const QString& owner, const QString& row, const QString& source) {
  const QString whose = owner.trimmed().isEmpty() ? QStringLiteral("Their") : owner + QStringLiteral("'s");
  return whose + QStringLiteral(" own ") + row + QStringLiteral(" · changed from ") + source;
}

void SheetChangedMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintIcon(painter, icons::duplicate, QRectF(6, (height() - kMarkGlyph) / 2.0, kMarkGlyph, kMarkGlyph),
            SheetRowStyle::standard().muted);
}

// Only the centre of the box is used: the sizes are fixed and nothing is scaled or clipped to it.
// The painter's state is saved and restored, so callers keep their pen, brush and hints.
void paintUsePip(QPainter& painter, const QRectF& box, bool spent) {
  const SheetRowStyle& style = SheetRowStyle::standard();
  const QPointF centre = box.center();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (!spent) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.light);
    painter.drawEllipse(centre, 5.0, 5.0);
  } else {
    // Width 0 is a cosmetic pen, one pixel wide under any scaling. Half of it falls outside the
    // 4.5 radius, so the ring reaches the same 5 as the filled disc.
    painter.setPen(QPen(style.border, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 4.5, 4.5);
    painter.setPen(QPen(style.muted, 1.2, Qt::SolidLine, Qt::RoundCap));
    // Y grows downwards, so the stroke rises from lower left to upper right, and it reaches 3
    // pixels past the ring on either side.
    painter.drawLine(centre + QPointF(-8, 5), centre + QPointF(8, -5));
  }
  painter.restore();
}

UsePip::UsePip(bool spent, QWidget* parent) : QWidget(parent), _spent(spent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void UsePip::setSpent(bool spent) {
  if (spent == _spent) return;
  _spent = spent;
  update();
}

void UsePip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintUsePip(painter, QRectF(rect()), _spent);
}

}  // namespace app::characters
