/*
 * Edits a condition's list of effects directly in the condition's JSON, with one foldable card per
 * effect. A card holds the identity mark of its effect instead of a pointer or an index and looks
 * the object up again for each edit. Its controls write a member through set(), which tells the
 * step, and the step calls the owner's onChanged. That path does not redraw by itself: refresh()
 * brings the cards, the note and the add button back in line with the data. Adding runs as a
 * coroutine that waits for a picker, so the step may be gone when it resumes.
 */
#include "vtt_app/content_editors/condition_wizard/condition_steps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "base/json_read.h"
#include "platform/state/detached_task.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/content_editors/card_header.h"
#include "vtt_app/content_editors/condition_wizard/condition_json.h"
#include "vtt_app/content_editors/grouped_picker.h"
#include "vtt_app/content_editors/schema_choices.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/condition_rolls.h"
#include "vtt_rules/damage_type.h"

namespace app::content_editors {

using base::Json;
using rules::JsonIdentity;

namespace {

// At this many effects refresh() takes the handler off the "Add effect" button; effects already
// stored beyond it still count and are not cut.
constexpr int kMostConditionEffects = 20;
constexpr int kConditionFieldWidth = 160;
constexpr int kDamageTypeWidth = 180;
// Upper limits for typed numbers; numberField() holds a stored value between 1 and the limit that
// fits its member.
constexpr int kMostEffectPenalty = 20;
constexpr int kMostEffectFeet = 1000;
// Stored when a distance field has no readable number, and the starting distance when "Only from
// close by" is turned on.
constexpr int kUnreadEffectFeet = 5;
constexpr int kMostReminder = 200;
constexpr int kEffectChevron = 16;

const QString kNoEffectsNote = QStringLiteral(
    "Effects are what the app does for you while a token is marked: the roll mode, a penalty, its speed. Anything "
    "else can be a reminder.");

// Takes the length from the view, because a string_view need not end in a null character.
QString conditionText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The member as text when it is one, else empty.
QString conditionMemberText(const Json& effect, const char* key) {
  const auto it = effect.find(key);
  return it != effect.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The member as a whole number when it is a number (truncated, held within `int`), else none.
std::optional<int> conditionMemberNumber(const Json& effect, const char* key) {
  const auto it = effect.find(key);
  if (it == effect.end() || !it->is_number()) return std::nullopt;
  return base::asTruncatedInt(*it, key);
}

// Needs a real JSON true: a missing member, the number 1 and the text "true" all count as false.
bool conditionMemberTrue(const Json& effect, const char* key) {
  const auto it = effect.find(key);
  return it != effect.end() && it->is_boolean() && it->get<bool>();
}

// An empty list gives an empty array. The callers here pass no value to set() in that case, so the
// member is removed instead.
Json conditionTextList(const QStringList& texts) {
  Json list = Json::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  return list;
}

// "Attack rolls", "Ability checks", "Saving throws", then "All d20 tests" when `d20`.
ChoiceOptions conditionRollOptions(bool d20) {
  ChoiceOptions options;
  for (const auto& word : rules::kConditionRollsWords) {
    if (word.value == rules::ConditionRolls::d20) {
      if (d20) options.push_back({conditionText(word.json), QStringLiteral("All d20 tests")});
      continue;
    }
    QString label = conditionText(word.label);
    label[0] = label[0].toUpper();
    // The value is the word that goes into the JSON, unchanged; the capital letter is for the
    // label alone.
    options.push_back({conditionText(word.json), label});
  }
  return options;
}

// The select comes without a value or a handler; the caller sets both, and its handler also puts
// the picked value back into the select.
BrindleSelect* conditionSelect(std::vector<BrindleMenuItem> items, const QString& label, QWidget* parent) {
  auto* select = new BrindleSelect(std::move(items), parent);
  select->setLook(BrindleSelectLook::filled);
  select->setDecoration(BrindleFieldDecoration{.label = label});
  select->setExpand(true);
  return select;
}

// A gap of `height` between controls of a card.
QWidget* conditionGap(int height, QWidget* parent) {
  auto* gap = new QWidget(parent);
  gap->setFixedHeight(height);
  return gap;
}

}  // namespace

// ----- the number and amount fields -----

ConditionNumberField::ConditionNumberField(const QString& label, std::optional<int> value, int max,
                                           std::function<void(std::optional<int>)> onChanged, QWidget* parent)
    : QWidget(parent) {
  // A wrapper of fixed width around a form field that reports numbers. No value gives an empty
  // field, and the typed text is trimmed and converted against `max` before it is reported.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  _field = new characters::SheetFormField({.label = label,
                                           .text = value ? QString::number(*value) : QString(),
                                           .onChanged =
                                               [max, onChanged = std::move(onChanged)](const QString& text) {
                                                 // The callback may be empty; typing then has no
                                                 // effect outside the field.
                                                 if (onChanged)
                                                   onChanged(characters::numberFieldValue(text.trimmed(), max));
                                               }},
                                          this);
  static const QRegularExpression digits(QStringLiteral("[0-9]*"));
  QLineEdit* edit = _field->lineEdit();
  // The pattern takes digits alone, so no sign or decimal point can be typed. Its star also
  // accepts empty text, which lets the user clear the field.
  edit->setValidator(new QRegularExpressionValidator(digits, edit));
  edit->setInputMethodHints(Qt::ImhDigitsOnly);
  column->addWidget(_field);
  setFixedWidth(kConditionFieldWidth);
  // Focus given to the wrapper goes on to the line edit, so callers need not know about the inner
  // field.
  setFocusProxy(edit);
}

QLineEdit* ConditionNumberField::lineEdit() const { return _field->lineEdit(); }

// Sets the text with the line edit's signals blocked, so a change made by code is not taken for
// typing. The caller has to store the value itself.
void ConditionNumberField::setText(const QString& text) {
  const QSignalBlocker quiet(_field->lineEdit());
  _field->setText(text);
}

ConditionAmountField::ConditionAmountField(const QString& amount, const QString& hint,
                                           std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent) {
  // A text field for dice or a number. It reports what was typed, trimmed, even when check()
  // rejects it, so the data follows the field while the error tells the user what is wrong.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  _field = new characters::SheetFormField({.label = QStringLiteral("Amount"),
                                           .hint = hint,
                                           .text = amount,
                                           .onChanged =
                                               [this, onChanged = std::move(onChanged)](const QString& text) {
                                                 const QString trimmed = text.trimmed();
                                                 check(trimmed);
                                                 if (onChanged) onChanged(trimmed);
                                               }},
                                          this);
  column->addWidget(_field);
  setFixedWidth(kConditionFieldWidth);
  setFocusProxy(_field->lineEdit());
  // Checked once at the start, so a stored amount that does not pass shows its message before
  // anyone types.
  check(amount.trimmed());
}

QLineEdit* ConditionAmountField::lineEdit() const { return _field->lineEdit(); }

std::optional<QString> ConditionAmountField::error() const { return _field->error(); }

// Wraps the text as a JSON string because isDiceAmount() judges a JSON value. No error clears the
// message from an earlier check.
void ConditionAmountField::check(const QString& trimmed) {
  _field->setError(isDiceAmount(Json(trimmed.toStdString()))
                       ? std::nullopt
                       : std::optional<QString>(QStringLiteral("Dice or a number")));
}

// ----- ConditionEffectCard -----

ConditionEffectCard::ConditionEffectCard(ConditionEffectsStep* step, JsonIdentity mark, bool open, QWidget* parent)
    : QWidget(parent), _step(step), _mark(mark), _open(open) {
  // Builds the header, and the body as well when the card starts open. The step must outlive the
  // card, since the card calls it through a plain pointer.
  setObjectName(QStringLiteral("effect-card"));
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(1, 1, 1, 1);
  _column->setSpacing(0);
  _header = new CardHeader({.top = appTheme().text.labelSmall.withColor(palette::secondary),
                            .bottom = appTheme().text.bodyMedium,
                            .markSize = kEffectChevron,
                            .removeKey = QStringLiteral("remove-effect"),
                            .removeTooltip = QStringLiteral("Remove effect"),
                            .onRemove =
                                [step = QPointer<ConditionEffectsStep>(step), mark] {
                                  // Works from the step and the mark rather than the card, and
                                  // does nothing once the step has been destroyed.
                                  if (step) step->remove(mark);
                                },
                            .onTap = [this] { setOpen(!_open); }},
                           _open, this);
  _header->setObjectName(QStringLiteral("effect-header"));
  _header->topLabel()->setObjectName(QStringLiteral("effect-kind"));
  _header->bottomLabel()->setObjectName(QStringLiteral("effect-sentence"));
  // A reminder's text as typed, never markup.
  _header->bottomLabel()->setTextFormat(Qt::PlainText);
  _column->addWidget(_header);
  if (_open) buildBody();
}

// Looked up on each call, because adding or removing effects can move the objects in the array.
// Null when the mark is no longer in the list; do not keep the pointer across a change.
Json* ConditionEffectCard::effect() const { return _step->effectByMark(_mark); }

// The body exists while the card is open. Each opening builds it anew from the stored effect, so
// it picks up changes made while it was closed.
void ConditionEffectCard::setOpen(bool open) {
  if (open == _open) return;
  _open = open;
  _header->setOpen(_open);
  if (_open) {
    buildBody();
  } else if (_body) {
    _body->hide();
    // Deleted later, once control is back in the event loop, and hidden meanwhile.
    _body->deleteLater();
    _body = nullptr;
    // Both point into the body just given up. Clearing them at once keeps a refresh() that runs
    // before the deletion away from them.
    _perLevel = nullptr;
    _abilities = nullptr;
  }
}

// Updates the header and the two parts of the body that depend on other data: the per-level switch
// and the abilities row. The other controls keep what they show.
void ConditionEffectCard::refresh(const Json& effect) {
  _header->setTexts(QString::fromStdString(effectKindLabel(effect)),
                    QString::fromStdString(effectSentence(effect, _step->sentenceNames())));
  refreshPerLevel(effect);
  if (_abilities) {
    const QStringList rolls = strings("rolls");
    // Shown when a kind of roll other than attacks is chosen, as attack rolls don't use this
    // limit: ["ATTACK"] hides the row, ["D20"] shows it. An empty list hides it too, since there
    // is nothing for the test to match.
    _abilities->setVisible(
        std::any_of(rolls.begin(), rolls.end(), [](const QString& roll) { return roll != "ATTACK"; }));
  }
}

// The one way the card's controls write. No value, or false, removes the member, so
// set("perLevel", false) leaves no "perLevel" behind, while an empty text or a number is stored as
// given. If the effect is gone, nothing is written and nobody is told.
void ConditionEffectCard::set(const std::string& key, std::optional<Json> value) {
  Json* stored = effect();
  if (!stored) return;
  if (!value || (value->is_boolean() && !value->get<bool>())) {
    stored->erase(key);
  } else {
    (*stored)[key] = std::move(*value);
  }
  // Comes last because it runs the owner's callback, after which `stored` may no longer point at
  // the effect.
  _step->changed();
}

// Reads a list member as texts. A missing member, or one that is not an array, gives an empty
// list; an item that is not text appears as its JSON, so the number 5 becomes "5".
QStringList ConditionEffectCard::strings(const char* key) const {
  QStringList texts;
  const Json* stored = effect();
  if (!stored) return texts;
  const auto it = stored->find(key);
  if (it == stored->end() || !it->is_array()) return texts;
  for (const Json& item : *it) {
    texts << QString::fromStdString(item.is_string() ? item.get<std::string>() : item.dump());
  }
  return texts;
}

// Needs the effect to exist, which buildBody() has tested before it calls this.
QWidget* ConditionEffectCard::modeSegments(QWidget* parent) {
  auto* mode =
      new BrindleSegmented({{.value = QStringLiteral("ADVANTAGE"), .label = QStringLiteral("Advantage")},
                            {.value = QStringLiteral("DISADVANTAGE"), .label = QStringLiteral("Disadvantage")}},
                           parent);
  mode->setObjectName(QStringLiteral("effect-mode"));
  const QString stored = conditionMemberText(*effect(), "mode");
  // Without a stored mode neither segment is selected, so the gap stays visible instead of looking
  // like a choice.
  mode->setSelected(stored.isEmpty() ? QVariant() : QVariant(stored));
  mode->setOnChanged([this, mode](std::optional<QVariant> picked) {
    if (!picked) return;
    mode->setSelected(*picked);
    set("mode", Json(picked->toString().toStdString()));
  });
  return mode;
}

// Writes "abilities" as a list of the picked values; unpicking the last one removes the member
// instead of leaving an empty array.
QWidget* ConditionEffectCard::abilityChips(const QString& label, QWidget* parent) {
  return new ChoiceChips({.label = label,
                          .options = abilityOptions(),
                          .selected = strings("abilities"),
                          .onChanged =
                              [this](const QStringList& picked) {
                                set("abilities",
                                    picked.isEmpty() ? std::nullopt : std::optional<Json>(conditionTextList(picked)));
                              },
                          .key = QStringLiteral("chip")},
                         parent);
}

// Chips for the kinds of roll, in which "D20" and the single kinds exclude each other. `required`
// is set for the roll mode, which must keep at least one kind; a penalty may have none, meaning
// all d20 tests.
QWidget* ConditionEffectCard::rollChips(const QString& label, bool required, QWidget* parent) {
  // The chips show the settled choice, which the tap alone does not give.
  const auto shown = std::make_shared<QPointer<ChoiceChips>>();
  // The handler needs the chips, but their pointer exists only after the constructor has run. It
  // therefore captures a shared holder that is filled below.
  auto* chips =
      new ChoiceChips({.label = label,
                       .options = conditionRollOptions(true),
                       .selected = strings("rolls"),
                       .onChanged =
                           [this, required, shown](const QStringList& picked) {
                             // The stored list tells which chip is new. From ["ATTACK"], picking
                             // D20 gives ["D20"]; from ["D20"], picking attacks gives ["ATTACK"].
                             const QStringList stored = strings("rolls");
                             QStringList next = picked;
                             if (picked.contains(QStringLiteral("D20")) && !stored.contains(QStringLiteral("D20"))) {
                               // All d20 tests takes the place of the single kinds.
                               next = {QStringLiteral("D20")};
                             } else if (next.size() > 1) {
                               // A single kind ends all d20 tests.
                               next.removeAll(QStringLiteral("D20"));
                             }
                             if (next.isEmpty() && required) {
                               // The last required chip can't be turned off: the chips go back to
                               // the stored list and nothing is written.
                               if (*shown) (*shown)->setSelected(stored);
                               return;
                             }
                             // Shown before it is stored, since `next` can differ from what the
                             // tap left selected.
                             if (*shown) (*shown)->setSelected(next);
                             set("rolls", next.isEmpty() ? std::nullopt : std::optional<Json>(conditionTextList(next)));
                           },
                       .key = QStringLiteral("chip")},
                      parent);
  *shown = chips;
  return chips;
}

QWidget* ConditionEffectCard::perLevelSwitch(QWidget* parent) {
  // Starts off and without a handler; refreshPerLevel() gives it the stored value, the subtitle
  // and the handler.
  _perLevel = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Per level"), false, {}, parent);
  _perLevel->setObjectName(QStringLiteral("effect-per-level"));
  refreshPerLevel(*effect());
  return _perLevel;
}

// Does nothing while the card is closed or its kind has no such switch. The switch depends on the
// whole condition, not just this effect: it takes part when the condition has levels.
void ConditionEffectCard::refreshPerLevel(const Json& effect) {
  if (!_perLevel) return;
  const bool buildsUp = _step->buildsUp();
  const bool on = conditionMemberTrue(effect, "perLevel");
  _perLevel->setValue(on);
  _perLevel->setSubtitle(buildsUp ? QStringLiteral("Times its level: Exhaustion 3 is three times as much")
                                  : QStringLiteral("Only for a condition that builds up (Levels)"));
  // A stray per-level mark can still be turned off.
  if (buildsUp || on) {
    _perLevel->setOnChanged([this](bool now) { set("perLevel", Json(now)); });
  } else {
    // Without levels and with the mark off there is nothing to turn off, so the switch gets no
    // handler and can't write "perLevel".
    _perLevel->setOnChanged({});
  }
}

// A number field bound to one member of the effect. The member's name picks the limit: "amount" is
// a penalty, anything else a distance in feet.
ConditionNumberField* ConditionEffectCard::numberField(const QString& label, const char* key, QWidget* parent) {
  const std::string member = key;
  const bool penalty = member == "amount";
  return new ConditionNumberField(
      label, conditionMemberNumber(*effect(), key), penalty ? kMostEffectPenalty : kMostEffectFeet,
      [this, member, penalty](std::optional<int> typed) {
        // Clearing differs by kind: an empty penalty removes the member, while an empty distance
        // stores 5, so a distance member stays in place. A 0 that reaches this point is stored as
        // 1.
        if (penalty) {
          set(member, typed ? std::optional<Json>(std::clamp(*typed, 1, kMostEffectPenalty)) : std::nullopt);
        } else {
          set(member, Json(typed ? std::clamp(*typed, 1, kMostEffectFeet) : kUnreadEffectFeet));
        }
      },
      parent);
}

// Chooses the controls by the effect's "type" and fills them from the stored data. If the effect
// is gone it returns without a body, which is why setOpen() tests `_body` before hiding it.
void ConditionEffectCard::buildBody() {
  const Json* stored = effect();
  if (!stored) return;
  // This reference is good for the building alone. The handlers below run later and must go
  // through set(), which looks the effect up again.
  const Json& data = *stored;
  _body = new QWidget(this);
  _body->setObjectName(QStringLiteral("effect-body"));
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(14, 4, 14, 14);
  column->setSpacing(0);
  const std::string type = conditionMemberText(data, "type").toStdString();
  // Left alignment keeps a widget at its own width; those added straight to the column stretch
  // across the card.
  const auto add = [column](QWidget* widget) { column->addWidget(widget, 0, Qt::AlignLeft); };
  const auto gap = [this, column] { column->addWidget(conditionGap(8, _body)); };
  const auto muted = [this, column](const QString& text) {
    QLabel* note = spellNote(text, _body);
    note->setObjectName(QStringLiteral("effect-note"));
    column->addWidget(note);
  };
  if (type == "rollMode") {
    add(modeSegments(_body));
    gap();
    column->addWidget(rollChips(QStringLiteral("On"), true, _body));
    // The chips get a widget of their own so that refresh() can hide them together with the 8
    // pixels above them.
    _abilities = new QWidget(_body);
    auto* abilities = new QVBoxLayout(_abilities);
    abilities->setContentsMargins(0, 8, 0, 0);
    abilities->addWidget(
        abilityChips(QStringLiteral("Only for these abilities' checks and saves (any when none)"), _abilities));
    column->addWidget(_abilities);
  } else if (type == "failSaves") {
    // Here the abilities are the effect itself, so `_abilities` stays null and refresh() leaves
    // the chips visible.
    column->addWidget(abilityChips(QStringLiteral("Saving throws it fails"), _body));
  } else if (type == "d20Penalty") {
    ConditionNumberField* amount = numberField(QStringLiteral("Minus"), "amount", _body);
    amount->setObjectName(QStringLiteral("effect-amount"));
    add(amount);
    gap();
    column->addWidget(perLevelSwitch(_body));
    gap();
    column->addWidget(rollChips(QStringLiteral("On (all d20 tests when none)"), false, _body));
  } else if (type == "speed" && data.contains("reduce")) {
    // A speed effect with "reduce" can be edited. This test must come before the plain "speed"
    // one, which would otherwise take it and show just a sentence.
    ConditionNumberField* reduce = numberField(QStringLiteral("Lowered by (feet)"), "reduce", _body);
    reduce->setObjectName(QStringLiteral("effect-reduce"));
    add(reduce);
    gap();
    column->addWidget(perLevelSwitch(_body));
  } else if (type == "speed") {
    // Halving and a set speed have nothing to adjust, so the card states them. A missing or
    // unreadable "set" reads as 0.
    muted(conditionMemberTrue(data, "halve")
              ? QStringLiteral("Its speed is halved.")
              : QStringLiteral("Its speed becomes %1.").arg(conditionMemberNumber(data, "set").value_or(0)));
  } else if (type == "attacksAgainst") {
    add(modeSegments(_body));
    gap();
    // The member's presence turns the switch on, not its value: a "within" that is not a number
    // shows the distance field, left empty.
    const bool within = data.contains("within");
    ConditionNumberField* feet = numberField(QStringLiteral("Within (feet)"), "within", _body);
    feet->setObjectName(QStringLiteral("effect-within-feet"));
    feet->setVisible(within);
    auto* close =
        new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Only from close by"), within, {}, _body);
    close->setObjectName(QStringLiteral("effect-within"));
    // The handler moves the switch itself, shows or hides the distance field and then writes the
    // data. On stores 5 feet; off removes "within".
    close->setOnChanged([this, close, feet = QPointer<ConditionNumberField>(feet)](bool on) {
      close->setValue(on);
      if (feet) {
        // setText() reports nothing, so the write below is the single one. It also replaces an
        // older distance still standing in the hidden field, which would no longer match the data.
        if (on) feet->setText(QString::number(kUnreadEffectFeet));
        feet->setVisible(on);
      }
      set("within", on ? std::optional<Json>(kUnreadEffectFeet) : std::nullopt);
    });
    column->addWidget(close);
    add(feet);
    gap();
    muted(QStringLiteral("A reminder: the app doesn't know who's attacking whom."));
  } else if (type == "criticalWithin") {
    ConditionNumberField* feet = numberField(QStringLiteral("Within (feet)"), "feet", _body);
    feet->setObjectName(QStringLiteral("effect-feet"));
    add(feet);
  } else if (type == "reminder") {
    // Stored as typed, without trimming. Clearing it stores an empty text, because set() removes a
    // member for no value or false, not for "".
    auto* reminder = new characters::SheetFormField(
        {.label = QStringLiteral("Reminder"),
         .hint = QStringLiteral("Can't take actions or reactions"),
         .maxLength = kMostReminder,
         .text = conditionMemberText(data, "text"),
         .onChanged = [this](const QString& text) { set("text", Json(text.toStdString())); }},
        _body);
    reminder->setObjectName(QStringLiteral("effect-reminder"));
    column->addWidget(reminder);
  } else if (type == "includes") {
    std::vector<BrindleMenuItem> items;
    for (const rules::KeyedName& other : _step->names()) {
      // The menu shows names, but the data gets the key, so renaming the other condition does not
      // break the link.
      items.push_back({.value = QString::fromStdString(other.key), .label = QString::fromStdString(other.name)});
    }
    auto* select = conditionSelect(std::move(items), QStringLiteral("Condition"), _body);
    select->setObjectName(QStringLiteral("effect-includes"));
    if (_step->names().empty()) select->setHint(QStringLiteral("No other conditions yet"));
    select->setValue(conditionMemberText(data, "condition"));
    select->setOnChanged([this, select](const QVariant& picked) {
      select->setValue(picked);
      set("condition", Json(picked.toString().toStdString()));
    });
    column->addWidget(select);
  } else if (type == "d20Bonus") {
    // The amount is text, not a number, because it may be dice such as "1d4"; the field marks a
    // bad one but still passes it on.
    auto* amount = new ConditionAmountField(
        conditionMemberText(data, "amount"), QStringLiteral("1d4, -1d4 or +2"),
        [this](const QString& trimmed) { set("amount", Json(trimmed.toStdString())); }, _body);
    amount->setObjectName(QStringLiteral("effect-bonus-amount"));
    add(amount);
    gap();
    // This list has no "All d20 tests" chip, so there is nothing to settle as in rollChips():
    // picking none removes "rolls", which already means all of them.
    column->addWidget(new ChoiceChips(
        {.label = QStringLiteral("On (all d20 tests when none)"),
         .options = conditionRollOptions(false),
         .selected = strings("rolls"),
         .onChanged =
             [this](const QStringList& picked) {
               set("rolls", picked.isEmpty() ? std::nullopt : std::optional<Json>(conditionTextList(picked)));
             },
         .key = QStringLiteral("chip")},
        _body));
  } else if (type == "damageBonus") {
    auto* row = new QWidget(_body);
    auto* wrap = new WrapLayout(12, 8, row);
    wrap->setContentsMargins(0, 0, 0, 0);
    auto* amount = new ConditionAmountField(
        conditionMemberText(data, "amount"), QStringLiteral("1d4 or +2"),
        [this](const QString& trimmed) { set("amount", Json(trimmed.toStdString())); }, row);
    amount->setObjectName(QStringLiteral("effect-damage-amount"));
    wrap->addWidget(amount);
    std::vector<BrindleMenuItem> types;
    for (const auto& word : rules::kDamageTypeWords) {
      // One item per entry of the rules' word table; the JSON word is stored and the label shown.
      types.push_back({.value = conditionText(word.json), .label = conditionText(word.label)});
    }
    auto* damage = conditionSelect(std::move(types), QStringLiteral("Damage type"), row);
    damage->setObjectName(QStringLiteral("effect-damage-type"));
    damage->setFixedWidth(kDamageTypeWidth);
    damage->setValue(conditionMemberText(data, "damageType"));
    damage->setOnChanged([this, damage](const QVariant& picked) {
      damage->setValue(picked);
      set("damageType", Json(picked.toString().toStdString()));
    });
    wrap->addWidget(damage);
    column->addWidget(row);
    gap();
    auto* attacks =
        new BrindleSegmented({{.value = QStringLiteral("ALL"), .label = QStringLiteral("Every attack")},
                              {.value = QStringLiteral("WEAPON"), .label = QStringLiteral("Weapon attacks")}},
                             _body);
    attacks->setObjectName(QStringLiteral("effect-damage-attacks"));
    const QString stored = conditionMemberText(data, "attacks");
    // A missing "attacks" member reads as every attack. Picking that segment later writes "ALL"
    // instead of removing the member.
    attacks->setSelected(data.contains("attacks") ? QVariant(stored) : QVariant(QStringLiteral("ALL")));
    attacks->setOnChanged([this, attacks](std::optional<QVariant> picked) {
      if (!picked) return;
      attacks->setSelected(*picked);
      set("attacks", Json(picked->toString().toStdString()));
    });
    add(attacks);
  } else {
    // A kind the editor does not know: shown as it is, and left as it is.
    QLabel* raw =
        styledLabel(QString::fromStdString(rules::withoutJsonMarks(data).dump()), appTheme().text.bodySmall, _body);
    raw->setObjectName(QStringLiteral("effect-raw"));
    raw->setWordWrap(true);
    // The dump can contain text that looks like markup, so it is shown as it stands.
    raw->setTextFormat(Qt::PlainText);
    raw->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(raw);
  }
  _column->addWidget(_body);
  // Needed at the end: the abilities row was built visible, and refresh() hides it when attacks
  // are the sole kind. It also sets the header's texts.
  refresh(data);
}

void ConditionEffectCard::paintEvent(QPaintEvent*) { paintEditorPanel(*this); }

// ----- ConditionEffectsStep -----

ConditionEffectsStep::ConditionEffectsStep(ConditionEffectsOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  // A lookup from key to name for the sentences on the cards, filled once from the options.
  for (const rules::KeyedName& other : _options.names) _sentenceNames.emplace(other.key, other.name);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  _note = spellNote(kNoEffectsNote, this);
  _note->setObjectName(QStringLiteral("effects-note"));
  column->addWidget(_note);
  // The cards have a container of their own, so they can come and go without moving the note above
  // or the button below.
  auto* cards = new QWidget(this);
  _cardColumn = new QVBoxLayout(cards);
  _cardColumn->setContentsMargins(0, 0, 0, 0);
  _cardColumn->setSpacing(8);
  column->addWidget(cards);
  _add = new BrindleButton(QStringLiteral("Add effect"), BrindleButtonKind::text, this);
  _add->setObjectName(QStringLiteral("add-effect"));
  _add->setIcon(icons::add);
  column->addWidget(_add, 0, Qt::AlignLeft);
  // Makes cards for the effects already stored and gives the button its handler; before this call
  // it has none.
  refresh();
}

// Null when there is no data, when the data is not an object, or when "effects" is missing or not
// an array. The pointer leads into the owner's data, so edits through it change the condition
// itself.
Json* ConditionEffectsStep::effectList() const {
  if (!_options.data || !_options.data->is_object()) return nullptr;
  const auto it = _options.data->find("effects");
  return it != _options.data->end() && it->is_array() ? &*it : nullptr;
}

// The mark stays with the effect when others are added or removed, which an index would not. Null
// when no effect carries it.
Json* ConditionEffectsStep::effectByMark(JsonIdentity mark) const {
  Json* effects = effectList();
  return effects ? rules::findMarked(*effects, mark) : nullptr;
}

// True when the condition has levels; asked anew each time, because the levels can change while
// the cards are there.
bool ConditionEffectsStep::buildsUp() const { return _options.data && levelsOf(*_options.data).has_value(); }

ConditionEffectCard* ConditionEffectsStep::card(JsonIdentity mark) const { return _cards.card(mark); }

std::vector<ConditionEffectCard*> ConditionEffectsStep::cards() const { return _cards.inOrder(); }

void ConditionEffectsStep::refresh() {
  Json* effects = effectList();
  // Makes the card for an effect that has none yet. Effects added through add() open at once;
  // those that came with the data start closed.
  _cards.follow(effects, _cardColumn, [this](const rules::MarkedObject& effect) {
    return new ConditionEffectCard(this, effect.mark, _added.contains(*effect.object), this);
  });
  // A missing list counts as empty, so the note shows and adding is allowed.
  const std::size_t count = effects ? effects->size() : 0;
  _note->setVisible(count == 0);
  // With 19 effects the button still works, with 20 it loses its handler. Removing one and
  // refreshing brings it back.
  if (count < kMostConditionEffects) {
    // The handler is the same each time, so it is set just when the button has none.
    if (!_add->isEnabledPress()) {
      // A button press can't wait for a coroutine, so the task runs detached and a failure goes to
      // the log.
      _add->setOnPressed(
          [this] { platform::detach(add(), "Adding a condition effect", AppLog::shared().failureSink("content")); });
    }
  } else {
    _add->setOnPressed(nullptr);
  }
}

void ConditionEffectsStep::changed() {
  // A copy, because the callback may replace the options or destroy the step; the function must
  // stay alive until it returns.
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

// Removes by mark, then reports. Without a list there is nothing to remove, and the owner is not
// called.
void ConditionEffectsStep::remove(JsonIdentity mark) {
  Json* effects = effectList();
  if (!effects) return;
  rules::eraseMarked(*effects, mark);
  changed();
}

QCoro::Task<> ConditionEffectsStep::add() {
  // The step can be destroyed while the picker is open. Everything after the wait goes through
  // `self`, not `this`.
  QPointer<ConditionEffectsStep> self = this;
  const std::optional<QString> id = co_await pickConditionEffect(this);
  // Ends without a change when nothing was picked, the step is gone or it has no data.
  if (!id || !self || !self->_options.data) co_return;
  const auto& choices = conditionEffectChoices();
  const auto choice = std::find_if(choices.begin(), choices.end(),
                                   [&id](const ConditionEffectChoice& c) { return conditionText(c.id) == *id; });
  if (choice == choices.end()) co_return;
  Json& data = *self->_options.data;
  // Whether the condition has levels is read after the wait, so the new effect fits the condition
  // as it is now.
  Json effect = choice->make(levelsOf(data).has_value());
  if (conditionMemberText(effect, "type") == QStringLiteral("includes")) {
    const auto& names = self->_options.names;
    // Starts with the first condition on offer, which the select then shows as chosen; with none
    // on offer the key is empty.
    effect["condition"] = names.empty() ? std::string() : names.front().key;
  }
  // Must come before the push, which moves the effect away, and before changed(), so that a
  // refresh set off by it finds the effect among the added ones and opens its card.
  self->_added.add(effect);
  conditionEffects(data).push_back(std::move(effect));
  self->changed();
}

// ----- the add dialog -----

QCoro::Task<std::optional<QString>> pickConditionEffect(QWidget* context) {
  // Offers the kinds of effect in groups and returns the id of the one picked. It does not touch
  // the condition; add() turns the id into an effect.
  GroupedPickerOptions options{.title = QStringLiteral("What does it do?"),
                               .prefix = QStringLiteral("effect"),
                               .listName = QStringLiteral("effect-choices"),
                               .groupStyle = appTheme().text.labelSmall.withColor(palette::secondary)};
  for (const ConditionEffectChoice& choice : conditionEffectChoices()) {
    // The value is the choice's id in the same conversion that add() uses to find it again, so the
    // two must stay alike.
    options.choices.push_back({.group = conditionText(choice.group),
                               .title = conditionText(choice.title),
                               .blurb = conditionText(choice.blurb),
                               .value = conditionText(choice.id)});
  }
  co_return co_await pickGroupedChoice(context, std::move(options));
}

}  // namespace app::content_editors
