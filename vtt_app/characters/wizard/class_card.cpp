/*
 * Shows one class of the character as an editable card and turns each edit into a new `ClassLevel`
 * for the owner. An edit runs from a child widget to `onChanged`; the card changes its own copy
 * only when the owner calls `rebuild`. That call compares a text fingerprint of the options with
 * the one last built: if equal, `refresh` writes new values into the existing widgets, otherwise
 * `build` replaces them all. The helpers at the top keep the roll list and the subclass in step
 * with the level.
 */
#include "vtt_app/characters/wizard/class_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QStringList>
#include <algorithm>

#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/class_data.h"

namespace app::characters {

namespace {

// Shares the select's values with the subclass ids and with the empty string used for "None", so
// it must differ from both.
const QString createSubclassValue = QStringLiteral("+create-subclass");
constexpr int rollFieldWidth = 64;

QString classCardText(const std::string& value) { return QString::fromStdString(value); }

// The starting class doesn't roll for its first level: at level 5 it has 4 rolls, any other class
// 5. The floor of 0 matters because callers turn the result into a size.
int classRolledLevels(int level, bool startingClass) { return std::max(0, level - (startingClass ? 1 : 0)); }

BrindleIconButton* classRemoveButton(const QString& tooltip, std::function<void()> onRemove, QWidget* parent) {
  auto* button = new BrindleIconButton(icons::trash, parent);
  button->setObjectName(QStringLiteral("class-remove"));
  button->setTooltip(tooltip);
  button->setOnPressed([onRemove = std::move(onRemove)] {
    if (onRemove) onRemove();
  });
  return button;
}

}  // namespace

// Keeps the rolls free of gaps, so position i is the i-th rolled level. From 6, 4, 8: typing 0 at
// index 1 leaves 6; typing 7 there gives 6, 7, 8; typing 5 at index 3 appends it; at index 4
// nothing changes.
std::vector<int> rollsAfterEdit(const std::vector<int>& rolls, int index, int typed) {
  std::vector<int> result = rolls;
  // Must come before the cast, which would turn a negative index into a huge position.
  if (index < 0) return result;
  const auto at = static_cast<std::size_t>(index);
  if (typed <= 0) {
    if (at < result.size()) result.resize(at);
  } else if (at < result.size()) {
    result[at] = typed;
  } else if (at == result.size()) {
    result.push_back(typed);
  }
  return result;
}

rules::ClassLevel classAtLevel(const rules::ClassLevel& classLevel, int level, int subclassLevel, bool startingClass) {
  std::vector<int> rolls = classLevel.hitPointRolls();
  // The smaller of the two sizes means this only ever shortens the list. Going up a level adds no
  // made-up roll; a starting class going from 5 to 3 keeps its first two.
  rolls.resize(std::min(rolls.size(), static_cast<std::size_t>(classRolledLevels(level, startingClass))));
  rules::ClassLevel::Changes changes{.level = level, .hitPointRolls = std::move(rolls)};
  if (level < subclassLevel) changes.subclassId = std::nullopt;
  return classLevel.copyWith(std::move(changes));
}

ClassCard::ClassCard(ClassCardOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("class-card-") + classCardText(_options.classLevel.classId()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addStretch(1);  // the card is as tall as what it shows
  build();
}

// Joins the values that decide which widgets the card has and what they say. The rolls are left
// out on purpose: storing a typed roll gives the same text, so the field being typed in survives
// the owner's `rebuild`. The level is included, so a level change builds the card anew.
QString ClassCard::shape() const {
  const rules::ClassLevel& level = _options.classLevel;
  // The "\x01" stands for no subclass, so that it can't be confused with an empty id.
  QStringList parts{classCardText(level.classId()), QString::number(level.level()), QString::number(_options.maxLevel),
                    QString::number(_options.startingClass), QString::number(_options.rolledHitPoints),
                    level.subclassId() ? classCardText(*level.subclassId()) : QStringLiteral("\x01")};
  if (const rules::ContentEntry* entry = _options.library.ofKindById(rules::ContentKind::characterClass, level.classId())) {
    parts << classCardText(entry->id()) << classCardText(entry->name());
    if (const auto* data = entry->parsedAs<rules::ClassData>()) {
      parts << QString::number(data->subclassLevel()) << QString::number(data->hitDie());
    }
    for (const rules::ContentEntry* subclass : _options.library.subclassesOf(level.classId())) {
      parts << classCardText(subclass->id()) << classCardText(subclass->name());
    }
  }
  // The separator keeps neighbouring parts apart: "1" and "12" must not read the same as "11" and
  // "2".
  return parts.join(QChar(0x1f));
}

void ClassCard::rebuild(ClassCardOptions options) {
  // Stored first, because both `shape` and `refresh` read the member. Widgets that stay in place
  // look up their callbacks there when they fire, so they use the new ones without being connected
  // again.
  _options = std::move(options);
  if (shape() == _shape) {
    refresh();
    return;
  }
  build();
}

void ClassCard::build() {
  // Recorded before the early returns below, so the next `rebuild` compares correctly whichever
  // way this one ends.
  _shape = shape();
  if (_content) {
    _content->hide();
    // Not deleted at once: a press or edit in the old content can lead through the owner's
    // `rebuild` to here, while that widget's handler is still running. Hiding it takes it off the
    // card in the meantime.
    _content->deleteLater();
  }
  // These point into the old content. The returns below can leave them empty, which `refresh`
  // allows for.
  _stepper = nullptr;
  _rolls.clear();
  _content = new QWidget(this);
  // Index 0 puts the content above the stretch that the constructor added.
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, _content);
  auto* column = new QVBoxLayout(_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  const TextTheme& text = appTheme().text;
  const rules::ClassLevel& level = _options.classLevel;
  const rules::ContentEntry* entry = _options.library.ofKindById(rules::ContentKind::characterClass, level.classId());
  // Null both when the library has no such class and when its entry doesn't parse as class data;
  // either way the card shows just the note and the remove button.
  const auto* data = entry ? entry->parsedAs<rules::ClassData>() : nullptr;
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  column->addLayout(top);
  if (!data) {
    QLabel* missing = styledLabel(QStringLiteral("A class this campaign no longer has"), text.bodyMedium, _content);
    missing->setObjectName(QStringLiteral("class-missing"));
    top->addWidget(missing, 1);
    top->addWidget(classRemoveButton(QStringLiteral("Remove"), [this] {
      // Called through a copy, since the owner may answer with `rebuild`, which overwrites
      // `_options` and with it the function being run. The other handlers here copy theirs for the
      // same reason.
      const auto onRemove = _options.onRemove;
      if (onRemove) onRemove();
    }, _content));
    return;
  }
  const QString name = classCardText(entry->name());
  QString title = name;
  if (_options.startingClass) title += QStringLiteral(" (starting class)");
  title += QStringLiteral(" · d") + QString::number(data->hitDie());
  QLabel* heading = styledLabel(title, text.titleSmall, _content);
  heading->setObjectName(QStringLiteral("class-title"));
  top->addWidget(heading, 1);
  top->addWidget(styledLabel(QStringLiteral("Level"), text.bodyMedium, _content));
  // The subclass level is captured by value because `data` comes from the library in `_options`,
  // which a later `rebuild` replaces. The maximum is held to at least 1 so that it never falls
  // below the minimum.
  _stepper = new NumberStepper({.value = level.level(),
                                .min = 1,
                                .max = std::max(1, _options.maxLevel),
                                .label = name + QStringLiteral(" level"),
                                .onChanged = [this, subclassLevel = data->subclassLevel()](int n) {
                                  const auto onChanged = _options.onChanged;
                                  if (onChanged) {
                                    onChanged(classAtLevel(_options.classLevel, n, subclassLevel, _options.startingClass));
                                  }
                                }},
                               _content);
  _stepper->setObjectName(QStringLiteral("class-level"));
  top->addWidget(_stepper);
  top->addWidget(classRemoveButton(QStringLiteral("Remove ") + name, [this] {
    const auto onRemove = _options.onRemove;
    if (onRemove) onRemove();
  }, _content));

  const bool allowed = level.level() >= data->subclassLevel();
  std::vector<BrindleMenuItem> items{{.value = QString(), .label = QStringLiteral("None")}};
  for (const rules::ContentEntry* subclass : _options.library.subclassesOf(level.classId())) {
    QString label = classCardText(subclass->name());
    if (subclass->source() == rules::ContentSource::custom) label += QStringLiteral(" (custom)");
    items.push_back({.value = classCardText(subclass->id()), .label = label});
  }
  // Offered only where the builder can open the subclass editor.
  if (_options.onCreateSubclass) items.push_back({.value = createSubclassValue, .label = QStringLiteral("Create a custom subclass…")});
  auto* select = new BrindleSelect(std::move(items), _content);
  select->setLook(BrindleSelectLook::filled);
  select->setDecoration(BrindleFieldDecoration{
      allowed ? QStringLiteral("Subclass")
              : QStringLiteral("Subclass (from level %1)").arg(data->subclassLevel())});
  // The name carries the stored subclass and whether choosing is allowed, for example
  // "subclass-null-false" for a class below its subclass level with none set.
  select->setObjectName(QStringLiteral("subclass-%1-%2")
                            .arg(level.subclassId() ? classCardText(*level.subclassId()) : QStringLiteral("null"),
                                 allowed ? QStringLiteral("true") : QStringLiteral("false")));
  // Below the subclass level this shows "None" even if a subclass is stored. The handler is
  // attached only afterwards, so setting the first value can't be reported as an edit.
  select->setValue(allowed && level.subclassId() ? QVariant(classCardText(*level.subclassId())) : QVariant(QString()));
  if (allowed) {
    select->setOnChanged([this](const QVariant& value) {
      const QString picked = value.toString();
      // Creating is an action and not a choice, so it returns before any `ClassLevel` is sent.
      if (picked == createSubclassValue) {
        const auto onCreate = _options.onCreateSubclass;
        if (onCreate) onCreate();
        return;
      }
      const auto onChanged = _options.onChanged;
      if (!onChanged) return;
      // "None" has to be passed as a change to no value, which differs from leaving the field out
      // of the copy and so keeping the old subclass.
      base::NullableChange<std::string> subclass =
          picked.isEmpty() ? base::NullableChange<std::string>(std::nullopt)
                           : base::NullableChange<std::string>(picked.toStdString());
      onChanged(_options.classLevel.copyWith({.subclassId = std::move(subclass)}));
    });
  }
  column->addWidget(select);

  const int count = classRolledLevels(level.level(), _options.startingClass);
  // A starting class at level 1 has nothing rolled and ends here. The stepper already got its
  // value when it was made, so `refresh` isn't needed.
  if (!_options.rolledHitPoints || count <= 0) return;
  column->addWidget(styledLabel(QStringLiteral("Hit point rolls (d%1)").arg(data->hitDie()), text.bodySmall, _content));
  auto* fields = new QWidget(_content);
  auto* wrap = new WrapLayout(8, 8, fields);
  wrap->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < count; ++i) {
    // For the starting class the first field is level 2, since level 1 isn't rolled; for any other
    // class it is level 1.
    const int forLevel = i + (_options.startingClass ? 2 : 1);
    auto* field = new NumberField({.max = data->hitDie(),
                                   .onChanged = [this, i](std::optional<int> typed) { rollEdited(i, typed); },
                                   .decoration = {.label = QStringLiteral("Lv ") + QString::number(forLevel)}},
                                  fields);
    field->setObjectName(classCardText(level.classId()) + QStringLiteral("-roll-") + QString::number(i));
    field->setFixedWidth(rollFieldWidth);
    wrap->addWidget(field);
    _rolls.push_back(field);
  }
  column->addWidget(fields);
  // The fields were made without values; this fills in the stored rolls.
  refresh();
}

// Writes the current options into the widgets `build` made, without replacing any. It works from
// whatever exists, so a card with no stepper or no roll fields is left as it is.
void ClassCard::refresh() {
  if (_stepper) {
    NumberStepperOptions stepper = _stepper->options();
    stepper.value = _options.classLevel.level();
    stepper.max = std::max(1, _options.maxLevel);
    _stepper->setOptions(std::move(stepper));
  }
  const std::vector<int>& rolls = _options.classLevel.hitPointRolls();
  for (std::size_t i = 0; i < _rolls.size(); ++i) {
    // There can be more fields than stored rolls, as after a level is added; those past the end
    // are shown empty rather than as 0.
    _rolls[i]->setValue(i < rolls.size() ? std::optional<int>(rolls[i]) : std::nullopt);
  }
}

void ClassCard::rollEdited(int index, std::optional<int> typed) {
  // An empty field is a number being retyped: the stored rolls stay as they are until a digit comes.
  if (!typed) return;
  const auto onChanged = _options.onChanged;
  if (!onChanged) return;
  // Starts from the stored rolls, not from the text of the other fields, and sends the whole new
  // list. The card's own copy changes once the owner passes it back.
  onChanged(_options.classLevel.copyWith({.hitPointRolls = rollsAfterEdit(_options.classLevel.hitPointRolls(), index, *typed)}));
}

}  // namespace app::characters
