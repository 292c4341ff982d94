/*
 * Builds the inspector's editors for a monster's name, kind and armor class, and chooses which
 * editor a picked part or list entry gets. Kind and armor class edits go straight into the shared
 * draft's data and then run `changed`; a name edit goes out through `rename` instead. The owner
 * answers a change with `refresh`, which feeds the stored values back into widgets that already
 * exist. The select with its write-in field knows nothing of the draft: it reports through
 * callbacks and is told its value through `setValue`. Bodies reach the draft through the pointer
 * in their context, so it has to outlive them.
 */
#include "vtt_app/content_editors/monster_editor/monster_part_editors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string>

#include "vtt_app/content_editors/monster_editor/monster_entry_editor.h"
#include "vtt_app/content_editors/monster_editor/monster_fields.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_entry.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/monster_draft.h"
#include "vtt_rules/creature_size.h"
#include "vtt_rules/enum_label.h"

namespace app::content_editors {

namespace {

// Passes the length along because a string_view need not end in a NUL.
QString partEditorWord(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text under `key`, empty for anything else.
QString partEditorText(const base::Json& data, const char* key) {
  const auto it = data.find(key);
  return it != data.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Menu order is list order. Stored text is compared with these exactly, so "dragon" in lower case
// counts as none of them and opens in the write-in field.
const std::vector<QString>& monsterCreatureTypes() {
  static const std::vector<QString> types{"Aberration", "Beast",     "Celestial",   "Construct", "Dragon",
                                          "Elemental",  "Fey",       "Fiend",       "Giant",     "Humanoid",
                                          "Monstrosity", "Ooze",     "Plant",       "Undead"};
  return types;
}

// Matched whole, like the creature types: "Neutral" is an option, while "Any alignment" is not and
// shows as written in.
const std::vector<QString>& monsterAlignments() {
  static const std::vector<QString> values{"Lawful Good",     "Neutral Good", "Chaotic Good", "Lawful Neutral",
                                           "Neutral",         "Chaotic Neutral", "Lawful Evil", "Neutral Evil",
                                           "Chaotic Evil",    "Unaligned"};
  return values;
}

}  // namespace

// `_options` must stay declared before `_isOther` in the class, since members initialize in
// declaration order and the search reads `_options` after the move. An empty value matches no
// option, so a monster without a type starts on "Other" with an empty field.
MonsterSelectOrOther::MonsterSelectOrOther(Options options, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _isOther(std::find(_options.options.begin(), _options.options.end(), _options.value) == _options.options.end()) {
  auto* column = MonsterPartBody::partColumn(this);
  std::vector<BrindleMenuItem> items;
  for (const QString& option : _options.options) items.push_back({.value = option, .label = option});
  items.push_back({.value = otherValue(), .label = QStringLiteral("Other")});
  _select = new BrindleSelect(std::move(items));
  _select->setLook(BrindleSelectLook::filled);
  _select->setExpand(true);
  _select->setObjectName(_options.selectKey);
  _select->setOnChanged([this](const QVariant& value) { picked(value); });
  column->addWidget(new MonsterLabeled(_options.label, _select, this));
  _writeIn = new QWidget(this);
  auto* writeIn = MonsterPartBody::partColumn(_writeIn);
  // The gap lies inside the write-in widget, so hiding that widget removes the gap as well.
  writeIn->addSpacing(8);
  _asWritten = new MonsterTextField({.text = _options.value,
                                     .onChanged =
                                         [this](const QString& text) {
                                           // The local copy is updated before the report, because
                                           // a refresh during the callback can run `show`, which
                                           // puts `_options.value` into this very field.
                                           _options.value = text;
                                           // The callbacks are optional, and calling an empty
                                           // std::function throws, hence the test before each
                                           // call.
                                           if (_options.onChanged) _options.onChanged(text);
                                         },
                                     .label = QStringLiteral("As written"),
                                     .autofocus = _options.value.isEmpty(),
                                     .onDone =
                                         [this] {
                                           if (_options.onDone) _options.onDone();
                                         }},
                                    _writeIn);
  // With the key "monster-type-select" the field is named "monster-type-select-as-written", which
  // keeps the two write-ins of the kind part apart.
  _asWritten->setObjectName(_options.selectKey + QStringLiteral("-as-written"));
  writeIn->addWidget(_asWritten);
  column->addWidget(_writeIn);
  show(false);
}

// QString carries its own length, so the leading NUL counts as a character: the value is six
// characters long and differs from a typed "other".
QString MonsterSelectOrOther::otherValue() { return QString(QChar(u'\0')) + QStringLiteral("other"); }

// Leaves `_isOther` alone on purpose of typing: someone writing "Plant creature" passes through
// "Plant", and working the mode out again there would hide the field under the caret.
void MonsterSelectOrOther::setValue(const QString& value) {
  _options.value = value;
  show(false);
}

// Picking "Other" reports nothing and keeps the current value, so coming from "Dragon" the
// write-in starts with "Dragon". Picking an option only reports it; `_options.value` changes when
// the owner hands the value back through `setValue`, and until then `show` displays the earlier
// one.
void MonsterSelectOrOther::picked(const QVariant& value) {
  const QString text = value.toString();
  const bool other = text == otherValue();
  const bool opened = other && !_isOther;
  // Set before `onChanged`, since a refresh inside that call comes back through `setValue` to
  // `show`, which reads the mode.
  _isOther = other;
  if (!other && _options.onChanged) _options.onChanged(text);
  show(opened);
}

// Brings the select, the write-in's visibility and its text in line with the mode and value. This
// overload hides QWidget::show() for this class, so use setVisible(true) to show the widget
// itself.
void MonsterSelectOrOther::show(bool focus) {
  _select->setValue(_isOther ? otherValue() : _options.value);
  _writeIn->setVisible(_isOther);
  if (_isOther) _asWritten->setText(_options.value);
  // Focus moves only when "Other" was just picked and there is no text yet; a plain refresh passes
  // false and so never takes the focus from another field.
  if (focus && _isOther && _options.value.isEmpty()) _asWritten->lineEdit()->setFocus(Qt::OtherFocusReason);
}

MonsterNamePart::MonsterNamePart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  auto* column = partColumn(this);
  // `this->context()` is needed: the bare name is the constructor's parameter, which has already
  // been moved from.
  _name = new MonsterTextField({.text = this->context().name,
                                .onChanged =
                                    [this](const QString& text) {
                                      if (this->context().rename) this->context().rename(text);
                                    },
                                .label = QStringLiteral("Name"),
                                .autofocus = true,
                                .onDone = [this] { done(); }},
                               this);
  _name->setObjectName(QStringLiteral("monster-name"));
  column->addWidget(_name);
}

// Nothing to read back, as this part shows no draft data; a name changed elsewhere arrives through
// `setName`.
void MonsterNamePart::refresh() {}

void MonsterNamePart::setName(const QString& name) { _name->setText(name); }

MonsterKindPart::MonsterKindPart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  base::Json& data = draft().data();
  // A missing key becomes an empty array as soon as the part is built, without running `changed`.
  // A key of another type is left as it is until the first chip toggle replaces it.
  if (const auto it = data.find("sizes"); it == data.end()) data["sizes"] = base::Json::array();
  auto* column = partColumn(this);
  column->addWidget(new MonsterFieldLabel(QStringLiteral("Size"), this));
  auto* chips = new QWidget(this);
  auto* wrap = new WrapLayout(6, 6, chips);
  wrap->setContentsMargins(0, 0, 0, 0);
  // Chips are added in the order of `kSizeWords`, and `refresh` pairs them with that table by
  // index, so both loops must keep the same order.
  for (const auto& word : rules::kSizeWords) {
    const QString stored = partEditorWord(word.json);
    auto* chip = choiceChip(QString::fromStdString(rules::enumLabel(word.json)), QStringLiteral("monster-size-") + stored,
                            chips);
    // Captures the JSON word rather than the label, because the word is what the draft stores and
    // what `sizes` returns.
    chip->setOnSelected([this, stored](bool selected) { toggleSize(stored, selected); });
    wrap->addWidget(chip);
    _chips.push_back(chip);
  }
  column->addWidget(chips);
  _usual = new MonsterHint(QString(), this);
  _usual->setObjectName(QStringLiteral("monster-size-hint"));
  column->addWidget(_usual);
  column->addSpacing(12);
  // Makes the setter for one text key. The returned function keeps the bare `key` pointer, so pass
  // only string literals or other text that outlives the widgets.
  const auto store = [this](const char* key) {
    return [this, key](const QString& text) {
      draft().data()[key] = text.toStdString();
      changed();
    };
  };
  _type = new MonsterSelectOrOther({.selectKey = QStringLiteral("monster-type-select"),
                                    .label = QStringLiteral("Creature type"),
                                    .options = monsterCreatureTypes(),
                                    .value = partEditorText(data, "type"),
                                    .onChanged = store("type"),
                                    .onDone = [this] { done(); }},
                                   this);
  _type->setObjectName(QStringLiteral("monster-type"));
  column->addWidget(_type);
  column->addSpacing(12);
  _alignment = new MonsterSelectOrOther({.selectKey = QStringLiteral("monster-alignment-select"),
                                         .label = QStringLiteral("Alignment"),
                                         .options = monsterAlignments(),
                                         .value = partEditorText(data, "alignment"),
                                         .onChanged = store("alignment"),
                                         .onDone = [this] { done(); }},
                                        this);
  _alignment->setObjectName(QStringLiteral("monster-alignment"));
  column->addWidget(_alignment);
  // Runs last because it uses the chips, the hint and both selects, which must all exist by now.
  refresh();
}

// Keeps the stored order, which decides the usual size. Entries that are not strings are skipped,
// and so they drop out of the data at the next toggle, which writes this list back.
std::vector<QString> MonsterKindPart::sizes() const {
  std::vector<QString> list;
  const base::Json& data = draft().data();
  const auto it = data.find("sizes");
  if (it == data.end() || !it->is_array()) return list;
  for (const base::Json& size : *it) {
    if (size.is_string()) list.push_back(QString::fromStdString(size.get<std::string>()));
  }
  return list;
}

// A new size goes to the end, so the first one picked stays the usual size. A lone size cannot be
// switched off: from [A, B], dropping A leaves [B], and dropping B then still leaves [B].
void MonsterKindPart::toggleSize(const QString& size, bool selected) {
  std::vector<QString> list = sizes();
  if (selected) {
    if (std::find(list.begin(), list.end(), size) == list.end()) list.push_back(size);
  } else if (list.size() > 1) {
    std::erase(list, size);
  }
  // Starts as an explicit array so that an empty list is stored as [] and not as null.
  base::Json stored = base::Json::array();
  for (const QString& each : list) stored.push_back(each.toStdString());
  draft().data()["sizes"] = std::move(stored);
  // Runs even when the list came out the same, so that the following refresh can select the chip
  // of a kept last size again.
  changed();
}

void MonsterKindPart::refresh() {
  const std::vector<QString> list = sizes();
  for (std::size_t i = 0; i < _chips.size(); ++i) {
    const QString stored = partEditorWord(rules::kSizeWords[i].json);
    _chips[i]->setSelected(std::find(list.begin(), list.end(), stored) != list.end());
  }
  QString usual;
  // A first size that is none of the six still reads as its label ("COLOSSAL" as Colossal).
  if (list.size() > 1) usual = QString::fromStdString(rules::enumLabel(list.front().toStdString()));
  _usual->setVisible(!usual.isEmpty());
  _usual->setText(QStringLiteral("Usually ") + usual + QStringLiteral(": its tokens are the first picked."));
  const base::Json& data = draft().data();
  _type->setValue(partEditorText(data, "type"));
  _alignment->setValue(partEditorText(data, "alignment"));
}

MonsterArmorClassPart::MonsterArmorClassPart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  auto* column = partColumn(this);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  _armorClass = new MonsterIntField({.label = QStringLiteral("AC"),
                                     .onChanged =
                                         [this](std::optional<int> number) {
                                           // When the field reports no number, the last stored
                                           // armor class stays in the draft.
                                           if (!number) return;
                                           draft().data()["armorClass"] = *number;
                                           changed();
                                         },
                                     .width = 72,
                                     .autofocus = true,
                                     .onDone = [this] { done(); }},
                                    this);
  _armorClass->setObjectName(QStringLiteral("monster-armorClass"));
  row->addWidget(_armorClass);
  row->addStretch(1);
  column->addLayout(row);
  refresh();
}

void MonsterArmorClassPart::refresh() {
  // The 10 is only displayed: opening the part on a monster without an armor class stores nothing
  // until a number is entered.
  _armorClass->setValue(wholeNumber(draft().data(), "armorClass").value_or(10));
}

// Entries are handled first, then the fixed parts. The entry branch dereferences `context.draft`
// at once, so callers must make sure it is not null, as the constructor below does. The returned
// widget belongs to `parent`.
MonsterPartBody* MonsterPartEditor::makeBody(const MonsterPick& part, const MonsterPartContext& context,
                                             QWidget* parent) {
  if (const auto* entry = std::get_if<MonsterEntryRef>(&part)) {
    base::Json& data = context.draft->data();
    const auto list = data.find(rules::sectionWords(entry->section).key);
    // The order matters: the element is looked at only once the list is known to be an array and
    // the index to lie inside it. In a list of three, index 2 passes and index 3 gives null, as
    // does an element that is not an object.
    if (list == data.end() || !list->is_array() || entry->index < 0 ||
        static_cast<std::size_t>(entry->index) >= list->size() || !(*list)[entry->index].is_object()) {
      return nullptr;
    }
    const QString id = partEditorWord(rules::sectionWords(entry->section).key) + QStringLiteral("-") +
                       QString::number(entry->index);
    return new MonsterEntryEditor(*context.draft, *entry, id, context.changed, context.done, parent);
  }
  // Without a default label, compilers can warn when a new part has no case here; a value outside
  // the enumerators falls through to the null below.
  switch (std::get<MonsterPart>(part)) {
    case MonsterPart::name: return new MonsterNamePart(context, parent);
    case MonsterPart::kind: return new MonsterKindPart(context, parent);
    case MonsterPart::armorClass: return new MonsterArmorClassPart(context, parent);
    case MonsterPart::hitPoints: return new MonsterHitPointsPart(context, parent);
    case MonsterPart::initiative: return new MonsterInitiativePart(context, parent);
    case MonsterPart::speed: return new MonsterSpeedPart(context, parent);
    case MonsterPart::abilities: return new MonsterAbilitiesPart(context, parent);
    case MonsterPart::savingThrows: return new MonsterSavesPart(context, parent);
    case MonsterPart::skills: return new MonsterSkillsPart(context, parent);
    case MonsterPart::defences: return new MonsterDefencesPart(context, parent);
    case MonsterPart::senses: return new MonsterSensesPart(context, parent);
    case MonsterPart::languages: return new MonsterLanguagesPart(context, parent);
    case MonsterPart::challenge: return new MonsterChallengePart(context, parent);
  }
  return nullptr;
}

// Without a draft, or for an entry that is no longer there, `_body` stays null and the widget is
// an empty column.
MonsterPartEditor::MonsterPartEditor(MonsterPick part, MonsterPartContext context, QWidget* parent)
    : QWidget(parent), _part(part) {
  auto* column = MonsterPartBody::partColumn(this);
  if (context.draft) _body = makeBody(_part, context, this);
  if (_body) column->addWidget(_body);
}

void MonsterPartEditor::refresh() {
  if (_body) _body->refresh();
}

void MonsterPartEditor::setName(const QString& name) {
  // qobject_cast gives null both for a missing body and for one of another part, so the call then
  // does nothing.
  if (auto* namePart = qobject_cast<MonsterNamePart*>(_body)) namePart->setName(name);
}

}  // namespace app::content_editors
