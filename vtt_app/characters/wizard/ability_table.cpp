/*
 * Shows and edits a character's ability scores in rows, each with a help text, a control for the
 * base score, an optional increase picker and the final score. The table owns the options and the
 * rows read them again on each refresh. An edit changes nothing here: it goes out as a new build
 * through `onChange`, or as a taken number through `onTake`, and shows once the owner calls
 * `rebuild`. Rows are refreshed before they are arranged, because the column widths come from the
 * widest control. The free functions at the top work out the texts, costs and limits the rows
 * display.
 */
#include "vtt_app/characters/wizard/ability_table.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/sheet/sheet_text.h"
#include "vtt_rules/sheet/standard_array.h"

namespace app::characters {

using rules::Ability;

namespace {

constexpr QChar kMinusSign(0x2212);
const QString kDash = QStringLiteral("\u2014");

// The size is passed along because a string_view need not end in a null character.
QString tableWord(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString wordsJoined(const std::vector<QString>& words) {
  std::vector<std::string> plain;
  plain.reserve(words.size());
  for (const QString& word : words) plain.push_back(word.toStdString());
  return QString::fromStdString(rules::joinInWords(plain));
}

// Gives each ability in `kAbilityOrder` an entry, with the default of `scoreOf` where the map has
// none.
std::map<Ability, int> allScores(const std::map<Ability, int>& scores) {
  std::map<Ability, int> all;
  for (const Ability ability : kAbilityOrder) all[ability] = scoreOf(scores, ability);
  return all;
}

// Widgets of a layout stay; the layout goes so that another can take them.
void dropLayout(QWidget* widget) {
  if (QLayout* old = widget->layout()) {
    while (old->takeAt(0) != nullptr) {
    }
    delete old;
  }
}

// Hidden, nameless and deleted once the event that replaced it is over.
void retire(QWidget* widget) {
  widget->hide();
  // The replacement may take the same object name at once, while this widget still exists until
  // the event loop deletes it. Clearing the names, those of the children included, keeps a lookup
  // by name from finding the old one.
  widget->setObjectName(QString());
  for (QWidget* child : widget->findChildren<QWidget*>()) child->setObjectName(QString());
  widget->deleteLater();
}

}  // namespace

QString abilityKey(Ability ability) { return tableWord(rules::valueName(ability)); }
QString abilityName(Ability ability) { return tableWord(rules::label(ability)); }

// An ability without an entry counts as 10, so a build with no scores yet still has a cost, a
// modifier and a control value for each row.
int scoreOf(const std::map<Ability, int>& scores, Ability ability) {
  const auto found = scores.find(ability);
  return found == scores.end() ? 10 : found->second;
}

// Points a score costs in total, counted from 8: one per step up to 13, two per step above. So 8
// costs 0, 13 costs 5, 14 costs 7 and 15 costs 9. Both formulas give 5 at 13, so there is no jump
// between them. A score below 8 has a negative cost: 7 gives points back as -1.
int pointCost(int score) { return score <= 13 ? score - 8 : 2 * score - 21; }

// A score outside the rules' range has no price and shows the dash. Otherwise 8 reads "0 pts" and
// 9 "1 pt"; the negative forms occur only when the rules allow scores below 8.
QString pointCostText(int score, const rules::PointBuyRules& rules) {
  if (score < rules.lowest() || score > rules.highest()) return kDash;
  const int cost = pointCost(score);
  if (cost == 1) return QStringLiteral("1 pt");
  if (cost == -1) return QString(kMinusSign) + QStringLiteral("1 pt");
  if (cost < 0) return QString(kMinusSign) + QString::number(-cost) + QStringLiteral(" pts");
  return QString::number(cost) + QStringLiteral(" pts");
}

// The sign is always written: zero becomes "+0", and a negative number gets the real minus sign in
// place of the hyphen that `QString::number` would give.
QString modifierText(int score) {
  const int modifier = rules::abilityModifier(score);
  return modifier < 0 ? QString(kMinusSign) + QString::number(-modifier) : QLatin1Char('+') + QString::number(modifier);
}

// Names the classes on the sheet that list this ability among theirs, such as "Fighter's main" for
// one class. A class whose entry does not parse as class data is passed over, and no match gives
// nullopt, which hides the chip.
std::optional<QString> mainAbilityLabel(const rules::CharacterSheet& sheet, Ability ability) {
  std::vector<QString> classes;
  for (const rules::SheetClass& sheetClass : sheet.fields().classes) {
    const auto* data = sheetClass.entry.parsedAs<rules::ClassData>();
    if (!data || std::find(data->abilities().begin(), data->abilities().end(), ability) == data->abilities().end()) {
      continue;
    }
    classes.push_back(QString::fromStdString(sheetClass.entry.name()) + QStringLiteral("'s"));
  }
  if (classes.empty()) return std::nullopt;
  return wordsJoined(classes) + QStringLiteral(" main");
}

QString abilityHelp(const rules::CharacterSheet& sheet, Ability ability) {
  // Indexed by the enum's numeric value, so the order here must follow the order of `Ability`.
  static const std::array<const char*, 6> leads{"Might and athletics",   "Agility and reflexes",
                                                "Health and stamina",    "Reasoning and memory",
                                                "Perception and insight", "Confidence and charm"};
  QString lead = QString::fromUtf8(leads[static_cast<std::size_t>(ability)]);
  const std::vector<rules::AbilityUse> uses = rules::abilityUses(sheet, ability);
  if (uses.empty()) return lead;
  // Also indexed by enum value: a new `AbilityUse` needs a word here at the same position, or the
  // lookup below reads past the array.
  static const std::array<const char*, 5> useWords{"AC", "initiative", "hit points", "weapon attacks", "spellcasting"};
  std::vector<QString> words;
  for (const rules::AbilityUse use : uses) words.push_back(QString::fromUtf8(useWords[static_cast<std::size_t>(use)]));
  return lead + QStringLiteral(" · your ") + wordsJoined(words);
}

// Works out how far the stepper of one ability may go and what the next point costs. Take a budget
// of 27, a highest score of 15 and the scores 15, 14, 13, 12, 10 and 8: they cost 9+7+5+4+2+0 =
// 27, so nothing is left. Raising the 13 costs 7-5 = 2, so `canRaise` is false and the hint reads
// "2 points needed, none left".
PointBuyControl pointBuyControl(const std::map<Ability, int>& scores, Ability ability, const rules::PointBuyRules& rules) {
  const auto inRange = [&rules](int s) { return rules.lowest() <= s && s <= rules.highest(); };
  bool allIn = true;
  int spent = 0;
  for (const Ability each : kAbilityOrder) {
    const int s = scoreOf(scores, each);
    allIn = allIn && inRange(s);
    spent += pointCost(s);
  }
  // With any score outside the range the total means nothing. The 0 is then never used, since
  // `step` stays empty as well.
  const int left = allIn ? rules.budget() - spent : 0;
  const int a = scoreOf(scores, ability);
  std::optional<int> step;
  // The price of the next point, empty when the score is already the highest. Without it there is
  // no hint and the budget does not block raising.
  if (allIn && inRange(a) && inRange(a + 1)) step = pointCost(a + 1) - pointCost(a);
  PointBuyControl control;
  // The limits widen to take in a score that is already outside the rules. With a range of 8 to
  // 15, a 17 gives a maximum of 17, so the stepper can show it and lower it, while `canRaise`
  // stays false.
  control.min = std::min(rules.lowest(), a);
  control.max = std::max(rules.highest(), a);
  control.canRaise = a < rules.highest() && !(step && left < *step);
  if (step) {
    control.hint = QString::number(*step) + (*step == 1 ? QStringLiteral(" point") : QStringLiteral(" points")) +
                   QStringLiteral(" needed, ") + (left <= 0 ? QStringLiteral("none") : QString::number(left)) +
                   QStringLiteral(" left");
  }
  return control;
}

// Options and picks may spell an ability in either of two ways, so both are compared.
bool optionIsAbility(const std::string& option, Ability ability) {
  return option == rules::jsonText(ability) || option == rules::valueName(ability);
}

// Tells why `i` increases cannot be put on this ability, or nullopt if they can. `base` is the
// score without this ability's own picks and `elsewhere` counts the picks on other abilities. The
// present choice and 0 are never blocked, so a choice can always be taken back.
std::optional<QString> increaseBlocked(const rules::Decision& decision, int i, int current, int elsewhere, int base) {
  if (i == current || i == 0) return std::nullopt;
  // This ability's own picks still count as left, because a new choice replaces them. With a count
  // of 3 and 2 placed elsewhere, 1 is left: +1 is allowed and +2 gives "Only 1 left to place".
  const int left = decision.count - elsewhere;
  if (left < i) {
    return left > 0 ? QStringLiteral("Only %1 left to place").arg(left)
                    : QStringLiteral("All %1 are placed").arg(decision.count);
  }
  // With a base of 19 and a limit of 20, +1 passes and +2 is refused because it would make 21.
  if (base + i > decision.limit) {
    return QStringLiteral("That would make it %1; %2 is the most").arg(base + i).arg(decision.limit);
  }
  return std::nullopt;
}

// Built from the theme on the first call and kept for the life of the program, so a reference to
// it stays valid, but a later change of the theme does not reach it.
const AbilityTableStyle& AbilityTableStyle::standard() {
  static const AbilityTableStyle style = [] {
    const TextTheme& text = appTheme().text;
    AbilityTableStyle s;
    s.header = text.labelMedium.withColor(palette::secondary);
    s.name = text.titleSmall.withColor(palette::onSurface);
    s.help = text.bodySmall.withColor(palette::secondary);
    s.cell = text.labelLarge.withColor(palette::onSurface);
    s.selectedCell = text.labelLarge.withWeight(700).withColor(palette::onPrimaryContainer);
    s.score = text.titleMedium.withColor(palette::onSurface);
    s.modifier = text.bodyMedium.withColor(palette::secondary);
    s.cellFill = palette::surfaceContainerHigh;
    s.selectedFill = palette::primaryContainer;
    s.selectedOutline = palette::primary;
    s.cellOutline = palette::outlineVariant;
    s.flash = palette::primary;
    return s;
  }();
  return style;
}

// Number cells.

namespace {

// `same` marks a cell whose value equals this ability's score, `selected` only the first such
// cell. They differ when the values hold duplicates. `holder` is another ability that has the
// value now.
struct CellLook {
  int value = 0;
  bool selected = false;
  bool same = false;
  std::optional<Ability> holder;
};

// With the values 15, 15, 12 and a score of 15, both 15s are `same` but only the one at index 0 is
// `selected`. A holder is looked for only when the value is not this ability's own; if several
// abilities have it, the first in `kAbilityOrder` is named.
CellLook cellLook(const ArrayCells::Options& o, std::size_t i) {
  const int v = o.values[i];
  const int s = scoreOf(o.scores, o.ability);
  const auto first = std::find(o.values.begin(), o.values.end(), v);
  CellLook look{.value = v, .same = v == s, .holder = std::nullopt};
  look.selected = look.same && static_cast<std::size_t>(first - o.values.begin()) == i;
  if (!look.same) {
    for (const Ability other : kAbilityOrder) {
      if (other != o.ability && scoreOf(o.scores, other) == v) {
        look.holder = other;
        break;
      }
    }
  }
  return look;
}

}  // namespace

ArrayCells::ArrayCells(Options options, QWidget* parent, const AbilityTableStyle& style)
    : QWidget(parent), _style(style), _row(new QHBoxLayout(this)) {
  _row->setContentsMargins(0, 0, 0, 0);
  _row->setSpacing(_style.cellGap);
  // The stretch stays last, because the cells are inserted by index in front of it.
  _row->addStretch(1);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setOptions(std::move(options));
}

// Cells are made anew only when the number of values changes. Otherwise the widgets stay, and the
// keyboard focus with them, while `refresh` gives them new names, taps and labels.
void ArrayCells::setOptions(Options options) {
  const bool recount = options.values.size() != _cells.size();
  _options = std::move(options);
  _options.scores = allScores(_options.scores);
  if (recount) {
    for (BrindlePress* cell : _cells) delete cell;
    _cells.clear();
    for (std::size_t i = 0; i < _options.values.size(); ++i) {
      auto* cell = new BrindlePress(this);
      cell->setFixedSize(_style.cellSize, _style.cellSize);
      cell->installEventFilter(this);
      // The look is worked out from `_options` at paint time and not captured, so a kept cell
      // shows new values after a mere `update()`. The index check covers a paint after the values
      // have become fewer.
      cell->setBuilder([this, i](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
        if (i >= _options.values.size()) return;
        const CellLook look = cellLook(_options, i);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(look.selected ? _style.selectedOutline : _style.cellOutline, look.selected ? 2 : 1));
        painter.setBrush(look.selected ? _style.selectedFill : _style.cellFill);
        painter.drawRoundedRect(inner, 6, 6);
        // The press state is washed over the fill but under the number, which keeps its full
        // colour.
        fillRounded(painter, box, 6, state.wash());
        const TextStyle& text = look.selected ? _style.selectedCell : _style.cell;
        painter.setFont(text.font());
        painter.setPen(text.color);
        painter.drawText(box, Qt::AlignCenter, QString::number(look.value));
      });
      _row->insertWidget(static_cast<int>(i), cell);
      _cells.push_back(cell);
    }
  }
  refresh();
}

// Index of the one cell that Tab reaches: the cell with this ability's score, or the first cell
// when the score is not among the values, so that the row can still be entered from the keyboard.
int ArrayCells::stop() const {
  const int s = scoreOf(_options.scores, _options.ability);
  const auto found = std::find(_options.values.begin(), _options.values.end(), s);
  return found == _options.values.end() ? 0 : static_cast<int>(found - _options.values.begin());
}

// Updates all cells together, since a change to any ability's score can change who holds a number
// and where the Tab stop is.
void ArrayCells::refresh() {
  const QString key = abilityKey(_options.ability);
  setObjectName(QStringLiteral("score-") + key);
  setAccessibleName(abilityName(_options.ability) + QStringLiteral(" base score"));
  const int stopAt = stop();
  for (std::size_t i = 0; i < _cells.size(); ++i) {
    BrindlePress* cell = _cells[i];
    const CellLook look = cellLook(_options, i);
    const auto first = std::find(_options.values.begin(), _options.values.end(), look.value);
    const bool firstOfValue = static_cast<std::size_t>(first - _options.values.begin()) == i;
    // Object names must differ within a row. For the values 15, 15 the first cell's name ends in
    // "-15" and the second's in "-15-1", its index.
    cell->setObjectName(QStringLiteral("score-%1-%2").arg(key).arg(look.value) +
                        (firstOfValue ? QString() : QStringLiteral("-%1").arg(i)));
    // Every cell stays pressable so that the held one keeps its place in the Tab order; pressing the held
    // number does nothing.
    cell->setOnTap([this, look] {
      if (look.selected || look.same || !_options.onTake) return;
      // Copied before the call, because the owner may answer with new options, which would replace
      // the function while it runs.
      const auto onTake = _options.onTake;
      onTake(look.value);
    });
    cell->setFocusPolicy(static_cast<int>(i) == stopAt ? Qt::TabFocus : Qt::NoFocus);
    const QString holder = look.holder ? abilityName(*look.holder) : QString();
    const bool plain = look.selected || !look.holder;
    // A number that another ability holds is announced with that ability's name, since pressing it
    // means a swap. The chosen number, its duplicates and free numbers are read as the number
    // alone.
    cell->setSemantics(BrindleSemantics{
        .label = plain ? QString::number(look.value) : QStringLiteral("%1, %2 has it").arg(look.value).arg(holder),
        .selected = look.selected});
    cell->setToolTip(!look.selected && look.holder ? QStringLiteral("Swap with ") + holder : QString());
    cell->update();
  }
}

// Arrow keys, Home and End move the focus between the cells without taking a number; that still
// needs a press. Any other key goes on to the default handling.
bool ArrayCells::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto at = std::find(_cells.begin(), _cells.end(), watched);
  if (at == _cells.end()) return QWidget::eventFilter(watched, event);
  const int index = static_cast<int>(at - _cells.begin());
  const int last = static_cast<int>(_cells.size()) - 1;
  int to = index;
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left:
      to = std::max(0, index - 1);
      break;
    case Qt::Key_Right:
      to = std::min(last, index + 1);
      break;
    case Qt::Key_Home:
      to = 0;
      break;
    case Qt::Key_End:
      to = last;
      break;
    default:
      return QWidget::eventFilter(watched, event);
  }
  // At either end the target is the cell itself, and the key is still consumed, so the focus does
  // not leave the row.
  _cells[static_cast<std::size_t>(to)]->setFocus(Qt::TabFocusReason);
  return true;
}

// The final score.

Score::Score(Ability ability, QWidget* parent, const AbilityTableStyle& style) : QWidget(parent), _style(style) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 4, 0);
  row->setSpacing(6);
  row->addStretch(1);
  _score = styledLabel(QString(), _style.score, this);
  _score->setObjectName(QStringLiteral("final-") + abilityKey(ability));
  _modifier = styledLabel(QString(), _style.modifier, this);
  row->addWidget(_score, 0, Qt::AlignVCenter);
  row->addWidget(_modifier, 0, Qt::AlignVCenter);
  _animation.setDuration(_style.flashDuration);
  _animation.setEasingCurve(curves::easeOutCubicCurve());
  connect(&_animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { paintScore(value.value<QColor>()); });
}

// Shows the score and its modifier, and flashes when this ability was just swapped. `swapCount`
// identifies the swap, so it must change with each new one for the flash to play again.
void Score::setScore(int finalScore, bool flash, int swapCount) {
  _score->setText(QString::number(finalScore));
  _modifier->setText(modifierText(finalScore));
  setAccessibleName(QStringLiteral("%1, modifier %2").arg(finalScore).arg(_modifier->text()));
  // Each swap flashes once: a rebuild with the same count leaves the score as it is.
  if (!flash || _flashedAt == swapCount) return;
  _flashedAt = swapCount;
  _animation.stop();
  // With reduced motion the count is already recorded, so this swap will not flash later either.
  // The colour is painted at once, since the stopped animation may have left it halfway.
  if (BrindleMotion::reduced(this)) {
    paintScore(_style.score.color);
    return;
  }
  _animation.setStartValue(_style.flash);
  _animation.setEndValue(_style.score.color);
  _animation.start();
}

QString Score::scoreText() const { return _score->text(); }

void Score::paintScore(const QColor& colour) { applyTextStyle(*_score, _style.score.withColor(colour)); }

// The increase segments.

Increase::Increase(Ability ability, QWidget* parent)
    : QWidget(parent), _ability(ability), _row(new QHBoxLayout(this)) {
  _row->setContentsMargins(0, 0, 0, 0);
  _dash = styledLabel(kDash, appTheme().text.bodyMedium.withColor(palette::secondary), this);
  _dash->setAlignment(Qt::AlignCenter);
  _row->addWidget(_dash);
}

// Shows one segment per possible number of increases on this ability, or the dash when the
// decision does not offer it. The picks are a flat list in which an ability stands once per
// increase, so two entries for this ability select +2. A choice reports the whole new list, with
// the picks of the other abilities kept.
void Increase::setIncrease(const rules::Decision& decision, int finalScore,
                           std::function<void(std::vector<std::string>)> onPicks) {
  _onPicks = std::move(onPicks);
  const QString key = QStringLiteral("increase-") + abilityKey(_ability);
  const auto option = std::find_if(decision.options.begin(), decision.options.end(),
                                   [this](const rules::DecisionOption& o) { return optionIsAbility(o.key, _ability); });
  const bool offered = option != decision.options.end();
  _dash->setVisible(!offered);
  if (!offered) {
    _dash->setObjectName(key);
    setObjectName(QString());
    // Hidden, not retired: if the ability is offered again with the same segments, the widget is
    // used again.
    if (_segments) _segments->hide();
    return;
  }
  _dash->setObjectName(QString());
  int current = 0;
  std::vector<std::string> others;
  for (const std::string& pick : decision.picks) {
    if (optionIsAbility(pick, _ability)) {
      ++current;
    } else {
      others.push_back(pick);
    }
  }
  const int elsewhere = static_cast<int>(others.size());
  // The final score already contains this ability's picks, so they are taken off first: 17 with
  // two picks has a base of 15, and +1 would make 16.
  const int base = finalScore - current;
  // A maximum below 1 means no separate limit per ability, so the whole count may go on one.
  const int per = decision.maxPerAbility >= 1 ? decision.maxPerAbility : decision.count;
  std::vector<BrindleSegment> segments;
  QString built;
  // The range reaches up to `current` even where that exceeds the maximum, so the present choice
  // has a segment to select.
  for (int i = 0; i <= std::max(per, current); ++i) {
    const std::optional<QString> blocked = increaseBlocked(decision, i, current, elsewhere, base);
    segments.push_back({.value = i,
                        .label = i == 0 ? QStringLiteral("0") : QStringLiteral("+%1").arg(i),
                        .tooltip = blocked.value_or(QString()),
                        .enabled = !blocked,
                        .key = QStringLiteral("%1-%2").arg(key).arg(i)});
    // A text of all that the segments show, for comparison with the last build: "0|-|1|-|2|Only 1
    // left to place|" stands for 0 and +1 open and +2 blocked. Anything new that a segment
    // displays must go in here too, or kept widgets would go stale.
    built += QStringLiteral("%1|%2|").arg(i).arg(blocked.value_or(QStringLiteral("-")));
  }
  // The same segments keep their widgets (and the focus); any change of them makes new ones.
  if (!_segments || built != _built) {
    // Later: the old segments may be the ones whose press led here.
    if (_segments) retire(_segments);
    _segments = new BrindleSegmented(std::move(segments), this);
    _segments->setObjectName(key);
    _segments->setDense(true);
    _row->addWidget(_segments);
    _built = built;
  }
  _segments->show();
  _segments->setSelected(current);
  const std::string pickKey = option->key;
  // Set on each call, also for kept segments: the callback captures the other abilities' picks,
  // and an old one would bring back picks that have since changed.
  _segments->setOnChanged([this, others, pickKey](std::optional<QVariant> picked) {
    if (!picked || !_onPicks) return;
    std::vector<std::string> picks = others;
    // Picks are written with the option's own key, whichever spelling the old picks used. Choosing
    // +2 beside one pick elsewhere gives three entries; choosing 0 adds none.
    picks.insert(picks.end(), static_cast<std::size_t>(std::max(0, picked->toInt())), pickKey);
    const auto onPicks = _onPicks;
    onPicks(std::move(picks));
  });
}

// A row.

AbilityRow::AbilityRow(Ability ability, AbilityTable* table) : QWidget(table), _ability(ability), _table(table) {
  // The row only makes its parts here. `refresh` fills them and chooses the base control, and
  // `arrange` puts them into a layout, so both must run before the row is of use.
  const AbilityTableStyle& style = table->style();
  const QString key = abilityKey(ability);
  setObjectName(QStringLiteral("ability-") + key);
  setMinimumHeight(style.rowMinHeight);

  _nameBlock = new QWidget(this);
  auto* words = new QVBoxLayout(_nameBlock);
  words->setContentsMargins(0, 0, 0, 0);
  words->setSpacing(2);
  // The chip wraps under the name rather than widen the row past the breakpoint.
  auto* nameLine = new WrapLayout(8, 2);
  nameLine->addWidget(styledLabel(abilityName(ability), style.name, _nameBlock));
  _main = new BrindleChip(QString(), _nameBlock);
  _main->setObjectName(QStringLiteral("main-") + key);
  _main->setDense(true);
  _main->setFocusPolicy(Qt::NoFocus);
  _main->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  nameLine->addWidget(_main);
  words->addLayout(nameLine);
  _help = styledLabel(QString(), style.help, _nameBlock);
  _help->setObjectName(QStringLiteral("ability-help-") + key);
  _help->setWordWrap(true);
  words->addWidget(_help);

  _controls = new QWidget(this);
  _baseSlot = new QWidget(_controls);
  _baseRow = new QHBoxLayout(_baseSlot);
  _baseRow->setContentsMargins(0, 0, 0, 0);
  _baseRow->setSpacing(8);
  _increase = new Increase(ability, _controls);
  _score = new Score(ability, _controls, style);
}

// Swaps the base control for one of another kind. The same kind returns at once, which keeps the
// widget and its focus through the rebuild that follows each edit. `_kind` tells which class
// `_base` has, and the casts in `refresh` and `pointBuy` rely on it, so the two must change
// together.
void AbilityRow::placeBase(BaseKind kind) {
  if (_kind == kind) return;
  _kind = kind;
  if (_base) retire(_base);
  if (_cost) retire(_cost);
  _base = nullptr;
  _cost = nullptr;
  const QString key = abilityKey(_ability);
  switch (kind) {
    case BaseKind::cells:
      _base = new ArrayCells({.ability = _ability}, _baseSlot, _table->style());
      break;
    case BaseKind::dash: {
      auto* dash = styledLabel(kDash, appTheme().text.bodyMedium.withColor(palette::secondary), _baseSlot);
      dash->setObjectName(QStringLiteral("score-") + key);
      dash->setMinimumHeight(_table->style().cellSize);
      _base = dash;
      break;
    }
    case BaseKind::pointBuy:
      _base = new NumberStepper({}, _baseSlot);
      _cost = styledLabel(QString(), appTheme().text.bodyMedium.withColor(palette::secondary), _baseSlot);
      _cost->setObjectName(QStringLiteral("point-cost-") + key);
      _cost->setMinimumWidth(52);
      break;
    case BaseKind::typed:
      _base = new NumberStepper({}, _baseSlot);
      _base->setObjectName(QStringLiteral("score-") + key);
      break;
  }
  _baseRow->addWidget(_base, 0, Qt::AlignVCenter);
  if (_cost) _baseRow->addWidget(_cost, 0, Qt::AlignVCenter);
  _baseRow->addStretch(1);
}

// Puts the value into a copy of the build's scores and hands the new build to the table; the row
// itself shows it only after the owner's rebuild.
void AbilityRow::setScore(int value) {
  const rules::CharacterBuild& build = _table->options().build;
  std::map<Ability, int> scores = build.scores();
  scores[_ability] = value;
  _table->change(build.copyWith({.scores = std::move(scores)}));
}

// Requires the `pointBuy` kind to be in place: only then is `_base` a stepper with `_cost` beside
// it.
void AbilityRow::pointBuy() {
  const AbilityTableOptions& o = _table->options();
  const int a = scoreOf(o.build.scores(), _ability);
  const PointBuyControl control = pointBuyControl(o.build.scores(), _ability, o.pointBuy);
  static_cast<NumberStepper*>(_base)->setOptions(
      {.value = a,
       .min = control.min,
       .max = control.max,
       .label = abilityName(_ability),
       .onChanged = [this](int value) { setScore(value); },
       .canRaise = control.canRaise,
       .hint = control.hint.isEmpty() ? std::nullopt : std::optional<QString>(control.hint),
       .raiseKey = QStringLiteral("wizard-point-raise-") + abilityKey(_ability)});
  _cost->setText(pointCostText(a, o.pointBuy));
}

void AbilityRow::refresh() {
  const AbilityTableOptions& o = _table->options();
  const std::optional<QString> main = mainAbilityLabel(o.sheet, _ability);
  _main->setVisible(main.has_value());
  _main->setLabel(main.value_or(QString()));
  _help->setText(abilityHelp(o.sheet, _ability));

  // The method decides first and the offered numbers only after it: the standard array and point
  // buy ignore `offered`. For other methods an empty list means there is nothing to hand out yet
  // and shows the dash, while no list at all lets the score be typed.
  const rules::AbilityMethod method = o.build.abilityMethod();
  if (method == rules::AbilityMethod::standardArray) {
    placeBase(BaseKind::cells);
  } else if (method == rules::AbilityMethod::pointBuy) {
    placeBase(BaseKind::pointBuy);
  } else if (o.offered) {
    placeBase(o.offered->empty() ? BaseKind::dash : BaseKind::cells);
  } else {
    placeBase(BaseKind::typed);
  }
  const int base = scoreOf(o.build.scores(), _ability);
  switch (*_kind) {
    case BaseKind::cells: {
      std::vector<int> values{15, 14, 13, 12, 10, 8};
      if (method != rules::AbilityMethod::standardArray && o.offered) {
        values = *o.offered;
        // Highest first, as in the standard array, so 9, 16, 12 appears as 16, 12, 9 and equal
        // numbers stand side by side.
        std::sort(values.begin(), values.end(), std::greater<>());
      }
      const Ability ability = _ability;
      static_cast<ArrayCells*>(_base)->setOptions({.ability = ability,
                                                   .scores = o.build.scores(),
                                                   .onTake = [this, ability](int v) {
                                                     // Read from the table at the moment of the press and
                                                     // copied, as the answer may replace the options
                                                     // during the call.
                                                     const auto onTake = _table->options().onTake;
                                                     if (onTake) onTake(ability, v);
                                                   },
                                                   .values = std::move(values)});
      break;
    }
    case BaseKind::pointBuy:
      pointBuy();
      break;
    case BaseKind::dash:
      break;
    case BaseKind::typed:
      static_cast<NumberStepper*>(_base)->setOptions({.value = base,
                                                      .min = 1,
                                                      .max = 30,
                                                      .label = abilityName(_ability),
                                                      .onChanged = [this](int value) { setScore(value); },
                                                      .canRaise = true,
                                                      .typed = true});
      break;
  }

  // This comes from the sheet and `base` from the build, so the two can differ, for example by the
  // increases picked in the next column.
  const int finalScore = scoreOf(o.sheet.fields().scores, _ability);
  _increase->setVisible(o.increase.has_value());
  if (o.increase) {
    // The key is copied because the decision lives in the table's options, which a rebuild
    // replaces. The build, by contrast, is read when a pick is made, so the pick applies to the
    // newest one.
    const std::string decisionKey = o.increase->key;
    _increase->setIncrease(*o.increase, finalScore, [this, decisionKey](std::vector<std::string> picks) {
      _table->change(_table->options().build.choose(decisionKey, std::move(picks)));
    });
  }
  _score->setScore(finalScore, o.swapped == _ability, o.swapCount);
}

// Sets the sizes on every call, but builds the layouts anew only when the row changes between
// narrow and wide. It needs a refreshed row, since heights and widths come from the size hints of
// the present controls.
void AbilityRow::arrange(bool narrow) {
  const AbilityTableStyle& style = _table->style();
  if (narrow) {
    // Undoes the fixed width of the wide form, which had set both the minimum and the maximum.
    _baseSlot->setMinimumWidth(0);
    _baseSlot->setMaximumWidth(QWIDGETSIZE_MAX);
    _increase->setFixedWidth(std::max(_increase->sizeHint().width(), 1));
    _score->setFixedWidth(style.scoreWidth);
  } else {
    // All rows take the same two widths from the table, so the columns line up under the header.
    _baseSlot->setFixedWidth(_table->baseWidth());
    _increase->setFixedWidth(_table->increaseWidth());
    _score->setFixedWidth(style.scoreWidth);
  }
  // A base control of another kind or a changed increase control changes what the line needs.
  _baseSlot->setMinimumHeight(_base ? _base->sizeHint().height() : 0);
  // The increase and the score stand centred on the base control's line, also where the line wraps.
  const int line = std::max(_baseSlot->minimumHeight(), style.cellSize);
  _increase->setMinimumHeight(line);
  _score->setMinimumHeight(line);
  _baseSlot->updateGeometry();
  _increase->updateGeometry();
  if (_controls->layout()) _controls->layout()->invalidate();
  if (_narrow == narrow) return;
  _narrow = narrow;
  // Qt does not install a second layout on a widget that already has one, so the old ones go
  // first.
  dropLayout(_controls);
  dropLayout(this);
  if (narrow) {
    auto* wrap = new WrapLayout(16, 8, _controls);
    wrap->addWidget(_baseSlot);
    wrap->addWidget(_increase);
    wrap->addWidget(_score);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    column->addWidget(_nameBlock);
    column->addWidget(_controls);
  } else {
    auto* line = new QHBoxLayout(_controls);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    line->addWidget(_baseSlot, 0, Qt::AlignVCenter);
    line->addWidget(_increase, 0, Qt::AlignVCenter);
    line->addWidget(_score, 0, Qt::AlignVCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(16);
    row->addWidget(_nameBlock, 1, Qt::AlignVCenter);
    row->addWidget(_controls, 0, Qt::AlignVCenter);
  }
}

// The table.

AbilityTable::AbilityTable(AbilityTableOptions options, QWidget* parent, const AbilityTableStyle& style)
    : QWidget(parent), _style(style), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _header = new QWidget(this);
  auto* header = new QHBoxLayout(_header);
  header->setContentsMargins(0, 0, 4, 6);
  header->setSpacing(16);
  header->addWidget(styledLabel(QStringLiteral("Ability"), _style.header, _header), 1);
  _baseHeader = styledLabel(QStringLiteral("Base"), _style.header, _header);
  header->addWidget(_baseHeader);
  _increaseHeader = styledLabel(QString(), _style.header, _header);
  _increaseHeader->setAlignment(Qt::AlignCenter);
  header->addWidget(_increaseHeader);
  auto* score = styledLabel(QStringLiteral("Score"), _style.header, _header);
  score->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  score->setFixedWidth(_style.scoreWidth);
  header->addWidget(score);
  column->addWidget(_header);
  for (const Ability ability : kAbilityOrder) {
    QWidget* divider = brindleDivider(this);
    _dividers.push_back(divider);
    column->addWidget(divider);
    auto* row = new AbilityRow(ability, this);
    // Stored by enum value, whereas the order on screen follows `kAbilityOrder`.
    _rows[static_cast<std::size_t>(ability)] = row;
    column->addWidget(row);
  }
  // Wide until a width says otherwise: a new widget's own size means nothing yet.
  refresh();
}

// The way in for each change: the options are replaced whole, so references taken from `options()`
// before this call show the new contents or dangle inside them.
void AbilityTable::rebuild(AbilityTableOptions options) {
  _options = std::move(options);
  refresh();
}

// `build` must not refer into `_options`, since the owner may call `rebuild` before the callback
// returns.
void AbilityTable::change(const rules::CharacterBuild& build) const {
  // A copy: the owner's answer rebuilds these options while the callback runs.
  const BuildChanged onChange = _options.onChange;
  if (onChange) onChange(build);
}

int AbilityTable::baseWidth() const {
  int widest = 0;
  for (const AbilityRow* row : _rows) {
    if (row) widest = std::max(widest, row->baseSlot()->sizeHint().width());
  }
  // Never narrower than six cells and their five gaps, the size of the standard array. Cells of 32
  // with gaps of 4 would give 6*32 + 5*4 = 212. This keeps the column steady when a narrower
  // control takes their place.
  return std::max(widest, 6 * _style.cellSize + 5 * _style.cellGap);
}

int AbilityTable::increaseWidth() const {
  int widest = 0;
  for (const AbilityRow* row : _rows) {
    if (row) widest = std::max(widest, row->increase()->sizeHint().width());
  }
  return std::max(widest, 96);
}

// Runs after every change of the options. The header's widths are taken last, from the same
// functions as the rows', so that its words stand above their columns.
void AbilityTable::refresh() {
  for (AbilityRow* row : _rows) row->refresh();
  // The column widths follow the widest control, so the rows are laid out once all are built.
  for (AbilityRow* row : _rows) row->arrange(_narrow);
  _header->setVisible(!_narrow);
  _baseHeader->setFixedWidth(baseWidth());
  _increaseHeader->setVisible(_options.increase.has_value());
  if (_options.increase) {
    const int width = increaseWidth();
    _increaseHeader->setFixedWidth(width);
    const QString source = QString::fromStdString(_options.increase->source);
    // A long source name is cut to the column's width; the tooltip keeps it whole.
    _increaseHeader->setText(QFontMetrics(_style.header.font()).elidedText(source, Qt::ElideRight, width));
    _increaseHeader->setToolTip(source);
  }
}

// Switches between the one-line and the stacked form, and acts only when the width crosses the
// breakpoint. A width equal to the breakpoint still counts as wide.
void AbilityTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = width() < _style.breakpoint;
  if (narrow == _narrow) return;
  _narrow = narrow;
  for (AbilityRow* row : _rows) row->arrange(_narrow);
  _header->setVisible(!_narrow);
  // Lays out the changed rows within this resize rather than at a later event.
  layout()->activate();
}

}  // namespace app::characters
