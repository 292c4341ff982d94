/*
 * Lets a user change one sheet value by hand. ValueEditDraft holds the inputs and derives from
 * them the request to send, the preview and the problem to show; ValueEditor is the widget over
 * it. A control writes its input to the draft and calls changed(), which drops the last save error
 * and lets refresh() redraw from the draft. Saving runs through trySave() into the coroutine
 * runSave(), which awaits the caller's callback, while a request with nothing in it calls reset
 * instead. Picks equal to those in baseSpec are left out of the request.
 */
#include "vtt_app/characters/sheet/value_editor.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/sheet/adjustment_texts.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/dice_text.h"
#include "vtt_rules/sheet/sheet_attack.h"
#include "vtt_rules/sheet/sheet_text.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

constexpr int kValueEditorWidth = 320;

QString editorText(const std::string& text) { return QString::fromStdString(text); }

// Spaces inside the text go too, so "1d8 + 2" compares equal to "1d8+2".
std::string withoutSpaces(const QString& text) {
  QString bare = text;
  bare.remove(QRegularExpression(QStringLiteral("\\s")));
  return bare.toStdString();
}

// Converts the label with its letters as they are. The length is passed along because a
// string_view need not end in a null character.
QString capitalised(std::string_view label) { return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())); }

QString lowerCased(std::string_view label) { return capitalised(label).toLower(); }

// Without a range the value passes through. A range must have low <= high, which std::clamp
// requires.
int clampInto(int value, const std::optional<rules::IntRange>& range) {
  return range ? std::clamp(value, range->low, range->high) : value;
}

// The dice field stands for the first term alone: "2d6+1d4" gives "2d6", and text without a plus
// comes back whole.
std::string firstDie(const std::string& dice) {
  const std::size_t plus = dice.find('+');
  return plus == std::string::npos ? dice : dice.substr(0, plus);
}

const char* proficiencyLabel(rules::Proficiency proficiency) {
  switch (proficiency) {
    case rules::Proficiency::none:
      return "None";
    case rules::Proficiency::proficient:
      return "Proficient";
    case rules::Proficiency::expertise:
      return "Expertise";
  }
  return "None";
}

}  // namespace

// Reduces an adjustment to what a request can hold, so that differs() can compare a stored one
// with a new one. Who and when are dropped, and the two lists are sorted because their order
// carries no meaning.
rules::Adjustment bareAdjustment(const rules::Adjustment& adjustment) {
  rules::Adjustment::Fields fields = adjustment.fields();
  fields.by.reset();
  fields.byName.reset();
  fields.at.reset();
  std::sort(fields.add.begin(), fields.add.end());
  std::sort(fields.remove.begin(), fields.remove.end());
  return rules::Adjustment(std::move(fields));
}

// Tests whether fields are present, not their values: a set of 0 counts. Who and when do not
// count, so false means that nothing is asked for and a save becomes a reset.
bool hasRequestField(const rules::Adjustment& adjustment) {
  const auto& f = adjustment.fields();
  return f.bonus || f.set || f.proficiency || f.ability || f.dice || f.damageType || f.recharge || !f.add.empty() ||
         !f.remove.empty();
}

// Fills the inputs from the stored adjustment where there is one and from the shown sheet
// otherwise. The number starts at the stored set or bonus, or at 0.
ValueEditDraft ValueEditDraft::start(ValueEditSpec spec, std::optional<rules::Adjustment> kept,
                                     std::optional<ValueEditSpec> baseSpec) {
  ValueEditDraft draft{.spec = std::move(spec), .kept = std::move(kept), .baseSpec = std::move(baseSpec), .number = {}};
  const bool bonusless = !draft.spec.target.bonusRange().has_value();
  // A target without a bonus range can only be set, whatever is stored. Otherwise a stored set
  // opens in set mode and the rest in bonus mode.
  draft.mode = (draft.kept && draft.kept->set()) || bonusless ? ValueChangeMode::set : ValueChangeMode::bonus;
  const int shown = draft.kept ? draft.kept->set().value_or(draft.kept->bonus().value_or(0)) : 0;
  // The mode must be known by now, since fieldText() writes a plus in bonus mode alone.
  draft.number = draft.fieldText(shown);
  draft.proficiency = draft.kept && draft.kept->proficiency() ? draft.kept->proficiency() : draft.spec.proficiency;
  // Unlike the proficiency, this does not fall back to the spec: an empty ability means Auto, and
  // filling it in would look like a choice by the user.
  draft.ability = draft.kept ? draft.kept->ability() : std::nullopt;
  draft.dice = draft.kept && draft.kept->dice() ? editorText(*draft.kept->dice()) : QString();
  draft.damageType = draft.spec.damageType;
  draft.recharge = draft.spec.recharge;
  if (draft.spec.resistances) draft.resistances = *draft.spec.resistances;
  return draft;
}

// In bonus mode 2 becomes "+2", while 0 and -1 stay "0" and "-1". In set mode 2 is just "2".
QString ValueEditDraft::fieldText(int n) const {
  return mode == ValueChangeMode::bonus && n > 0 ? QStringLiteral("+%1").arg(n) : QString::number(n);
}

// Gives nullopt for an empty field or a lone sign. One plus is taken out before parsing, so "+2"
// reads as 2.
std::optional<int> ValueEditDraft::typed() const {
  QString text = number;
  if (const qsizetype plus = text.indexOf(u'+'); plus >= 0) text.remove(plus, 1);
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// Uses the draft's picks, not the spec's, so the preview follows a new proficiency or ability at
// once.
int ValueEditDraft::worked() const { return spec.calculator(proficiency, ability).second; }

// The total before any floor is applied; resultText() deals with the floor. In set mode the typed
// number is the total, in bonus mode it is added to the worked value.
std::optional<int> ValueEditDraft::result() const {
  const std::optional<int> n = typed();
  if (!n) return std::nullopt;
  return mode == ValueChangeMode::set ? *n : worked() + *n;
}

std::optional<rules::IntRange> ValueEditDraft::range() const {
  return mode == ValueChangeMode::bonus ? spec.target.bonusRange() : spec.target.setRange();
}

// Builds the request from the inputs. Nullopt means the number can't be read; an adjustment with
// no field set means there is nothing to change. Both cases are told apart by the callers.
std::optional<rules::Adjustment> ValueEditDraft::toSend() const {
  const rules::TargetKind kind = spec.target.kind();
  rules::Adjustment::Fields fields;
  if (kind == rules::TargetKind::resistances) {
    // Resistances are sent as a difference. From {cold} to {fire} gives add fire and remove cold.
    // Without a base set, each chosen type counts as added. The number field plays no part here.
    const std::set<rules::DamageType> before =
        baseSpec && baseSpec->resistances ? *baseSpec->resistances : std::set<rules::DamageType>{};
    for (const rules::DamageType type : resistances) {
      if (!before.contains(type)) fields.add.push_back(type);
    }
    for (const rules::DamageType type : before) {
      if (!resistances.contains(type)) fields.remove.push_back(type);
    }
    return rules::Adjustment(std::move(fields));
  }
  const std::optional<int> n = typed();
  if (!n) return std::nullopt;
  // A bonus of 0 is the same as none and is left out, but setting a value to 0 is a real change
  // and is sent.
  if (mode == ValueChangeMode::bonus && *n != 0) fields.bonus = *n;
  if (mode == ValueChangeMode::set) fields.set = *n;
  // Two picks count as the same only when both exist and are equal, so without a base spec the
  // pick is sent. Ability, damage type and recharge below follow the same rule.
  const bool sameProficiency = baseSpec && baseSpec->proficiency.has_value() && proficiency.has_value() &&
                               *baseSpec->proficiency == *proficiency;
  if (!spec.proficiencyChoices.empty() && proficiency.has_value() && !sameProficiency) fields.proficiency = proficiency;
  const bool sameAbility = baseSpec && baseSpec->ability.has_value() && ability.has_value() && *baseSpec->ability == *ability;
  // Auto is an empty ability and sends nothing, which leaves the choice to the rules.
  if (kind == rules::TargetKind::attackToHit && ability.has_value() && !sameAbility) fields.ability = ability;
  if (kind == rules::TargetKind::attackDamage) {
    const std::string typedDice = withoutSpaces(dice);
    const std::string baseDice = baseSpec && baseSpec->dice ? *baseSpec->dice : spec.dice.value_or("");
    // Compared with the first term, as that is what the field stands for: "2d6" typed on a base of
    // "2d6+1d4" is no change. Text that isn't dice is still put in the request, and problem() then
    // reports it.
    if (!typedDice.empty() && typedDice != firstDie(baseDice)) fields.dice = typedDice;
    const bool sameType = baseSpec && baseSpec->damageType.has_value() && damageType.has_value() &&
                          *baseSpec->damageType == *damageType;
    if (damageType.has_value() && !sameType) fields.damageType = damageType;
  }
  const bool sameRecharge =
      baseSpec && baseSpec->recharge.has_value() && recharge.has_value() && *baseSpec->recharge == *recharge;
  if (kind == rules::TargetKind::resourceMax && recharge.has_value() && !sameRecharge) fields.recharge = recharge;
  return rules::Adjustment(std::move(fields));
}

// Decides whether there is something to save. With nothing stored, a field in the request is
// enough; otherwise the request must differ from the stored change, so clearing a stored bonus
// counts although the request is empty.
bool ValueEditDraft::differs() const {
  const std::optional<rules::Adjustment> send = toSend();
  if (!send) return false;
  if (!kept) return hasRequestField(*send);
  return !(*send == bareAdjustment(*kept));
}

// The error of the last save comes first, then an unreadable number, then what the target says
// about the request.
std::optional<QString> ValueEditDraft::problem() const {
  if (error) return error;
  const std::optional<rules::Adjustment> send = toSend();
  if (!send) {
    // An empty field is not reported, since the user may be about to type. It still can't be
    // saved, because differs() is false without a readable number.
    if (!number.trimmed().isEmpty()) return QStringLiteral("Type a whole number");
    return std::nullopt;
  }
  if (const std::optional<std::string> problem = spec.target.problem(*send)) return editorText(*problem);
  return std::nullopt;
}

// Proficient at DEX +2 with a bonus of 1 reads "DEX +2 · Proficiency +3 · Your bonus +1 = +6". In
// set mode the typed number is left out and the line ends on the worked value.
QString ValueEditDraft::breakdown() const {
  const auto [lines, value] = spec.calculator(proficiency, ability);
  QStringList parts;
  for (const std::string& line : lines) parts << editorText(line);
  const std::optional<int> n = typed();
  if (mode == ValueChangeMode::bonus && n && *n != 0) parts << QStringLiteral("Your bonus ") + editorText(rules::signedText(*n));
  const int shown = mode == ValueChangeMode::bonus && n ? value + *n : value;
  return parts.join(QStringLiteral(" · ")) + QStringLiteral(" = ") + editorText(spec.format(shown));
}

QString ValueEditDraft::resultText() const {
  const std::optional<int> total = result();
  if (!total) return QStringLiteral("= \u2014");
  if (spec.target.kind() == rules::TargetKind::attackDamage) {
    // The base spec's dice come first because the spec's own are the shown ones, which may already
    // hold the stored change.
    std::string shownDice = baseSpec && baseSpec->dice ? *baseSpec->dice : spec.dice.value_or("");
    const std::string typedDice = withoutSpaces(dice);
    // Dice that are half typed or wrong are ignored, so the preview stays on the base dice until
    // the text is valid.
    if (!typedDice.empty() && rules::isDice(typedDice)) shownDice = rules::withFirstDiceTerm(shownDice, typedDice);
    QString text = QStringLiteral("= ") + editorText(rules::withModifier(shownDice, *total));
    const std::optional<rules::DamageType> type = damageType ? damageType : spec.damageType;
    if (type) text += QLatin1Char(' ') + lowerCased(rules::label(*type));
    return text;
  }
  // The floor alters the text alone; the typed number and the request stay as they are.
  if (const std::optional<int> floor = spec.target.floor(); floor && *total < *floor) {
    return QStringLiteral("= ") + editorText(spec.format(*floor)) + QStringLiteral(" (can't go lower)");
  }
  return QStringLiteral("= ") + editorText(spec.format(*total));
}

// An unreadable number counts as 0, and the result is kept in the mode's range: 28 raised by 5 in
// a range that ends at 30 gives 30.
void ValueEditDraft::step(int by) { number = fieldText(clampInto(typed().value_or(0) + by, range())); }

// Keeps the total while its meaning changes: on a worked 14, a bonus of +2 becomes set to 16, and
// back again. The new range may cut the number, which then changes the total.
void ValueEditDraft::switchMode(ValueChangeMode to) {
  // Read before the mode is switched, since result() interprets the number by the current mode.
  const std::optional<int> before = result();
  mode = to;
  // An unreadable number is left as typed, under the new mode.
  if (!before) return;
  const int n = to == ValueChangeMode::set ? *before : *before - worked();
  number = fieldText(clampInto(n, range()));
}

// The draft is built from _input and not from the parameter, which has been moved from by then, so
// _input must be initialised first.
ValueEditor::ValueEditor(ValueEditorInput input, QWidget* parent)
    : QWidget(parent), _input(std::move(input)), _draft(ValueEditDraft::start(_input.spec, _input.kept, _input.baseSpec)) {
  setObjectName(QStringLiteral("value-editor"));
  setFixedWidth(kValueEditorWidth);
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(8);

  auto* title = new QHBoxLayout;
  title->setSpacing(8);
  QLabel* label = styledLabel({}, text.titleSmall, this);
  label->setObjectName(QStringLiteral("value-editor-title"));
  // The label is cut to 320 - 80 = 240 pixels, leaving room for the margins and the ability name
  // beside it.
  label->setText(QFontMetricsF(label->font()).elidedText(editorText(_input.spec.label), Qt::ElideRight, kValueEditorWidth - 80));
  title->addWidget(label, 1);
  if (_input.spec.abilityName) {
    title->addWidget(styledLabel(editorText(*_input.spec.abilityName), text.labelSmall.withColor(palette::secondary), this));
  }
  column->addLayout(title);

  // Just one of the two builders runs, so the other's widgets don't exist. This is why refresh()
  // tests most pointers before using them.
  if (_input.spec.target.kind() == rules::TargetKind::resistances) {
    buildResistances(*column);
  } else {
    buildNumberKinds(*column);
  }
  buildFoot(*column);
  // Has to follow buildFoot(), because refresh() uses the Save button and the problem label
  // without testing them.
  refresh();
  if (_field) {
    // Focus is taken once the event loop runs again, after the caller has had the chance to show
    // the widget. With `this` as context the call is dropped if the editor is destroyed first.
    // Selecting the text lets typing replace it.
    QTimer::singleShot(0, this, [this] {
      _field->setFocus(Qt::OtherFocusReason);
      _field->selectAll();
    });
  }
}

// Builds the rows for a value with a number. The breakdown, mode, number, problem and result rows
// are common; the proficiency, ability, dice and recharge rows depend on the spec and its kind.
void ValueEditor::buildNumberKinds(QVBoxLayout& column) {
  const TextTheme& text = appTheme().text;
  const rules::TargetKind kind = _input.spec.target.kind();
  _breakdown = styledLabel({}, text.bodySmall.withColor(palette::secondary), this);
  _breakdown->setObjectName(QStringLiteral("value-editor-breakdown"));
  _breakdown->setWordWrap(true);
  column.addWidget(_breakdown);

  if (!_input.spec.proficiencyChoices.empty()) {
    std::vector<BrindleSegment> segments;
    for (const rules::Proficiency choice : _input.spec.proficiencyChoices) {
      // Segments carry the enum's integer, which the callback casts back and refresh() uses to
      // mark the selection.
      segments.push_back({.value = static_cast<int>(choice),
                          .label = QString::fromLatin1(proficiencyLabel(choice)),
                          .key = QStringLiteral("value-editor-proficiency-") + capitalised(rules::valueName(choice))});
    }
    _proficiency = new BrindleSegmented(std::move(segments), this);
    _proficiency->setObjectName(QStringLiteral("value-editor-proficiency"));
    _proficiency->setDense(true);
    _proficiency->setOnChanged([this](std::optional<QVariant> value) {
      // A cleared selection is no choice, so the draft keeps what it had.
      if (!value) return;
      _draft.proficiency = static_cast<rules::Proficiency>(value->toInt());
      changed();
    });
    column.addWidget(_proficiency);
  }

  if (kind == rules::TargetKind::attackToHit) {
    QString autoTip;
    if (_input.spec.abilityNote) {
      autoTip = editorText(*_input.spec.abilityNote);
    } else {
      // The base spec's ability is preferred because the shown one may itself have been picked by
      // hand, and the tip is about what Auto gives.
      const std::optional<rules::Ability> shown =
          _input.baseSpec && _input.baseSpec->ability ? _input.baseSpec->ability : _input.spec.ability;
      autoTip = QStringLiteral("As worked out (") +
                (shown ? editorText(abilityShortName(*shown)) : QStringLiteral("no ability")) + QStringLiteral(")");
    }
    // Auto is -1, apart from the abilities' own enum values; the callback and refresh() rely on a
    // negative number meaning Auto.
    std::vector<BrindleSegment> segments{
        {.value = -1, .label = QStringLiteral("Auto"), .tooltip = autoTip, .key = QStringLiteral("value-editor-ability-auto")}};
    for (const auto& word : rules::kAbilityWords) {
      const QString name = capitalised(word.json);
      segments.push_back({.value = static_cast<int>(word.value), .label = name, .key = QStringLiteral("value-editor-ability-") + name});
    }
    _ability = new BrindleSegmented(std::move(segments), this);
    _ability->setObjectName(QStringLiteral("value-editor-ability"));
    _ability->setDense(true);
    _ability->setOnChanged([this](std::optional<QVariant> value) {
      if (!value) return;
      const int picked = value->toInt();
      _draft.ability = picked < 0 ? std::nullopt : std::optional<rules::Ability>(static_cast<rules::Ability>(picked));
      changed();
    });
    column.addWidget(_ability);
  }

  if (kind == rules::TargetKind::attackDamage) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    _dice = new QLineEdit(_draft.dice, this);
    _dice->setObjectName(QStringLiteral("value-editor-dice"));
    _dice->setFixedWidth(120);
    _dice->setAccessibleName(QStringLiteral("Dice"));
    const std::string baseDice = _input.baseSpec && _input.baseSpec->dice ? *_input.baseSpec->dice : _input.spec.dice.value_or("");
    // Shows the dice that an empty field stands for.
    _dice->setPlaceholderText(editorText(firstDie(baseDice)));
    connect(_dice, &QLineEdit::textEdited, this, [this](const QString& value) {
      _draft.dice = value;
      changed();
    });
    connect(_dice, &QLineEdit::returnPressed, this, [this] { trySave(); });
    row->addWidget(_dice);
    std::vector<BrindleMenuItem> types;
    for (const auto& word : rules::kDamageTypeWords) {
      types.push_back({.value = static_cast<int>(word.value), .label = capitalised(word.label),
                       .key = QStringLiteral("value-editor-type-") + capitalised(word.json)});
    }
    _type = new BrindleSelect(std::move(types), this);
    _type->setObjectName(QStringLiteral("value-editor-type"));
    _type->setAccessibleName(QStringLiteral("Type"));
    _type->setHint(QStringLiteral("Type"));
    if (_draft.damageType) _type->setValue(static_cast<int>(*_draft.damageType));
    _type->setOnChanged([this](const QVariant& value) {
      _draft.damageType = static_cast<rules::DamageType>(value.toInt());
      changed();
    });
    row->addWidget(_type, 1);
    column.addLayout(row);
  }

  if (kind == rules::TargetKind::resourceMax) {
    column.addWidget(styledLabel(QStringLiteral("Comes back on"), text.labelSmall.withColor(palette::secondary), this));
    std::vector<BrindleSegment> segments;
    for (const auto& word : rules::kAdjustedRechargeWords) {
      segments.push_back({.value = static_cast<int>(word.value), .label = capitalised(word.label),
                          .key = QStringLiteral("value-editor-recharge-") + capitalised(word.json)});
    }
    _recharge = new BrindleSegmented(std::move(segments), this);
    _recharge->setObjectName(QStringLiteral("value-editor-recharge"));
    _recharge->setDense(true);
    _recharge->setOnChanged([this](std::optional<QVariant> value) {
      if (!value) return;
      _draft.recharge = static_cast<rules::AdjustedRecharge>(value->toInt());
      changed();
    });
    column.addWidget(_recharge);
  }

  auto* modeRow = new QHBoxLayout;
  modeRow->setSpacing(4);
  std::vector<BrindleSegment> modes;
  // Follows the same test as ValueEditDraft::start(), so a draft in bonus mode has a segment to
  // select.
  if (_input.spec.target.bonusRange()) {
    modes.push_back({.value = static_cast<int>(ValueChangeMode::bonus), .label = QStringLiteral("Bonus"),
                     .key = QStringLiteral("value-editor-mode-bonus")});
  }
  modes.push_back({.value = static_cast<int>(ValueChangeMode::set), .label = QStringLiteral("Set to"),
                   .key = QStringLiteral("value-editor-mode-set")});
  _mode = new BrindleSegmented(std::move(modes), this);
  _mode->setObjectName(QStringLiteral("value-editor-mode"));
  _mode->setDense(true);
  _mode->setOnChanged([this](std::optional<QVariant> value) {
    if (!value) return;
    _draft.switchMode(static_cast<ValueChangeMode>(value->toInt()));
    // refresh() does not write to the field, so code that changes the draft's number must copy it
    // here too. setText() does not emit textEdited, so this does not come back as typing.
    _field->setText(_draft.number);
    changed();
  });
  modeRow->addWidget(_mode, 1);
  auto* lower = new BrindleIconButton(icons::remove, this);
  lower->setObjectName(QStringLiteral("value-editor-lower"));
  lower->setTooltip(QStringLiteral("Lower (Down)"));
  lower->setOnPressed([this] {
    _draft.step(-1);
    _field->setText(_draft.number);
    changed();
  });
  modeRow->addWidget(lower);
  _field = new QLineEdit(_draft.number, this);
  _field->setObjectName(QStringLiteral("value-editor-field"));
  _field->setFixedWidth(56);
  _field->setAlignment(Qt::AlignCenter);
  _field->setAccessibleName(QStringLiteral("Number"));
  _field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  applyTextStyle(*_field, appTheme().text.bodyMedium);  // the body font's figures are tabular
  // Accepts an optional sign and up to four digits. An empty field or a lone sign must pass, or a
  // number could not be typed from scratch; the range is left to problem().
  _field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[+-]?\\d{0,4}$")), _field));
  // Lets eventFilter() see Up and Down before the field does.
  _field->installEventFilter(this);
  connect(_field, &QLineEdit::textEdited, this, [this](const QString& value) {
    _draft.number = value;
    changed();
  });
  connect(_field, &QLineEdit::returnPressed, this, [this] { trySave(); });
  modeRow->addWidget(_field);
  auto* raise = new BrindleIconButton(icons::add, this);
  raise->setObjectName(QStringLiteral("value-editor-raise"));
  raise->setTooltip(QStringLiteral("Raise (Up)"));
  raise->setOnPressed([this] {
    _draft.step(1);
    _field->setText(_draft.number);
    changed();
  });
  modeRow->addWidget(raise);
  column.addLayout(modeRow);

  _problem = styledLabel({}, text.bodySmall.withColor(palette::error), this);
  _problem->setObjectName(QStringLiteral("value-editor-problem"));
  _problem->setWordWrap(true);
  column.addWidget(_problem);
  TextStyle large = text.titleLarge;
  _result = styledLabel({}, large, this);
  _result->setObjectName(QStringLiteral("value-editor-result"));
  _result->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  column.addWidget(_result);
}

// Builds one chip for each damage type. There is no number row here, so the problem label is made
// here for refresh() and a failed save.
void ValueEditor::buildResistances(QVBoxLayout& column) {
  const TextTheme& text = appTheme().text;
  column.addWidget(styledLabel(QStringLiteral("Resistant to the damage types that are on."),
                               text.bodySmall.withColor(palette::secondary), this));
  auto* chips = new QWidget(this);
  auto* wrap = new WrapLayout(6, 6, chips);
  wrap->setContentsMargins(0, 0, 0, 0);
  for (const auto& word : rules::kDamageTypeWords) {
    auto* chip = new BrindleChip(capitalised(word.label), chips);
    chip->setObjectName(QStringLiteral("value-editor-resistance-") + capitalised(word.json));
    chip->setDense(true);
    // Copied so that each chip's callback keeps its own type after the loop has moved on.
    const rules::DamageType type = word.value;
    chip->setOnSelected([this, type](bool on) {
      if (on) {
        _draft.resistances.insert(type);
      } else {
        _draft.resistances.erase(type);
      }
      changed();
    });
    wrap->addWidget(chip);
    // The position in this list matters: refresh() casts it to a DamageType, so the word list must
    // run in the enum's order, starting at 0.
    _chips.push_back(chip);
  }
  column.addWidget(chips);
  _problem = styledLabel({}, text.bodySmall.withColor(palette::error), this);
  _problem->setObjectName(QStringLiteral("value-editor-problem"));
  _problem->setWordWrap(true);
  column.addWidget(_problem);
}

// The line on who made the change appears for a stored adjustment, and Reset also needs a callback
// to run. The actions of Save and Reset are left to refresh(), as they depend on the draft's
// state.
void ValueEditor::buildFoot(QVBoxLayout& column) {
  const TextTheme& text = appTheme().text;
  if (_input.kept) {
    _who = styledLabel(whoText(*_input.kept, _input.me, true, base::Timestamp::now(), LocalZone::system()),
                       text.bodySmall.withColor(palette::secondary), this);
    _who->setObjectName(QStringLiteral("value-editor-who"));
    column.addWidget(_who);
  }
  auto* foot = new QHBoxLayout;
  foot->setSpacing(8);
  if (_input.kept && _input.reset) {
    _resetButton = new BrindleButton(QStringLiteral("Reset"), BrindleButtonKind::text, this);
    _resetButton->setObjectName(QStringLiteral("value-editor-reset"));
    _resetButton->setColor(palette::secondary);
    foot->addWidget(_resetButton);
  }
  foot->addStretch(1);
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text, this);
  cancel->setObjectName(QStringLiteral("value-editor-cancel"));
  cancel->setOnPressed([this] {
    if (_input.cancel) _input.cancel();
  });
  foot->addWidget(cancel);
  _save = new BrindleButton(QStringLiteral("Save"), BrindleButtonKind::primary, this);
  _save->setObjectName(QStringLiteral("value-editor-save"));
  foot->addWidget(_save);
  column.addLayout(foot);
}

// The error must go first: problem() returns it before checking the input, so an old failure would
// hide the new state.
void ValueEditor::changed() {
  _draft.error.reset();
  refresh();
}

// Redraws the controls from the draft and decides whether Save and Reset may act. It does not
// touch the number, dice or damage type fields, so the cursor stays put while the user types.
void ValueEditor::refresh() {
  const bool resistances = _input.spec.target.kind() == rules::TargetKind::resistances;
  const std::optional<QString> problem = _draft.problem();
  if (_breakdown) _breakdown->setText(_draft.breakdown());
  if (_proficiency && _draft.proficiency) _proficiency->setSelected(static_cast<int>(*_draft.proficiency));
  if (_ability) _ability->setSelected(_draft.ability ? static_cast<int>(*_draft.ability) : -1);
  if (_recharge && _draft.recharge) _recharge->setSelected(static_cast<int>(*_draft.recharge));
  if (_mode) _mode->setSelected(static_cast<int>(_draft.mode));
  if (_result) _result->setText(_draft.resultText());
  for (std::size_t at = 0; at < _chips.size(); ++at) {
    BrindleChip* chip = _chips[at];
    // The index stands for the damage type, as the chips were added in the word list's order.
    const auto type = static_cast<rules::DamageType>(at);
    const bool on = _draft.resistances.contains(type);
    chip->setSelected(on);
    chip->setTooltip(on ? QStringLiteral("Resistant: press to take away") : QStringLiteral("Press to make resistant"));
  }
  _problem->setText(problem.value_or(QString()));
  _problem->setVisible(problem.has_value());
  // For resistances no range applies: a failed save leaves Save on.
  const bool canSave = _draft.differs() && !_saving && (resistances ? true : !problem.has_value());
  // An empty function leaves the button with nothing to run, so it is set anew on each refresh.
  // Reset below gets the same treatment while a save is under way.
  _save->setOnPressed(canSave ? std::function<void()>([this] { trySave(); }) : std::function<void()>());
  _save->setLabel(_saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
  if (_resetButton) {
    _resetButton->setOnPressed(_saving ? std::function<void()>() : std::function<void()>([this] {
      if (_input.reset) _input.reset();
    }));
  }
}

// Return in a text field comes here without going through the Save button, so the conditions are
// tested again and a second save can't start during the first.
void ValueEditor::trySave() {
  if (_saving || !_draft.differs()) return;
  const std::optional<rules::Adjustment> send = _draft.toSend();
  if (!send) return;
  // The check runs on a copy without the last error. Otherwise problem() would report that error
  // and a failed save could not be tried again.
  ValueEditDraft ranged = _draft;
  ranged.error.reset();
  if (ranged.problem()) return;
  // An empty request means going back to the rules' value, for example after a stored bonus of 2
  // was set to 0.
  if (!hasRequestField(*send)) {
    if (_input.reset) _input.reset();
    return;
  }
  // Nobody awaits the save, so failures that escape go to the default sink. The QPointer lets the
  // coroutine notice that the editor was destroyed meanwhile.
  platform::detach(runSave(QPointer<ValueEditor>(this), *send), "Saving a hand change", platform::defaultFailureSink());
}

// Needs a living editor at the start; after the await it has to be tested again. The adjustment is
// taken by value, as the caller's copy is gone once trySave() returns.
QCoro::Task<> ValueEditor::runSave(QPointer<ValueEditor> editor, rules::Adjustment adjustment) {
  editor->_saving = true;
  editor->_draft.error.reset();
  editor->refresh();
  // A copy, because closing the editor during the await destroys its _input, and with it the
  // function whose coroutine may still be running.
  std::function<QCoro::Task<>(rules::Adjustment)> save = editor->_input.save;
  std::optional<QString> failure;
  try {
    if (save) co_await save(std::move(adjustment));
  } catch (...) {
    // Errors are turned into text for the problem line, so the user's input stays in place.
    failure = describeError(std::current_exception());
  }
  // The editor may have been closed during the save; then there is nothing to update and no member
  // may be touched.
  if (!editor) co_return;
  editor->_saving = false;
  // On success this is empty and clears the error. Both fields are set before the refresh, which
  // reads them for the label, the problem line and the Save action.
  editor->_draft.error = failure;
  editor->refresh();
}

// Up and Down step the number by 1, or by 5 with Shift. Other keys and events go on to the base
// class.
bool ValueEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _field && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
    int by = 0;
    if (key->key() == Qt::Key_Up) by = shift ? 5 : 1;
    if (key->key() == Qt::Key_Down) by = shift ? -5 : -1;
    if (by != 0) {
      _draft.step(by);
      _field->setText(_draft.number);
      // The new text may be longer or shorter, as from "+9" to "+10", so the cursor is put at its
      // end.
      _field->setCursorPosition(static_cast<int>(_draft.number.size()));
      changed();
      // True stops the key here, so the field doesn't handle it as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace app::characters
