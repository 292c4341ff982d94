/*
 * Shows a druid's Wild Shape control in the quick bar: a Revert button while a form is taken,
 * otherwise a chip that opens a list of known forms. WildShapeChip picks one of the two when it is
 * constructed and builds the list on the first press. The popover reports its open state back to
 * the button, which then updates its spoken state, turns its chevron and repaints. The button's
 * size and its painting add up the same widths separately, so a change to one has to be made in
 * the other.
 */
#include "vtt_app/scenes/table/wild_shape_chip.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "vtt_app/scenes/table/campaign_records.h"
#include "vtt_app/tabletop/tokens/quick_bar.h"
#include "vtt_app/tabletop/tokens/quick_list.h"
#include "vtt_app/ui/brindle_chevron_turn.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_popover.h"

namespace app {

namespace {

constexpr int wildShapeIcon = 14;
constexpr int wildShapeGap = 6;

QString wildShapeAction(const std::string& name) {
  // The emptiness check must come first, because front() on an empty string is undefined. "Ape"
  // gives "an Ape" and "Wolf" gives "a Wolf".
  const bool vowel = !name.empty() && QStringLiteral("AEIOUaeiou").contains(QChar(name.front()));
  return QStringLiteral("Take the form of ") + (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) +
         QString::fromStdString(name);
}

}  // namespace

// A count of 1 reads "1 use left", while 0 and 2 read "0 uses left" and "2 uses left". Without a
// count the number is left out.
QString wildShapeSpoken(const std::optional<int>& usesLeft) {
  if (!usesLeft) return QStringLiteral("Wild Shape, opens a list");
  return QStringLiteral("Wild Shape, %1 use%2 left, opens a list").arg(*usesLeft).arg(*usesLeft == 1 ? "" : "s");
}

WildShapeChipButton::WildShapeChipButton(bool counted, QString label, QString semanticLabel, std::optional<int> count,
                                         std::function<void()> onPressed, QWidget* parent)
    : BrindlePress(parent),
      _counted(counted),
      _label(std::move(label)),
      _semanticLabel(std::move(semanticLabel)),
      _count(count) {
  setObjectName(QStringLiteral("quick-bar-wild-shape"));
  setFocusPolicy(Qt::NoFocus);
  _turn = new BrindleChevronTurn(this, QuickBarStyle::standard().turnDuration);
  setOnTap(std::move(onPressed));
  // Runs last because it reads the label and the open state set up before it.
  updateSemantics();
}

void WildShapeChipButton::setOpen(bool open) {
  // A repeated state stops here, so the chevron's turn is not started again.
  if (open == _open) return;
  _open = open;
  updateSemantics();
  _turn->turnTo(open);
  update();
}

void WildShapeChipButton::updateSemantics() {
  BrindleSemantics semantics{.label = _semanticLabel};
  // The expanded state is given only when the chevron shows; otherwise the chip would be announced
  // as a closed list.
  if (showsIndicator()) semantics.expanded = _open;
  setSemantics(semantics);
}

// Sums the parts in the order paintPress draws them; the icon and its gap take 14 + 6 = 20 before
// the label. Rounding up keeps fractional text widths from being cut off.
QSize WildShapeChipButton::sizeHint() const {
  const QuickBarStyle& style = QuickBarStyle::standard();
  double width = 2 * style.buttonPadding + wildShapeIcon + wildShapeGap +
                 QFontMetricsF(style.label.font()).horizontalAdvance(_label);
  if (_counted && _count) width += style.countGap + QFontMetricsF(style.count.font()).horizontalAdvance(QString::number(*_count));
  if (showsIndicator()) width += style.chevronGap + style.chevron;
  return {static_cast<int>(std::ceil(width)), style.buttonHeight};
}

void WildShapeChipButton::paintPress(QPainter& painter, const BrindlePressState& state) {
  const QuickBarStyle& style = QuickBarStyle::standard();
  // Inset by half a pixel on each side, so a 100 by 30 widget draws a 99 by 29 box and its
  // antialiased edge stays inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(style.fill);
  painter.drawRoundedRect(box, style.radius, style.radius);
  QColor wash = state.wash(style.wash);
  // The press state's own wash wins; the open wash shows only when that one is fully transparent.
  if (wash.alpha() == 0 && _open) wash = style.openWash;
  painter.setBrush(wash);
  painter.drawRoundedRect(box, style.radius, style.radius);

  // From here `x` is the left edge of the next part, and each step must match a width added in
  // sizeHint.
  double x = style.buttonPadding;
  paintIcon(painter, icons::wildShape, QRectF(x, (height() - wildShapeIcon) / 2.0, wildShapeIcon, wildShapeIcon),
            style.text);
  x += wildShapeIcon + wildShapeGap;
  const double labelWidth = QFontMetricsF(style.label.font()).horizontalAdvance(_label);
  painter.setFont(style.label.font());
  painter.setPen(style.text);
  // The extra unit leaves room for rounding so the last letter is not clipped. It is not added to
  // `x`, which keeps the layout equal to sizeHint.
  painter.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
  x += labelWidth;
  if (_counted && _count) {
    const QString count = QString::number(*_count);
    const double countWidth = QFontMetricsF(style.count.font()).horizontalAdvance(count);
    x += style.countGap;
    painter.setFont(style.count.font());
    painter.setPen(style.muted);
    painter.drawText(QRectF(x, 0, countWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, count);
    x += countWidth;
  }
  if (!showsIndicator()) return;
  x += style.chevronGap;
  const QRectF chevron(x, (height() - style.chevron) / 2.0, style.chevron, style.chevron);
  painter.save();
  // Moving the origin to the chevron's centre makes it turn in place. A turn value of 0.5 gives 90
  // degrees and 1 gives 180, and restore() undoes both changes.
  painter.translate(chevron.center());
  painter.rotate(180 * _turn->value());
  paintIcon(painter, icons::chevronDown,
            QRectF(-chevron.width() / 2, -chevron.height() / 2, chevron.width(), chevron.height()), style.muted);
  painter.restore();
}

WildShapeChip::WildShapeChip(WildShapeChipOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The choice is made once, here, so a change of form needs a new chip.
  if (_options.form) {
    const QString form = QString::fromStdString(*_options.form);
    _chip = new WildShapeChipButton(true, QStringLiteral("Revert"), QStringLiteral("Revert from the ") + form,
                                    std::nullopt, _options.onRevert, this);
    _chip->setToolTip(QStringLiteral("Revert from the ") + form + QStringLiteral(" to your own shape"));
  } else {
    _chip = new WildShapeChipButton(_options.usesLeft.has_value(), QStringLiteral("Wild Shape"),
                                    wildShapeSpoken(_options.usesLeft), _options.usesLeft, [this] { toggle(); }, this);
  }
  layout->addWidget(_chip);
}

QuickItemGroup WildShapeChip::group() const {
  std::vector<QuickItem> items;
  // No count means no limit. At 0 the forms stay listed but cannot be used, and they show the
  // reason.
  const bool usable = !_options.usesLeft || *_options.usesLeft > 0;
  for (const WildShapeForm& form : _options.forms) {
    if (!form.entry) continue;
    const rules::MonsterData* monster = form.entry->parsedAs<rules::MonsterData>();
    // A form without an entry, or whose entry does not parse as monster data, is left out because
    // the rows need its challenge rating.
    if (monster == nullptr) continue;
    const std::string& name = form.entry->name();
    QuickItem item{.id = QStringLiteral("wild-shape-form-") + QString::fromStdString(form.monsterId),
                   .label = QString::fromStdString(name),
                   .detail = QStringLiteral("CR ") + QString::fromStdString(monster->challengeRating()),
                   .hint = wildShapeAction(name),
                   .usable = usable,
                   .unusableReason = QStringLiteral("No uses left. A short rest gives one back."),
                   .description = SheetDescription::text(QString::fromStdString(name), QStringLiteral("Known form"),
                                                         QString::fromStdString(rules::formSubline(*monster))),
                   .closesOnUse = true};
    // Copies the callback and the id, so the action does not depend on the loop's form. Without a
    // callback the item gets no action.
    if (_options.onChoose) item.onUse = [choose = _options.onChoose, id = form.monsterId] { choose(id); };
    items.push_back(std::move(item));
  }
  return QuickItemGroup::flat(QStringLiteral("Wild Shape"), std::move(items));
}

void WildShapeChip::toggle() {
  // Built on the first press and then reused, so the rows and their usable state are those of that
  // first press.
  if (_popover == nullptr) {
    const QuickItemGroup chooser = group();
    _list = new QuickList(chooser, nullptr, this);
    _list->setObjectName(QStringLiteral("quick-list-wild-shape"));
    _popover = new BrindlePopover(_chip, _list);
    // The list has to exist before the popover that holds it, so it learns of its popover only
    // afterwards.
    _list->setPopover(_popover);
    _popover->setPreferAbove(true, QuickList::heightOf(chooser));
    // The button follows the popover's signal rather than the press, so its look matches the
    // popover's real state.
    connect(_popover, &BrindleAnchoredSurface::openChanged, this, [this](bool open) { _chip->setOpen(open); });
  }
  // Must run before the toggle, while isOpen() still tells an opening press from a closing one;
  // only an opening press resets the list.
  if (!_popover->isOpen()) _list->reopen();
  _popover->toggle();
}

}  // namespace app
