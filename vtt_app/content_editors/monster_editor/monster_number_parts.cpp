/*
 * Builds the parts of the monster editor that edit numbers: abilities, saves, skills, speeds, hit
 * points and initiative. Each constructor lays out its controls and ends with `refresh`, which
 * reads the draft into them. A control's handler writes the draft and then calls `changed`, which
 * only tells the page; nothing here refreshes after an edit, so the controls follow the draft once
 * `refresh` is called again. Saves and skills also keep one `MonsterNumberRow` per listed number,
 * which `refresh` adds, drops and reorders through `numberPartSyncRows`.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <string>

#include "vtt_app/content_editors/monster_editor/monster_fields.h"
#include "vtt_app/content_editors/monster_editor/monster_part_editors.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_entry.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/monster_draft.h"
#include "vtt_rules/monster_numbers.h"
#include "vtt_rules/movement.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace app::content_editors {

namespace {

// The size is passed along because a `string_view` need not end in a null character.
QString numberPartWord(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// "Str", "Dex": the stored key with all but its first letter in lower case.
QString numberPartShort(rules::Ability ability) {
  const QString key = numberPartWord(rules::jsonText(ability));
  return key.left(1) + key.mid(1).toLower();
}

// The object under `key`, or an empty one when it holds anything else; never writes.
const base::Json& numberPartObject(const base::Json& data, const char* key) {
  // Static, so the returned reference outlives the call when the key is missing. Otherwise the
  // reference points into `data` and goes stale once that object is replaced or removed.
  static const base::Json empty = base::Json::object();
  const auto it = data.find(key);
  return it != data.end() && it->is_object() ? *it : empty;
}

QLabel* numberPartMuted(QWidget* parent) {
  auto* label = styledLabel(QString(), appTheme().text.bodySmall.withColor(palette::secondary), parent);
  // Plain text stops Qt from guessing that a string with markup characters in it is rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A wrapping row of chips, 6 apart both ways.
QWidget* numberPartChipRow(QWidget* parent, WrapLayout** layout) {
  // The caller gets the widget to place and, through `layout`, the layout to add its chips to; the
  // widget owns the layout.
  auto* row = new QWidget(parent);
  *layout = new WrapLayout(6, 6, row);
  (*layout)->setContentsMargins(0, 0, 0, 0);
  return row;
}

// Puts the rows of the keys listed in `wanted` into `column` in that order, making the missing ones and
// dropping the others.
template <typename Key, typename Make>
void numberPartSyncRows(std::map<Key, MonsterNumberRow*>& rows, const std::vector<Key>& wanted, QVBoxLayout& column,
                        const Make& make) {
  // `erase` already returns the next iterator, so the loop advances by hand only for rows it
  // keeps. Taking the row out of the map here also means that no later `refresh` can reach it
  // while it waits to be deleted.
  for (auto it = rows.begin(); it != rows.end();) {
    if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
      // Out of the part at once; deleted once the press that removed it has returned.
      it->second->hide();
      // The handler that led here may belong to a button or chip inside this very row, so the row
      // must outlive the call. Unparenting takes it out of the part meanwhile.
      it->second->setParent(nullptr);
      it->second->deleteLater();
      it = rows.erase(it);
    } else {
      ++it;
    }
  }
  int index = 0;
  for (const Key& key : wanted) {
    // A key not seen before gets a null entry from `operator[]`, and the reference lets `make`'s
    // result fill that entry in place.
    MonsterNumberRow*& row = rows[key];
    if (!row) {
      row = make(key);
      row->show();
    }
    // Only a row out of place is moved, so a field being typed in is left alone. A new row has
    // index -1 and is inserted too: with Strength and Wisdom shown, picking Dexterity inserts it
    // at 1, and Wisdom, pushed to 2, already matches its index.
    if (column.indexOf(row) != index) {
      column.removeWidget(row);
      column.insertWidget(index, row);
    }
    ++index;
  }
}

}  // namespace

MonsterPartBody::MonsterPartBody(MonsterPartContext context, QWidget* parent)
    : QWidget(parent), _context(std::move(context)) {}

std::optional<int> MonsterPartBody::wholeNumber(const base::Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(std::string(key));
  if (it == object.end() || !it->is_number()) return std::nullopt;
  const double value = std::trunc(it->get<double>());
  // Checked before the cast, since converting a double outside the range of `int` is undefined.
  // The negated form also turns away NaN, for which every comparison is false.
  if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())) return std::nullopt;
  return static_cast<int>(value);
}

QString MonsterPartBody::withSign(int n) { return QString::fromStdString(rules::signedText(n)); }

BrindleChip* MonsterPartBody::choiceChip(const QString& label, const QString& key, QWidget* parent) {
  auto* chip = new BrindleChip(label, parent);
  chip->setSelected(false);
  chip->setObjectName(key);
  return chip;
}

// Installs the layout on `part`, which then owns it. A widget holds one layout, so a part calls
// this once, in its constructor.
QVBoxLayout* MonsterPartBody::partColumn(QWidget* part) {
  auto* column = new QVBoxLayout(part);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return column;
}

void MonsterPartBody::changed() const {
  // Called through a copy, so the function stays alive while it runs even if the page deletes this
  // part, and `_context` with it. For the same reason a handler should call `changed` last and
  // touch no members after it.
  const auto changed = _context.changed;
  if (changed) changed();
}

void MonsterPartBody::done() const {
  // A copy again, as finishing the edit may well close the part.
  const auto done = _context.done;
  if (done) done();
}

// Lays out two lines: the caption, the optional trailing control and the field on top, the
// explanation and Reset below. The handlers take copies of the callbacks, because `options` and
// `context` need not outlive the constructor.
MonsterNumberRow::MonsterNumberRow(MonsterNumberRowOptions options, const MonsterPartContext& context,
                                   QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 10, 0, 0);
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  auto* caption = styledLabel(options.label, appTheme().text.bodyMedium, this);
  caption->setTextFormat(Qt::PlainText);
  // With its width hint ignored, a long caption is cut short instead of forcing the whole row
  // wider; the stretch below gives it the room that is left.
  caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  top->addWidget(caption, 1);
  if (options.trailing) {
    // The trailing control may arrive without a parent; from here on the row owns it and deletes
    // it along with itself.
    options.trailing->setParent(this);
    top->addWidget(options.trailing);
    top->addSpacing(8);
  }
  const auto done = context.done;
  _field = new MonsterIntField({.value = options.typed,
                                .onChanged =
                                    [onType = options.onType](std::optional<int> number) {
                                      // `onType` has to store the number and also announce it,
                                      // since nothing is called after it here. That differs from
                                      // Reset below.
                                      if (number && onType) onType(*number);
                                    },
                                .showSign = true,
                                .width = 72,
                                .onDone = [done] {
                                  if (done) done();
                                }},
                               this);
  _field->setObjectName(options.fieldKey);
  top->addWidget(_field);
  column->addLayout(top);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(0, 0, 0, 0);
  _line = numberPartMuted(this);
  _line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bottom->addWidget(_line, 1);
  _reset = new BrindleButton(QStringLiteral("Reset"), BrindleButtonKind::text, this);
  _reset->setMinimumButtonHeight(28);
  _reset->setObjectName(options.fieldKey + QStringLiteral("-reset"));
  // Reset announces the change itself, so `onReset` must only write the draft; one that also
  // called `changed` would notify the page twice.
  _reset->setOnPressed([onReset = options.onReset, changed = context.changed] {
    if (onReset) onReset();
    if (changed) changed();
  });
  bottom->addWidget(_reset);
  auto* line = new QWidget(this);
  // As tall as the Reset button's minimum, so the row keeps its height when the button is hidden
  // or shown.
  line->setFixedHeight(28);
  line->setLayout(bottom);
  column->addWidget(line);
  update(options.typed, options.workedOut, options.explain);
}

// Compares the stored number with the worked-out one to decide what the second line says. With 7
// stored and 5 worked out it names the 5 and offers Reset; with 5 and 5 it shows `explain` and
// hides Reset, even if the user typed that 5.
void MonsterNumberRow::update(int typed, int workedOut, const QString& explain) {
  _field->setValue(typed);
  const bool same = typed == workedOut;
  _line->setText(same ? explain : QStringLiteral("Typed over: worked out ") + MonsterPartBody::withSign(workedOut));
  _reset->setVisible(!same);
}

MonsterAbilitiesPart::MonsterAbilitiesPart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  auto* column = MonsterPartBody::partColumn(this);
  for (const auto& word : rules::kAbilityWords) {
    const rules::Ability ability = word.value;
    const QString label = numberPartWord(word.label);
    auto* row = new QWidget(this);
    row->setFixedHeight(48);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* caption = styledLabel(label, appTheme().text.bodyMedium, row);
    caption->setTextFormat(Qt::PlainText);
    line->addWidget(caption, 1);
    auto* lower = new BrindleIconButton(icons::remove, row);
    lower->setTooltip(QStringLiteral("Lower ") + label);
    // The score is read from the draft at the press, not when the button is built, so repeated
    // presses keep counting. At 1 the press stores 1 again and still reports a change.
    lower->setOnPressed([this, ability] { store(ability, std::max(1, draft().score(ability) - 1)); });
    line->addWidget(lower);
    auto* score = new MonsterIntField({.onChanged =
                                           [this, ability](std::optional<int> number) {
                                             // A number outside 1 to 30 stays in the field but is
                                             // not stored, and the next `refresh` puts the draft's
                                             // score back. Numbers are stored as they grow: typing
                                             // 18 into an empty field stores 1 first, then 18.
                                             if (number && *number >= 1 && *number <= 30) store(ability, *number);
                                           },
                                       .width = 56,
                                       .autofocus = ability == rules::Ability::strength,
                                       .onDone = [this] { done(); }},
                                      row);
    score->setObjectName(QStringLiteral("monster-ability-") + numberPartWord(word.json));
    line->addWidget(score);
    auto* raise = new BrindleIconButton(icons::add, row);
    raise->setTooltip(QStringLiteral("Raise ") + label);
    raise->setOnPressed([this, ability] { store(ability, std::min(30, draft().score(ability) + 1)); });
    line->addWidget(raise);
    auto* modifier = styledLabel(QString(), appTheme().text.bodySmall.withColor(palette::secondary).withSize(14), row);
    modifier->setFixedWidth(44);
    modifier->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(modifier);
    column->addWidget(row);
    // `refresh` looks up both maps for every ability, so each must have its entry before the call
    // below.
    _scores[ability] = score;
    _modifiers[ability] = modifier;
  }
  refresh();
}

void MonsterAbilitiesPart::store(rules::Ability ability, int score) {
  // `object` returns the live "abilities" object and creates it when the draft has none, so the
  // write cannot miss the draft.
  context().object("abilities")[std::string(rules::jsonText(ability))] = score;
  changed();
}

void MonsterAbilitiesPart::refresh() {
  for (const auto& word : rules::kAbilityWords) {
    _scores[word.value]->setValue(draft().score(word.value));
    _modifiers[word.value]->setText(MonsterPartBody::withSign(draft().modifier(word.value)));
  }
}

MonsterSavesPart::MonsterSavesPart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  auto* column = MonsterPartBody::partColumn(this);
  WrapLayout* chips = nullptr;
  column->addWidget(numberPartChipRow(this, &chips));
  for (const auto& word : rules::kAbilityWords) {
    const rules::Ability ability = word.value;
    auto* chip = MonsterPartBody::choiceChip(numberPartWord(word.label),
                                QStringLiteral("monster-save-") + numberPartWord(word.json), this);
    // The chip writes only the draft. The row for the save's number appears or goes in the next
    // `refresh`, which looks at what is stored.
    chip->setOnSelected([this, ability](bool selected) {
      draft().setSave(ability, selected);
      changed();
    });
    chips->addWidget(chip);
    _chips[ability] = chip;
  }
  column->addWidget(
      new MonsterHint(QStringLiteral("A picked save adds the proficiency bonus; the others are the ability's modifier."),
                      this));
  // The rows get a column of their own, so their positions count from 0, as `numberPartSyncRows`
  // expects, whatever stands above them.
  _rowsColumn = new QVBoxLayout;
  _rowsColumn->setContentsMargins(0, 0, 0, 0);
  _rowsColumn->setSpacing(0);
  column->addLayout(_rowsColumn);
  refresh();
}

// Brings chips and rows in line with the stored saves: chips first, then the set of rows, then the
// numbers in them. Rows that stay keep their widgets, so typing in one survives the refresh.
void MonsterSavesPart::refresh() {
  const base::Json& saves = numberPartObject(draft().data(), "savingThrows");
  std::vector<rules::Ability> listed;
  for (const auto& word : rules::kAbilityWords) {
    const std::string key(word.json);
    // Chip and row ask different questions: any value under the key selects the chip, but only one
    // that reads as a whole number gets a row. A save stored as the string "+5" therefore shows a
    // picked chip and no row.
    _chips[word.value]->setSelected(saves.contains(key));
    if (MonsterPartBody::wholeNumber(saves, key)) listed.push_back(word.value);
  }
  const int pb = draft().proficiencyBonus();
  const auto explain = [this, pb](rules::Ability ability) {
    return numberPartShort(ability) + QStringLiteral(" ") + MonsterPartBody::withSign(draft().modifier(ability)) +
           QStringLiteral(" · proficiency ") + MonsterPartBody::withSign(pb);
  };
  // New rows are made without numbers or explanation; the loop after this call fills in old and
  // new rows alike.
  numberPartSyncRows(_rows, listed, *_rowsColumn, [&](rules::Ability ability) {
    const QString key = numberPartWord(rules::jsonText(ability));
    auto* row = new MonsterNumberRow({.label = numberPartWord(rules::label(ability)) + QStringLiteral(" save"),
                                      .fieldKey = QStringLiteral("monster-save-value-") + key,
                                      .explain = {},
                                      .onType =
                                          [this, ability](int number) {
                                            draft().typeSave(ability, number);
                                            changed();
                                          },
                                      .onReset = [this, ability] { draft().reset(rules::MonsterNumber::save(ability)); }},
                                     context(), this);
    row->setObjectName(QStringLiteral("monster-save-row-") + key);
    return row;
  });
  for (const auto& [ability, row] : _rows) {
    // The rows are exactly the keys in `listed`, each of which read as a number above, so the
    // optional holds a value here. With a modifier of 3 and a bonus of 2 the worked-out save is 5,
    // and a stored 7 shows as typed over.
    row->update(*MonsterPartBody::wholeNumber(saves, rules::jsonText(ability)), draft().modifier(ability) + pb, explain(ability));
  }
}

MonsterSkillsPart::MonsterSkillsPart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  auto* column = MonsterPartBody::partColumn(this);
  WrapLayout* chips = nullptr;
  column->addWidget(numberPartChipRow(this, &chips));
  for (const auto& word : rules::kSkillWords) {
    const rules::Skill skill = word.value;
    auto* chip = MonsterPartBody::choiceChip(numberPartWord(word.label),
                                QStringLiteral("monster-skill-") + numberPartWord(word.json), this);
    // This chip switches between proficient and none only; expertise is chosen on the chip inside
    // the skill's row.
    chip->setOnSelected([this, skill](bool selected) {
      draft().setSkill(skill, selected ? rules::Proficiency::proficient : rules::Proficiency::none);
      changed();
    });
    chips->addWidget(chip);
    _chips[skill] = chip;
  }
  _rowsColumn = new QVBoxLayout;
  _rowsColumn->setContentsMargins(0, 0, 0, 0);
  _rowsColumn->setSpacing(0);
  column->addLayout(_rowsColumn);
  refresh();
}

// Works like the saves' refresh, with an Expertise chip in each row that has to be tracked and
// updated alongside it.
void MonsterSkillsPart::refresh() {
  const base::Json& skills = numberPartObject(draft().data(), "skills");
  std::vector<rules::Skill> listed;
  for (const auto& word : rules::kSkillWords) {
    const std::string key(word.json);
    _chips[word.value]->setSelected(skills.contains(key));
    if (MonsterPartBody::wholeNumber(skills, key)) listed.push_back(word.value);
  }
  const int pb = draft().proficiencyBonus();
  numberPartSyncRows(_rows, listed, *_rowsColumn, [&](rules::Skill skill) {
    const QString key = numberPartWord(rules::jsonText(skill));
    // Made without a parent, because its row does not exist yet; the row adopts it as its trailing
    // control.
    auto* expertise = MonsterPartBody::choiceChip(QStringLiteral("Expertise"), QStringLiteral("monster-expertise-") + key, nullptr);
    expertise->setOnSelected([this, skill](bool selected) {
      // Switching expertise off goes back to plain proficiency, not to none, so the skill itself
      // stays picked.
      draft().setSkill(skill, selected ? rules::Proficiency::expertise : rules::Proficiency::proficient);
      changed();
    });
    // Must be recorded while the row is being made, as the loop at the end looks the chip up for
    // every row.
    _expertise[skill] = expertise;
    auto* row = new MonsterNumberRow({.label = numberPartWord(rules::label(skill)),
                                      .fieldKey = QStringLiteral("monster-skill-value-") + key,
                                      .explain = {},
                                      .onType =
                                          [this, skill](int number) {
                                            draft().typeSkill(skill, number);
                                            changed();
                                          },
                                      .onReset = [this, skill] { draft().reset(rules::MonsterNumber::skill(skill)); },
                                      .trailing = expertise},
                                     context(), this);
    row->setObjectName(QStringLiteral("monster-skill-row-") + key);
    return row;
  });
  // A dropped row takes its chip with it when it is deleted, so the pointer has to be forgotten
  // too. This comes after the sync because it goes by the rows that are left.
  std::erase_if(_expertise, [this](const auto& item) { return !_rows.contains(item.first); });
  for (const auto& [skill, row] : _rows) {
    const rules::Ability ability = rules::skillAbility(skill);
    const bool twice = draft().skillProficiency(skill) == rules::Proficiency::expertise;
    _expertise[skill]->setSelected(twice);
    const QString explain = numberPartShort(ability) + QStringLiteral(" ") +
                            MonsterPartBody::withSign(draft().modifier(ability)) + QStringLiteral(" · proficiency ") +
                            MonsterPartBody::withSign(pb) + (twice ? QStringLiteral(" twice") : QString());
    // The bonus counts twice with expertise: a modifier of 2 and a bonus of 3 work out to 8, and
    // to 5 with plain proficiency.
    row->update(*MonsterPartBody::wholeNumber(skills, rules::jsonText(skill)), draft().modifier(ability) + pb * (twice ? 2 : 1),
                explain);
  }
}

// One field per kind of movement plus the Hovers switch. The walking field is not clearable, so
// emptying it reports nothing and the stored speed stays; emptying any other field removes that
// speed.
MonsterSpeedPart::MonsterSpeedPart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  auto* column = MonsterPartBody::partColumn(this);
  auto* fields = new QWidget(this);
  auto* wrap = new WrapLayout(12, 8, fields);
  wrap->setContentsMargins(0, 0, 0, 0);
  for (const auto& word : rules::kMovementWords) {
    const std::string key(word.json);
    const bool walk = word.value == rules::Movement::walk;
    auto* field = new MonsterIntField(
        {.label = numberPartWord(word.label) + QStringLiteral(" (ft.)"),
         .onChanged =
             [this, key](std::optional<int> feet) {
               // The speeds keep the movement order and only the movement keys.
               const base::Json& old = numberPartObject(draft().data(), "speeds");
               // The new object is filled completely while `old` still points into the draft.
               // Typing a swimming speed of 20 beside a walking speed of 30 copies the 30 as it
               // stands and puts the 20 at its own place in the order.
               base::Json speeds = base::Json::object();
               for (const auto& each : rules::kMovementWords) {
                 const std::string name(each.json);
                 if (name == key) {
                   // An emptied field leaves the key out altogether, so a cleared speed is absent
                   // rather than 0.
                   if (feet) speeds[name] = *feet;
                 } else if (const auto it = old.find(name); it != old.end()) {
                   speeds[name] = *it;
                 }
               }
               // This overwrites the object `old` may refer to, so `old` must not be read after
               // this line.
               draft().data()["speeds"] = std::move(speeds);
               changed();
             },
         .width = 96,
         .autofocus = walk,
         .clearable = !walk,
         .onDone = [this] { done(); }},
        fields);
    field->setObjectName(QStringLiteral("monster-speed-") + numberPartWord(word.json));
    wrap->addWidget(field);
    // Kept in the order of `kMovementWords`, since `refresh` pairs field and movement by index
    // alone.
    _fields.push_back(field);
  }
  column->addWidget(fields);
  _hovers = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Hovers"), false,
                                 [this](bool on) {
                                   // The flag sits at the top level of the draft, beside "speeds"
                                   // and not inside it, so rewriting the speeds leaves it alone.
                                   draft().data()["hover"] = on;
                                   changed();
                                 },
                                 this);
  _hovers->setFixedWidth(220);
  _hovers->setObjectName(QStringLiteral("monster-hover"));
  column->addWidget(_hovers);
  refresh();
}

void MonsterSpeedPart::refresh() {
  const base::Json& speeds = numberPartObject(draft().data(), "speeds");
  for (std::size_t i = 0; i < _fields.size(); ++i) {
    _fields[i]->setValue(MonsterPartBody::wholeNumber(speeds, rules::kMovementWords[i].json));
  }
  // The switch shows only while the flying speed reads as a whole number, 0 included. Clearing
  // that speed hides the switch but does not touch the stored flag.
  _hovers->setVisible(MonsterPartBody::wholeNumber(speeds, "FLY").has_value());
  const auto hover = draft().data().find("hover");
  // A missing flag or one that is not a boolean reads as off. The type check comes first because
  // `get<bool>` throws on other kinds of value.
  _hovers->setValue(hover != draft().data().end() && hover->is_boolean() && hover->get<bool>());
}

MonsterHitPointsPart::MonsterHitPointsPart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  auto* column = MonsterPartBody::partColumn(this);
  _asWritten = new MonsterHint(QString(), this);
  _asWritten->setObjectName(QStringLiteral("monster-hit-dice-as-written"));
  column->addWidget(_asWritten);
  auto* controls = new QWidget(this);
  auto* wrap = new WrapLayout(12, 8, controls);
  wrap->setRowsAtBottom(true);
  wrap->setContentsMargins(0, 0, 0, 0);
  // The hit dice as they stand, with one of them changed.
  const auto setDice = [this](std::optional<int> count, std::optional<int> die, std::optional<bool> add) {
    // Each control passes only its own value and none for the other two, which are then taken from
    // the draft. With 4d8 as the base, picking a d10 sets 4d10 and keeps the Constitution choice.
    // Without a base the count starts at 1 and the die at 8, so even the switch alone sets dice.
    const std::optional<rules::HitDice>& base = draft().baseHitDice();
    draft().setHitDice(count.value_or(base ? base->count() : 1), die.value_or(base ? base->sides() : 8),
                       add.value_or(draft().addConstitution()));
    changed();
  };
  _count = new MonsterIntField({.label = QStringLiteral("Hit dice"),
                                .onChanged =
                                    [setDice](std::optional<int> count) {
                                      // A count of 0 is ignored, so the dice in the draft keep at
                                      // least one die while the user is still typing.
                                      if (count && *count >= 1) setDice(count, std::nullopt, std::nullopt);
                                    },
                                .width = 72,
                                .autofocus = true,
                                .onDone = [this] { done(); }},
                               controls);
  _count->setObjectName(QStringLiteral("monster-hit-dice-count"));
  wrap->addWidget(_count);
  std::vector<BrindleMenuItem> dice;
  for (const int sides : {4, 6, 8, 10, 12, 20}) dice.push_back({.value = sides, .label = QStringLiteral("d%1").arg(sides)});
  // Built without a parent; the `MonsterLabeled` below takes it over together with its caption.
  _die = new BrindleSelect(std::move(dice));
  _die->setLook(BrindleSelectLook::filled);
  _die->setFixedWidth(96);
  _die->setObjectName(QStringLiteral("monster-hit-die"));
  _die->setOnChanged([setDice](const QVariant& sides) { setDice(std::nullopt, sides.toInt(), std::nullopt); });
  wrap->addWidget(new MonsterLabeled(QStringLiteral("Die"), _die, controls));
  _addConstitution = new BrindleToggleRow(BrindleToggleLook::switchTrack, QString(), false,
                                          [setDice](bool on) { setDice(std::nullopt, std::nullopt, on); }, controls);
  _addConstitution->setFixedWidth(220);
  _addConstitution->setObjectName(QStringLiteral("monster-add-constitution"));
  wrap->addWidget(_addConstitution);
  _hitPoints = new MonsterIntField({.label = QStringLiteral("Hit points"),
                                    .onChanged =
                                        [this](std::optional<int> points) {
                                          // Hit points below 1 stay in the field but never reach
                                          // the draft, and the next `refresh` shows the stored
                                          // number again.
                                          if (!points || *points < 1) return;
                                          draft().typeHitPoints(*points);
                                          changed();
                                        },
                                    .width = 72,
                                    .onDone = [this] { done(); }},
                                   controls);
  _hitPoints->setObjectName(QStringLiteral("monster-hitPoints"));
  wrap->addWidget(_hitPoints);
  column->addWidget(controls);
  _average = new MonsterHint(QString(), this);
  _average->setObjectName(QStringLiteral("monster-hit-points-hint"));
  column->addWidget(_average);
  refresh();
}

// Fills the dice controls from `baseHitDice`, but the average line from `hitDice`. The two are
// separate readings of the draft and should not be swapped.
void MonsterHitPointsPart::refresh() {
  const base::Json& data = draft().data();
  const std::optional<rules::HitDice>& base = draft().baseHitDice();
  const auto written = data.find("hitDice");
  const QString writtenText = written != data.end() && written->is_string()
                                  ? QString::fromStdString(written->get<std::string>())
                                  : QString();
  // True only when the draft has no base dice although "hitDice" holds text that is not blank. The
  // hint then shows that text, since the controls below show only the fallback values.
  const bool asWritten = !base && !writtenText.trimmed().isEmpty();
  _asWritten->setVisible(asWritten);
  if (asWritten) {
    _asWritten->setText(QStringLiteral("Hit dice as written: ") + writtenText +
                        QStringLiteral(". Set them below to work the hit points out."));
  }
  // These fallbacks must match those in `setDice`, or changing one control would store something
  // other than what the others show.
  _count->setValue(base ? base->count() : 1);
  _die->setValue(base ? base->sides() : 8);
  _addConstitution->setTitle(QStringLiteral("Add Constitution (") +
                             MonsterPartBody::withSign(draft().modifier(rules::Ability::constitution)) + QStringLiteral(")"));
  _addConstitution->setValue(draft().addConstitution());
  // Missing or unreadable hit points count as 1, both in the field and in the comparison with the
  // average below.
  const int points = MonsterPartBody::wholeNumber(data, "hitPoints").value_or(1);
  _hitPoints->setValue(points);
  const std::optional<rules::HitDice> dice = draft().hitDice();
  _average->setVisible(dice.has_value());
  if (dice) {
    const QString text = QString::fromStdString(dice->toString());
    const int average = dice->average();
    // With dice that average 18, a stored 18 gives the first sentence and a stored 25 the "Typed
    // over" one. Without dice there is nothing to compare and the line stays hidden.
    _average->setText(points == average
                          ? QStringLiteral("The average of ") + text + QStringLiteral(": what its tokens start with.")
                          : QStringLiteral("Typed over: the average of ") + text + QStringLiteral(" is ") +
                                QString::number(average) + QStringLiteral("."));
  }
}

MonsterInitiativePart::MonsterInitiativePart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  auto* column = MonsterPartBody::partColumn(this);
  auto* row = new QWidget(this);
  auto* wrap = new WrapLayout(6, 6, row);
  wrap->setRowsCentred(true);
  wrap->setContentsMargins(0, 0, 0, 0);
  const auto chip = [this, row, wrap](const QString& label, int times) {
    auto* made = MonsterPartBody::choiceChip(label, QStringLiteral("monster-initiative-%1").arg(times), row);
    made->setOnSelected([this, times](bool selected) {
      // Switching either chip off sets 0, which leaves Dexterity alone. The chips do not know of
      // each other: picking "Twice proficiency" stores 2, and the next `refresh` deselects
      // "Proficiency".
      draft().setInitiativeProficiency(selected ? times : 0);
      changed();
    });
    wrap->addWidget(made);
    return made;
  };
  _once = chip(QStringLiteral("Proficiency"), 1);
  _twice = chip(QStringLiteral("Twice proficiency"), 2);
  _initiative = new MonsterIntField({.label = QStringLiteral("Initiative"),
                                     .onChanged =
                                         [this](std::optional<int> number) {
                                           // Any whole number is taken, negative ones and 0
                                           // included, as an initiative can be below zero.
                                           if (!number) return;
                                           draft().typeInitiative(*number);
                                           changed();
                                         },
                                     .width = 72,
                                     .autofocus = true,
                                     .onDone = [this] { done(); }},
                                    row);
  _initiative->setObjectName(QStringLiteral("monster-initiative"));
  wrap->addWidget(_initiative);
  column->addWidget(row);
  _hint = new MonsterHint(QString(), this);
  _hint->setObjectName(QStringLiteral("monster-initiative-hint"));
  column->addWidget(_hint);
  refresh();
}

// The proficiency has a state more than the chips show: none means the number was typed over,
// while 0 means Dexterity alone. Both leave the two chips off, because an empty optional equals
// neither 1 nor 2, and only the hint tells them apart.
void MonsterInitiativePart::refresh() {
  const std::optional<int>& proficiency = draft().initiativeProficiency();
  _once->setSelected(proficiency == 1);
  _twice->setSelected(proficiency == 2);
  _initiative->setValue(MonsterPartBody::wholeNumber(draft().data(), "initiative").value_or(0));
  const QString dexterity = MonsterPartBody::withSign(draft().modifier(rules::Ability::dexterity));
  if (!proficiency) {
    _hint->setText(QStringLiteral("Typed over: Dexterity alone is ") + dexterity + QStringLiteral("."));
  } else {
    QString hint = QStringLiteral("Dexterity ") + dexterity;
    if (*proficiency != 0) {
      // The bonus is multiplied by the stored 1 or 2: a bonus of 3 taken twice adds 6 to the
      // Dexterity modifier. At 0 this half of the sentence is left out.
      hint += QStringLiteral(" and proficiency ") + MonsterPartBody::withSign(draft().proficiencyBonus() * *proficiency);
    }
    _hint->setText(hint + QStringLiteral("."));
  }
}

}  // namespace app::content_editors
