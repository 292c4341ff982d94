/*
 * Builds and refreshes two forms for editing a set of table rules: one for making characters, one
 * for play. Each form is a column of RuleRows, and refresh() pushes the whole of _options into
 * every row and control. An edit does not touch _options: the control's callback derives a changed
 * copy of the rules and hands it to the owner's onChanged, and the form shows it once the owner
 * calls setOptions. Controls are created once in the constructors and updated in place after that,
 * so refresh() must run only when all of them exist.
 */
#include "vtt_app/characters/wizard/table_rules_form.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <array>

#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app::characters {

namespace {

using rules::AbilityMethod;
using rules::TableRules;

// Sets the order of the method boxes and of the names in methodsValue. refresh() pairs
// _methodBoxes[i] with entry i, and sameMethods takes the length as the full set, so a new method
// has to be added here.
constexpr std::array<AbilityMethod, 3> kRuleMethodOrder{AbilityMethod::standardArray, AbilityMethod::pointBuy,
                                                        AbilityMethod::manual};
constexpr double kRuleDimmedOpacity = 0.38;

// Passes the length along because a string_view need not end in a null character.
QString ruleWord(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A segmented control with one segment per value, keyed "<key>-<value name>"; it cannot be cleared.
template <class E, std::size_t N>
BrindleSegmented* ruleSegments(const QString& key, const std::array<std::pair<E, const char*>, N>& values,
                               int minWidth) {
  std::vector<BrindleSegment> segments;
  for (const auto& [value, label] : values) {
    // The enum travels through the control as an int; showRuleSegment casts it back, so the two
    // casts must stay a pair.
    segments.push_back({.value = static_cast<int>(value),
                        .label = QString::fromUtf8(label),
                        .key = key + QLatin1Char('-') + ruleWord(rules::valueName(value))});
  }
  auto* control = new BrindleSegmented(std::move(segments));
  control->setObjectName(key);
  control->setMinimumWidth(minWidth);
  return control;
}

template <class E>
void showRuleSegment(BrindleSegmented* control, E value, bool enabled, bool dense,
                     const std::function<void(E)>& changed) {
  // The selection is set even when the control is disabled, so the current rule still shows; only
  // the callback is withheld.
  control->setSelected(static_cast<int>(value));
  control->setDense(dense);
  if (enabled) {
    // Captures `changed` by value, since the parameter is a reference to a temporary that is gone
    // once this function returns. Callers name E explicitly because it can't be deduced from a
    // lambda.
    control->setOnChanged([changed](std::optional<QVariant> picked) {
      // An empty pick carries no value to cast, so it is ignored.
      if (picked) changed(static_cast<E>(picked->toInt()));
    });
  } else {
    control->setOnChanged(nullptr);
  }
}

template <class E, std::size_t N>
QString ruleValueText(const std::array<std::pair<E, const char*>, N>& values, E value) {
  for (const auto& [each, label] : values) {
    if (each == value) return QString::fromUtf8(label);
  }
  // A value without an entry in the table gives a null string, which shows as blank text.
  return {};
}

// In this table and the ones below, the order of the entries is the order of the segments, and the
// labels double as the text of a read-only row.
constexpr std::array<std::pair<rules::RollingRule, const char*>, 2> kRollingValues{
    {{rules::RollingRule::typed, "Type them in"}, {rules::RollingRule::inApp, "Roll in the app"}}};
constexpr std::array<std::pair<rules::BackgroundIncreaseRule, const char*>, 2> kBackgroundValues{
    {{rules::BackgroundIncreaseRule::listed, "Its three"}, {rules::BackgroundIncreaseRule::any, "Any abilities"}}};
constexpr std::array<std::pair<rules::HitPointRule, const char*>, 3> kHitPointValues{
    {{rules::HitPointRule::playerChoice, "Player's choice"},
     {rules::HitPointRule::fixed, "Fixed"},
     {rules::HitPointRule::rolled, "Rolled"}}};
constexpr std::array<std::pair<rules::CriticalHitRule, const char*>, 2> kCriticalValues{
    {{rules::CriticalHitRule::rollTwice, "Roll twice"}, {rules::CriticalHitRule::maxFirst, "Max one, roll one"}}};
constexpr std::array<std::pair<rules::PartyHitPointRule, const char*>, 2> kPartyValues{
    {{rules::PartyHitPointRule::described, "Described"}, {rules::PartyHitPointRule::shown, "Shown"}}};

// Labels above their steppers, 24 apart; a disabled group is faded and takes no input or focus.
class RuleSteppers final : public QWidget {
 public:
  RuleSteppers(const std::vector<std::pair<QString, NumberStepper*>>& steppers, QWidget* parent = nullptr)
      : QWidget(parent), _dim(new QGraphicsOpacityEffect(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    for (const auto& [label, stepper] : steppers) {
      auto* column = new QVBoxLayout;
      column->setSpacing(2);
      column->addWidget(styledLabel(label, appTheme().text.labelMedium.withColor(palette::secondary), this));
      column->addWidget(stepper);
      row->addLayout(column);
    }
    row->addStretch(1);
    // The opacity is set once; setGroupEnabled then turns the effect on or off. An effect starts
    // enabled, so the group looks faded until the first setGroupEnabled(true).
    _dim->setOpacity(kRuleDimmedOpacity);
    setGraphicsEffect(_dim);
  }

  void setGroupEnabled(bool enabled) {
    // Disabling the parent widget also disables the steppers inside it, which is what stops input
    // and focus.
    setEnabled(enabled);
    _dim->setEnabled(!enabled);
  }

 private:
  QGraphicsOpacityEffect* _dim;
};

}  // namespace

// A rule row.

RuleRow::RuleRow(QWidget* side, QWidget* below, const QString& resetKey, std::function<void()> reset, QWidget* parent)
    : QWidget(parent), _side(side), _below(below), _onReset(std::move(reset)), _dim(new QGraphicsOpacityEffect(this)) {
  // Builds each part a row can have, then lets setState hide those that don't apply. `side` sits
  // to the right of the words and `below` under them; either may be null, and adding them to the
  // layout makes the row their parent.
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(16);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(8);
  _title = styledLabel(QString(), text.titleSmall, this);
  titleLine->addWidget(_title);
  _chip = new BrindleChip(QStringLiteral("House rule"), this);
  _chip->setDense(true);
  // The chip only marks the row, so it is kept out of the tab order.
  _chip->setFocusPolicy(Qt::NoFocus);
  _chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  titleLine->addWidget(_chip);
  titleLine->addStretch(1);
  words->addLayout(titleLine);
  _lines = new QVBoxLayout;
  _lines->setSpacing(0);
  words->addLayout(_lines);
  _reset = new BrindleButton(QStringLiteral("Use the rules as written"), BrindleButtonKind::text, this);
  _reset->setObjectName(resetKey);
  _reset->setMinimumButtonHeight(28);
  _reset->setPadding(QMargins(0, 0, 8, 0));
  words->addWidget(_reset, 0, Qt::AlignLeft);
  top->addLayout(words, 1);
  _value = styledLabel(QString(), text.bodyMedium, this);
  _value->setAlignment(Qt::AlignRight | Qt::AlignTop);
  _value->setMaximumWidth(220);
  _value->setWordWrap(true);
  top->addWidget(_value, 0, Qt::AlignTop);
  if (_side) top->addWidget(_side, 0, Qt::AlignTop);
  column->addLayout(top);
  // A widget instead of layout spacing, so that setState can hide the gap together with the
  // control below it and change its height with the density.
  _belowGap = new QWidget(this);
  column->addWidget(_belowGap);
  if (_below) column->addWidget(_below);
  _dim->setOpacity(kRuleDimmedOpacity);
  // Starts off so that a row is drawn at full strength unless its state asks for dimming.
  _dim->setEnabled(false);
  setGraphicsEffect(_dim);
  // Puts the default state through the same path as later ones, so the visibility of the parts is
  // settled before the owner sends a real state.
  setState({});
}

// Takes the complete state each time, not a difference: a field the caller leaves out goes back to
// its default. The state is kept because shownLines reads it later.
void RuleRow::setState(State state) {
  _state = std::move(state);
  const State& s = _state;
  _title->setText(s.title);
  _chip->setVisible(s.houseRule);
  // Labels are added as needed and never removed. Going from two lines to one hides the second
  // label, and a later two-line state uses it again.
  while (_lineLabels.size() < s.lines.size()) {
    auto* line = styledLabel(QString(), appTheme().text.bodySmall.withColor(palette::secondary), this);
    line->setWordWrap(true);
    _lines->addWidget(line);
    _lineLabels.push_back(line);
  }
  for (std::size_t i = 0; i < _lineLabels.size(); ++i) {
    _lineLabels[i]->setVisible(i < s.lines.size());
    if (i < s.lines.size()) _lineLabels[i]->setText(s.lines[i]);
  }
  // Offered only where there is something to undo, the row can be edited and a reset was given; a
  // row built with a null reset never shows it.
  _reset->setVisible(s.houseRule && !s.readOnly && _onReset);
  // When the row isn't enabled the button may still be visible, but the empty function leaves it
  // nothing to run.
  _reset->setOnPressed(s.enabled ? _onReset : std::function<void()>());
  // The text stands in for the controls: a read-only row shows the value and hides `side` and
  // `below`, an editable one does the opposite.
  _value->setVisible(s.readOnly);
  _value->setText(s.value);
  if (_side) {
    _side->setVisible(!s.readOnly);
    _side->setFixedWidth(s.dense ? 240 : 280);
  }
  if (_below) _below->setVisible(!s.readOnly);
  _belowGap->setVisible(_below && !s.readOnly);
  _belowGap->setFixedHeight(s.dense ? 4 : 8);
  setMinimumHeight(s.dense ? 36 : 44);
  layout()->setContentsMargins(0, s.dense ? 4 : 8, 0, s.dense ? 4 : 8);
  _dim->setEnabled(s.dimmed);
  // Gives a screen reader the whole rule in one phrase, such as "Critical hits: Max one, roll one,
  // house rule", whether or not the value label is visible. The explanatory lines become the
  // description.
  QString name = s.title + QStringLiteral(": ") + s.value;
  if (s.houseRule) name += QStringLiteral(", house rule");
  setAccessibleName(name);
  QStringList hint;
  for (const QString& line : s.lines) hint << line;
  setAccessibleDescription(hint.join(QLatin1Char(' ')));
}

QStringList RuleRow::shownLines() const {
  QStringList lines;
  for (const QString& line : _state.lines) lines << line;
  return lines;
}

// A method box.

MethodBox::MethodBox(AbilityMethod method, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 12, 0);
  row->setSpacing(2);
  _box = new BrindleToggle(BrindleToggleLook::checkbox, false, {}, this);
  _box->setObjectName(QStringLiteral("rule-method-") + ruleWord(rules::jsonText(method)));
  row->addWidget(_box);
  _label = styledLabel(ruleWord(rules::label(method)), appTheme().text.bodyMedium, this);
  row->addWidget(_label);
}

// There are three cases. A locked box can't be changed and has a tooltip saying why, but keeps the
// normal text colour; an unlocked box without a callback is muted; one with a callback is live,
// and its label shows the hand cursor.
void MethodBox::setState(bool ticked, bool locked, std::function<void(bool)> onChanged) {
  // Dropping the callback is what locks the box, since both the checkbox and the label act through
  // it.
  _onChanged = locked ? nullptr : std::move(onChanged);
  _box->setValue(ticked);
  _box->setOnChanged(_onChanged);
  _box->setToolTip(locked ? QStringLiteral("Keep at least one.") : QString());
  const bool muted = !locked && !_onChanged;
  applyTextStyle(*_label, appTheme().text.bodyMedium.withColor(muted ? palette::secondary : palette::onSurface));
  _label->setCursor(_onChanged ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MethodBox::mouseReleaseEvent(QMouseEvent* event) {
  // The label toggles the box too.
  if (_onChanged && event->button() == Qt::LeftButton && _label->geometry().contains(event->position().toPoint())) {
    // Runs a copy, because the callback can lead to setState on this same box, which would replace
    // _onChanged while it is still executing.
    std::function<void(bool)> changed = _onChanged;
    // Only asks for the opposite value; the tick itself moves when setState brings the new rules
    // back.
    changed(!_box->value());
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// The making form.

QString TableRulesForm::pointBuyValue(const rules::PointBuyRules& p) {
  return QStringLiteral("%1 points, %2 to %3").arg(p.budget()).arg(p.lowest()).arg(p.highest());
}

// Lists what each score in the allowed range costs, lowest first, as text for the row's second
// line.
QString TableRulesForm::costs(const rules::PointBuyRules& p) {
  QStringList entries;
  for (int score = p.lowest(); score <= p.highest(); ++score) {
    // One point a step up to 13, two a step above it: 8 costs 0, 13 costs 5, 14 costs 7, 15 costs
    // 9 and 18 costs 15. Below 8 the cost is negative, so a 7 gives one point back.
    const int cost = score <= 13 ? score - 8 : 2 * score - 21;
    // Negative costs are written with a true minus sign (U+2212) in front of the positive number,
    // not with a hyphen.
    const QString written = cost < 0 ? QString(QChar(0x2212)) + QString::number(-cost) : QString::number(cost);
    // No-break spaces hold a score and its cost together when the label wraps, so a line can break
    // only between entries.
    entries << QString::number(score) + QChar(0x00A0) + QChar(0x00B7) + QChar(0x00A0) + written;
  }
  return entries.join(QStringLiteral("   "));
}

// Walks the fixed order instead of the set, so the names read the same way however the set sorts
// its members.
QString TableRulesForm::methodsValue(const TableRules::Methods& methods) {
  QStringList labels;
  for (const AbilityMethod method : kRuleMethodOrder) {
    if (methods.contains(method)) labels << ruleWord(rules::label(method));
  }
  return labels.join(QStringLiteral(", "));
}

// True when every method is allowed. Comparing sizes is enough as long as the set holds only
// methods listed in kRuleMethodOrder; refresh() marks anything smaller as a house rule.
bool TableRulesForm::sameMethods(const TableRules::Methods& methods) {
  return methods.size() == kRuleMethodOrder.size();
}

TableRulesForm::TableRulesForm(TableRulesFormOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* boxes = new QWidget;
  auto* wrap = new WrapLayout(0, 4, boxes);
  for (const AbilityMethod method : kRuleMethodOrder) {
    auto* box = new MethodBox(method, boxes);
    wrap->addWidget(box);
    _methodBoxes.push_back(box);
  }
  // Each reset reads _options when it is pressed, not when the row is built, so it changes only
  // its own rule and keeps the others as they are at that moment.
  _rows.push_back(new RuleRow(nullptr, boxes, QStringLiteral("rule-reset-methods"), [this] {
    change(_options.rules.withMethods(TableRules().methods()));
  }));

  // Only the label and the key are set here; value, limits and callback come from refresh().
  const auto stepper = [this](const char* key, const char* label) {
    auto* made = new NumberStepper({.label = QString::fromUtf8(label)});
    made->setObjectName(QString::fromUtf8(key));
    return made;
  };
  _budget = stepper("rule-point-budget", "points");
  _lowest = stepper("rule-point-lowest", "lowest score");
  _highest = stepper("rule-point-highest", "highest score");
  _steppers = new RuleSteppers(
      {{QStringLiteral("Points"), _budget}, {QStringLiteral("Lowest"), _lowest}, {QStringLiteral("Highest"), _highest}});
  _rows.push_back(new RuleRow(nullptr, _steppers, QStringLiteral("rule-reset-point-buy"), [this] {
    change(_options.rules.withPointBuy(rules::PointBuyRules()));
  }));

  _rolling = ruleSegments(QStringLiteral("rule-rolling"), kRollingValues, 0);
  // The value put back here is spelled out, while refresh() decides the house-rule mark by
  // comparing with a default TableRules. The two have to agree, or the row would still be marked
  // after a reset.
  _rows.push_back(new RuleRow(_rolling, nullptr, QStringLiteral("rule-reset-rolling"), [this] {
    change(_options.rules.withRolling(rules::RollingRule::typed));
  }));
  _background = ruleSegments(QStringLiteral("rule-background"), kBackgroundValues, 0);
  _rows.push_back(new RuleRow(_background, nullptr, QStringLiteral("rule-reset-background"), [this] {
    change(_options.rules.withBackgroundIncreases(rules::BackgroundIncreaseRule::listed));
  }));
  // Has a minimum width of its own because it goes below the words; the two controls at the side
  // get a fixed width from RuleRow::setState instead.
  _hitPoints = ruleSegments(QStringLiteral("rule-hit-points"), kHitPointValues, 280);
  _rows.push_back(new RuleRow(nullptr, _hitPoints, QStringLiteral("rule-reset-hit-points"), [this] {
    change(_options.rules.withHitPoints(rules::HitPointRule::playerChoice));
  }));

  for (std::size_t i = 0; i < _rows.size(); ++i) {
    if (i > 0) {
      QWidget* divider = brindleDivider(this);
      column->addWidget(divider);
      // Row 4 is the hit point row by the order of the push_backs above. Its divider is remembered
      // so that it can be hidden with the row; inserting a row earlier means changing this index.
      if (i == 4) _hitPointsDivider = divider;
    }
    column->addWidget(_rows[i]);
  }
  // Comes last because refresh() uses the rows, the controls and _hitPointsDivider without
  // checking them for null.
  refresh();
}

void TableRulesForm::setOptions(TableRulesFormOptions options) {
  _options = std::move(options);
  refresh();
}

// Every edit on this form leaves through here, so this one check covers the boxes, steppers,
// segments and resets alike.
void TableRulesForm::change(const TableRules& rules) const {
  if (!enabled()) return;
  // A copy: the owner's answer may replace these options while the callback runs.
  TableRulesChanged changed = _options.onChanged;
  changed(rules);
}

void TableRulesForm::refresh() {
  const TableRules& r = _options.rules;
  const bool on = enabled();
  const bool dense = _options.dense;
  const bool readOnly = _options.readOnly;
  const QString notUsed = _options.houseRulesWording ? QStringLiteral("isn't in your house rules")
                                                     : QStringLiteral("isn't used at this table");
  // A default-constructed set, used as the yardstick for the house-rule marks of the rolling and
  // hit point rows.
  const TableRules asWritten;

  methodsRow()->setState({.title = QStringLiteral("Score methods"),
                          .value = methodsValue(r.methods()),
                          .houseRule = !sameMethods(r.methods()),
                          .lines = {QStringLiteral("Which ways players may set their scores.")},
                          .readOnly = readOnly,
                          .enabled = on,
                          .dense = dense});
  for (std::size_t i = 0; i < _methodBoxes.size(); ++i) {
    const AbilityMethod method = kRuleMethodOrder[i];
    const bool ticked = r.methods().contains(method);
    // The last ticked method can't be unticked, so a form never sends an empty set. With only
    // point buy allowed its box is locked; ticking a second method unlocks it on the next refresh.
    const bool locked = ticked && r.methods().size() == 1;
    std::function<void(bool)> toggled;
    if (on) {
      toggled = [this, method](bool turnOn) {
        TableRules::Methods next;
        for (const AbilityMethod each : kRuleMethodOrder) {
          // Takes the new state for the method that was clicked and the current one for the rest.
          // With point buy and manual allowed, turning manual off gives a set of point buy alone.
          if (each == method ? turnOn : _options.rules.methods().contains(each)) next.insert(each);
        }
        change(_options.rules.withMethods(std::move(next)));
      };
    }
    _methodBoxes[i]->setState(ticked, locked, std::move(toggled));
  }

  const rules::PointBuyRules& p = r.pointBuy();
  const bool pointBuyAllowed = r.methods().contains(AbilityMethod::pointBuy);
  // Dimmed when point buy isn't among the methods, yet still editable: the steppers depend on `on`
  // alone, so the numbers can be set before the method is allowed.
  pointBuyRow()->setState(
      {.title = QStringLiteral("Point buy"),
       .value = pointBuyValue(p),
       .houseRule = !p.isAsWritten(),
       .lines = {pointBuyAllowed ? QStringLiteral("%1 points, scores %2 to %3.").arg(p.budget()).arg(p.lowest()).arg(p.highest())
                                 : QStringLiteral("Point buy ") + notUsed + QLatin1Char('.'),
                 costs(p)},
       .readOnly = readOnly,
       .enabled = on,
       .dense = dense,
       .dimmed = !pointBuyAllowed});
  // Makes the callback for one of the three numbers: 0 is the budget, 1 the lowest score, 2 the
  // highest. The other two are read from _options at the time of the step, so stepping the lowest
  // from 8 to 7 with 27 points and a highest of 15 sends 27, 7, 15.
  const auto stepTo = [this](int which) {
    return std::function<void(int)>([this, which](int value) {
      const rules::PointBuyRules& now = _options.rules.pointBuy();
      change(_options.rules.withPointBuy(rules::PointBuyRules(which == 0 ? value : now.budget(),
                                                              which == 1 ? value : now.lowest(),
                                                              which == 2 ? value : now.highest())));
    });
  };
  _budget->setOptions({.value = p.budget(), .min = 1, .max = 60, .label = QStringLiteral("points"),
                       .onChanged = stepTo(0), .compact = dense});
  // The lowest score stops at 8 and the highest starts at 15, so the steppers can't turn the range
  // upside down and costs() has scores to list for whatever they set.
  _lowest->setOptions({.value = p.lowest(), .min = 3, .max = 8, .label = QStringLiteral("lowest score"),
                       .onChanged = stepTo(1), .compact = dense});
  _highest->setOptions({.value = p.highest(), .min = 15, .max = 18, .label = QStringLiteral("highest score"),
                        .onChanged = stepTo(2), .compact = dense});
  // The steppers keep their callbacks even when the form is off; disabling the group blocks input,
  // and change() would drop a step anyway.
  static_cast<RuleSteppers*>(_steppers)->setGroupEnabled(on);

  const bool manualAllowed = r.methods().contains(AbilityMethod::manual);
  QString rollingLine;
  // Whether the method is allowed is tested first, because how scores are rolled has no bearing
  // when players can't roll or enter them. The in-app line mentions chat only in the wording for a
  // table.
  if (!manualAllowed) {
    rollingLine = QStringLiteral("Rolled or entered ") + notUsed + QLatin1Char('.');
  } else if (r.rolling() == rules::RollingRule::typed) {
    rollingLine = QStringLiteral("Players roll their own dice and type the numbers.");
  } else {
    rollingLine = _options.houseRulesWording
                      ? QStringLiteral("4d6, drop the lowest, six times. Once a character.")
                      : QStringLiteral("4d6, drop the lowest, six times. Once a character, in chat.");
  }
  rollingRow()->setState({.title = QStringLiteral("Rolled scores"),
                          .value = ruleValueText(kRollingValues, r.rolling()),
                          .houseRule = r.rolling() != asWritten.rolling(),
                          .lines = {rollingLine},
                          .readOnly = readOnly,
                          .enabled = on,
                          .dense = dense,
                          .dimmed = !manualAllowed});
  showRuleSegment<rules::RollingRule>(_rolling, r.rolling(), on, dense, [this](rules::RollingRule value) {
    change(_options.rules.withRolling(value));
  });

  const bool listed = r.backgroundIncreases() == rules::BackgroundIncreaseRule::listed;
  backgroundRow()->setState(
      {.title = QStringLiteral("Background increases"),
       .value = ruleValueText(kBackgroundValues, r.backgroundIncreases()),
       .houseRule = !listed,
       .lines = {listed ? QStringLiteral("+2 and +1, or +1 to three, on the background's three abilities.")
                        : QStringLiteral("+2 and +1, or +1 to three, on any abilities. None past 20.")},
       .readOnly = readOnly,
       .enabled = on,
       .dense = dense});
  showRuleSegment<rules::BackgroundIncreaseRule>(_background, r.backgroundIncreases(), on, dense,
                                                 [this](rules::BackgroundIncreaseRule value) {
                                                   change(_options.rules.withBackgroundIncreases(value));
                                                 });

  // Indexed by the number behind HitPointRule, so the lines must follow the order of the enum, and
  // a new value needs a line of its own or the lookup runs past the end.
  static constexpr std::array<const char*, 3> hitPointLines{
      "Each character picks fixed or rolled.", "Everyone takes the die's average.", "Everyone rolls; the app rolls them."};
  hitPointsRow()->setState({.title = QStringLiteral("Hit points at level up"),
                            .value = ruleValueText(kHitPointValues, r.hitPoints()),
                            .houseRule = r.hitPoints() != asWritten.hitPoints(),
                            .lines = {QString::fromUtf8(hitPointLines[static_cast<std::size_t>(r.hitPoints())])},
                            .readOnly = readOnly,
                            .enabled = on,
                            .dense = dense});
  showRuleSegment<rules::HitPointRule>(_hitPoints, r.hitPoints(), on, dense, [this](rules::HitPointRule value) {
    change(_options.rules.withHitPoints(value));
  });
  // The row is filled in even when hidden, so showing it later needs no other step. Its divider
  // goes with it, so no line is left hanging under the background row.
  hitPointsRow()->setVisible(_options.showHitPoints);
  _hitPointsDivider->setVisible(_options.showHitPoints);
}

// The play form.

PlayRulesForm::PlayRulesForm(PlayRulesFormOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _criticalControl = ruleSegments(QStringLiteral("table-rules-critical-hits"), kCriticalValues, 280);
  _critical = new RuleRow(nullptr, _criticalControl, QStringLiteral("rule-reset-critical-hits"), [this] {
    // Checks for itself, as this form has no counterpart to TableRulesForm::change: calling an
    // empty std::function would throw.
    if (_options.onChanged && !_options.readOnly) {
      // Copied because the owner may call setOptions from inside the callback, which replaces
      // _options.onChanged while it runs.
      TableRulesChanged changed = _options.onChanged;
      changed(_options.rules.withCriticalHits(rules::CriticalHitRule::rollTwice));
    }
  });
  _partyControl = ruleSegments(QStringLiteral("table-rules-party-hp"), kPartyValues, 280);
  // Party hit points are never a house rule, so the row has no reset.
  _party = new RuleRow(nullptr, _partyControl, QStringLiteral("rule-reset-party-hp"), nullptr);
  column->addWidget(_critical);
  column->addWidget(brindleDivider(this));
  column->addWidget(_party);
  refresh();
}

void PlayRulesForm::setOptions(PlayRulesFormOptions options) {
  _options = std::move(options);
  refresh();
}

// Both rows and both controls are set from _options on each call, so setOptions has nothing to
// compare or clear first.
void PlayRulesForm::refresh() {
  const TableRules& r = _options.rules;
  // Editing needs both a callback and a form that isn't read-only; the rows and the segments all
  // go by this one flag.
  const bool on = _options.onChanged && !_options.readOnly;
  const bool twice = r.criticalHits() == rules::CriticalHitRule::rollTwice;
  _critical->setState(
      {.title = QStringLiteral("Critical hits"),
       .value = ruleValueText(kCriticalValues, r.criticalHits()),
       .houseRule = !twice,
       .lines = {twice ? QStringLiteral("Roll the attack's damage dice twice and add them.")
                       : QStringLiteral("The first set of damage dice counts at its highest; the second is rolled.")},
       .readOnly = _options.readOnly,
       .enabled = on});
  const bool described = r.partyHitPoints() == rules::PartyHitPointRule::described;
  // Leaves .houseRule at its default, in keeping with the row's null reset.
  _party->setState({.title = QStringLiteral("Party hit points"),
                    .value = ruleValueText(kPartyValues, r.partyHitPoints()),
                    .lines = {described ? QStringLiteral("Described: players see other characters as nicked, bloodied or down.")
                                        : QStringLiteral("Shown: players see other characters' hit points.")},
                    .readOnly = _options.readOnly,
                    .enabled = on});
  // Calls without testing for an empty callback, which holds because showRuleSegment installs
  // these handlers only when `on` is true, and `on` requires onChanged to be set.
  const auto changed = [this](const TableRules& next) {
    TableRulesChanged callback = _options.onChanged;
    callback(next);
  };
  showRuleSegment<rules::CriticalHitRule>(_criticalControl, r.criticalHits(), on, false,
                                          [this, changed](rules::CriticalHitRule value) {
                                            changed(_options.rules.withCriticalHits(value));
                                          });
  showRuleSegment<rules::PartyHitPointRule>(_partyControl, r.partyHitPoints(), on, false,
                                            [this, changed](rules::PartyHitPointRule value) {
                                              changed(_options.rules.withPartyHitPoints(value));
                                            });
}

}  // namespace app::characters
