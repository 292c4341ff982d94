/*
 * Builds nested form widgets that edit one entry of a monster draft, from its name, uses and
 * description down to an attack, its damage groups and their parts. The draft's JSON is the shared
 * state: a handler looks up its object again, writes to it and reports the change through a
 * callback. Values travel the other way in `refresh`, which the entry editor passes on to the
 * attack editor and that one to its damage editors. Groups and parts are tracked by the marks the
 * draft gives them, so their widgets survive moves in the lists. A newly made attack or damage
 * editor shows no stored values until its `refresh` has run.
 */
#include "vtt_app/content_editors/monster_editor/monster_entry_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string>

#include "vtt_app/content_editors/monster_editor/monster_fields.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_entry.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/entry_uses.h"
#include "vtt_rules/monster_draft.h"
#include "vtt_rules/monster_numbers.h"

namespace app::content_editors {

namespace {

// Upper limits for what the add buttons will append, tested both when a button is pressed and when
// `refresh` decides whether to show it. A stored list that is already longer is still shown in
// full.
constexpr int kMonsterDamageGroupsAtMost = 4;
constexpr int kMonsterDamagePartsAtMost = 4;

// The size is passed along because a string_view need not end in a zero byte.
QString entryEditorWord(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The member under `key` when it is an object or a list (`array`); null otherwise.
base::Json* entryEditorMember(base::Json* object, const char* key, bool array) {
  // A null `object` is accepted so that lookups can be chained, as from an attack to its "damage"
  // to the "parts" of a group, with one null test at the end.
  if (!object || !object->is_object()) return nullptr;
  const auto it = object->find(key);
  if (it == object->end()) return nullptr;
  // The pointer leads into the parent's own storage, so it is meant for use at once; callers look
  // it up again instead of keeping it across edits.
  return (array ? it->is_array() : it->is_object()) ? &*it : nullptr;
}

// A missing member and one that is not a string both read as an empty text, so wrongly typed data
// shows as a blank field.
QString entryEditorText(const base::Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Out of its layout at once, deleted once the press that removed it has returned.
void entryEditorDrop(QWidget* widget) {
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

// Puts `widget` at `index` of `column` when it stands elsewhere.
void entryEditorPlace(QVBoxLayout& column, QWidget* widget, int index) {
  // The refresh loops place widgets from index 0 upwards, so the ones before `index` already stand
  // right. With A and C in the column and the order A, B, C, the new B goes in at 1, which pushes
  // C to 2, and C then needs no move. Widgets already in place are not taken out of the layout.
  if (column.indexOf(widget) == index) return;
  column.removeWidget(widget);
  column.insertWidget(index, widget);
}

QLabel* entryEditorLabel(const QString& text, QWidget* parent) {
  auto* label = styledLabel(text, appTheme().text.bodyMedium, parent);
  // By default a QLabel guesses the format and may read text that looks like markup as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// One row of the uses menu. `label` is what the menu shows, while `note` is the exact text stored
// with the entry's name; the two differ for the rest row.
struct MonsterUsesChoice {
  MonsterEntryUses value;
  const char* label;
  const char* note;  // none for perDay and none
};
// The menu lists the rows in this order. The value behind a menu item is the enum's number, not
// its position, so rows can be reordered freely.
constexpr std::array<MonsterUsesChoice, 5> kMonsterUsesChoices{{
    {MonsterEntryUses::none, "None", nullptr},
    {MonsterEntryUses::perDay, "X/Day", nullptr},
    {MonsterEntryUses::recharge56, "Recharge 5–6", "Recharge 5–6"},
    {MonsterEntryUses::recharge6, "Recharge 6", "Recharge 6"},
    {MonsterEntryUses::rest, "Recharge after a rest", "Recharge after a Short or Long Rest"},
}};

// A count of 3 gives "3/Day", a note that is not in the table above because it depends on the
// count.
QString monsterPerDayNote(int count) { return QString::number(count) + QStringLiteral("/Day"); }

// Empty when there is no note or when the note states no daily count; callers then fall back to 1.
std::optional<int> monsterPerDayOf(const std::optional<QString>& note) {
  if (!note) return std::nullopt;
  return rules::EntryUses({}, note->toStdString()).perDay();
}

// The stored name for a name and its note, as the stat block prints it.
QString monsterFullEntryName(const QString& name, const std::optional<QString>& note) {
  const std::optional<std::string> uses = note ? std::optional<std::string>(note->toStdString()) : std::nullopt;
  return QString::fromStdString(rules::EntryUses(name.toStdString(), uses).full());
}

// Built on the first call and shared by the type menus of all part rows. The first item carries an
// empty value, which the row's handler takes as the order to remove "damageType".
const std::vector<BrindleMenuItem>& monsterDamageTypeItems() {
  static const std::vector<BrindleMenuItem> items = [] {
    std::vector<BrindleMenuItem> made{{.value = QString(), .label = QStringLiteral("No type")}};
    for (const auto& word : rules::kDamageTypeWords) {
      made.push_back({.value = entryEditorWord(word.json), .label = entryEditorWord(word.label)});
    }
    return made;
  }();
  return items;
}

QString monsterAbilityName(rules::Ability ability) { return entryEditorWord(rules::label(ability)); }

// The text beside a checkbox: a click on it toggles the box, as on the box itself.
class MonsterCheckboxText : public QLabel {
 public:
  MonsterCheckboxText(BrindleToggle* box, QWidget* parent) : QLabel(parent), _box(box) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    // The release must still be inside the text, so a press that is dragged off before letting go
    // changes nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) _box->press();
  }

 private:
  // Held but not owned: the toggle and this text are children of the same parent widget.
  BrindleToggle* _box;
};

}  // namespace

// Fixed notes must match to the character, including the dash in "Recharge 5–6". A note that
// matches none of them counts as X/Day: "3/Day" has no row of its own and falls through to the
// last return.
MonsterEntryUses monsterEntryUsesOf(const std::optional<QString>& note) {
  if (!note) return MonsterEntryUses::none;
  for (const MonsterUsesChoice& choice : kMonsterUsesChoices) {
    if (choice.note && *note == QString::fromUtf8(choice.note)) return choice.value;
  }
  return MonsterEntryUses::perDay;
}

// Creates the widgets once and leaves their stored values to the closing `refresh`, except for the
// name, which is needed here to decide on the focus. The draft is held by address, so it has to
// outlive this editor.
MonsterEntryEditor::MonsterEntryEditor(rules::MonsterDraft& draft, MonsterEntryRef entry, QString id,
                                       std::function<void()> onChanged, std::function<void()> onDone, QWidget* parent)
    : MonsterPartBody({.draft = &draft, .changed = std::move(onChanged), .done = std::move(onDone)}, parent),
      _ref(entry),
      _id(std::move(id)),
      _column(partColumn(this)) {
  // The parameter `id` has been moved from by now, so the key is made from the member. Object
  // names below this widget share the "monster-" prefix.
  const QString key = QStringLiteral("monster-") + _id;
  const auto [name, note] = uses();
  // The handler joins the typed name with the note read from the stored name at that moment, so
  // renaming an entry keeps its uses. An entry without a name, such as a new one, takes the focus.
  _name = new MonsterTextField({.text = name,
                                .onChanged = [this](const QString& text) { setUses(text, uses().second); },
                                .label = QStringLiteral("Name"),
                                .autofocus = name.isEmpty(),
                                .onDone = [this] { done(); }},
                               this);
  _name->setObjectName(key + QStringLiteral("-name"));
  _column->addWidget(_name);
  _column->addSpacing(12);

  auto* usesRow = new QWidget(this);
  auto* usesLine = new QHBoxLayout(usesRow);
  usesLine->setContentsMargins(0, 0, 0, 0);
  usesLine->setSpacing(0);
  std::vector<BrindleMenuItem> choices;
  for (const MonsterUsesChoice& choice : kMonsterUsesChoices) {
    choices.push_back({.value = static_cast<int>(choice.value), .label = QString::fromUtf8(choice.label)});
  }
  _uses = new BrindleSelect(std::move(choices));
  _uses->setLook(BrindleSelectLook::filled);
  _uses->setExpand(true);
  _uses->setObjectName(key + QStringLiteral("-uses"));
  // The inverse of the cast above that put the enum's number into the menu item.
  _uses->setOnChanged([this](const QVariant& value) { pickUses(static_cast<MonsterEntryUses>(value.toInt())); });
  usesLine->addWidget(new MonsterLabeled(QStringLiteral("Uses"), _uses, usesRow), 1, Qt::AlignBottom);
  _perDayBox = new QWidget(usesRow);
  auto* perDayLine = new QHBoxLayout(_perDayBox);
  perDayLine->setContentsMargins(8, 0, 0, 0);
  // An emptied field, a zero or a negative count is not stored, so the last valid count stays in
  // the draft while a new one is being typed.
  _perDay = new MonsterIntField({.label = QStringLiteral("A day"),
                                 .onChanged =
                                     [this](std::optional<int> count) {
                                       if (count && *count > 0) setUses(uses().first, monsterPerDayNote(*count));
                                     },
                                 .width = 64,
                                 .onDone = [this] { done(); }},
                                _perDayBox);
  _perDay->setObjectName(key + QStringLiteral("-per-day"));
  perDayLine->addWidget(_perDay);
  usesLine->addWidget(_perDayBox, 0, Qt::AlignBottom);
  _column->addWidget(usesRow);
  _column->addSpacing(12);

  _description = new MonsterTextField({.onChanged =
                                           [this](const QString& text) {
                                             // Inside the constructor plain `entry` is the
                                             // parameter, so the method of the same name needs
                                             // `this->`.
                                             base::Json* map = this->entry();
                                             if (!map) return;
                                             (*map)["description"] = text.toStdString();
                                             MonsterPartBody::changed();
                                           },
                                       .label = QStringLiteral("Description"),
                                       .multiline = true},
                                      this);
  _description->setObjectName(key + QStringLiteral("-description"));
  _column->addWidget(_description);
  _column->addSpacing(12);

  _isAttack = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("It's an attack"), false,
                                   [this](bool on) { setAttack(on); }, this);
  _isAttack->setSubtitle(QStringLiteral("Its first line is written from the attack; it rolls from the stat block."));
  _isAttack->setPadding(QMargins(0, 0, 0, 0));
  // A fixed height would be the row's one-line height; its subtitle wraps in the panel and needs more.
  QSizePolicy attackPolicy = _isAttack->sizePolicy();
  attackPolicy.setVerticalPolicy(QSizePolicy::Minimum);
  _isAttack->setSizePolicy(attackPolicy);
  _isAttack->setObjectName(key + QStringLiteral("-attack"));
  _column->addWidget(_isAttack);
  // A widget and not layout spacing, because `refresh` has to hide the gap when no attack editor
  // stands below it.
  _attackGap = new QWidget(this);
  _attackGap->setFixedHeight(12);
  _column->addWidget(_attackGap);
  // Comes last because it touches the fields created above, and it also adds the attack editor
  // when the entry already has an attack.
  refresh();
}

// Finds the entry by section and position on each call, so no pointer is kept that a change to the
// list could leave dangling. A missing section, a section that is not a list, an index out of
// range and an item that is not an object all give null, which callers take as nothing to edit.
// Since the position identifies the entry, this editor follows the slot and not the object if the
// list is reordered.
base::Json* MonsterEntryEditor::entry() const {
  base::Json& data = draft().data();
  const auto list = data.find(rules::sectionWords(_ref.section).key);
  if (list == data.end() || !list->is_array() || _ref.index < 0 ||
      static_cast<std::size_t>(_ref.index) >= list->size()) {
    return nullptr;
  }
  base::Json& map = (*list)[static_cast<std::size_t>(_ref.index)];
  return map.is_object() ? &map : nullptr;
}

// The draft keeps name and uses in one string, "name"; this splits it and `setUses` joins it
// again. With no entry the empty string is parsed.
std::pair<QString, std::optional<QString>> MonsterEntryEditor::uses() const {
  const base::Json* map = entry();
  const rules::EntryUses parsed = rules::EntryUses::parse(map ? entryEditorText(*map, "name").toStdString() : "");
  return {QString::fromStdString(parsed.name()),
          parsed.uses() ? std::optional<QString>(QString::fromStdString(*parsed.uses())) : std::nullopt};
}

// The name field, the daily count and the uses menu all write through here, each passing the half
// it leaves alone as `uses` has just read it. Writing "name" elsewhere without its note would lose
// the uses.
void MonsterEntryEditor::setUses(const QString& name, const std::optional<QString>& note) {
  base::Json* map = entry();
  if (!map) return;
  (*map)["name"] = monsterFullEntryName(name, note).toStdString();
  MonsterPartBody::changed();
}

// Turns a menu choice into a note and keeps the name. Picking X/Day again on an entry with "3/Day"
// keeps the 3, while a note without a daily count becomes "1/Day".
void MonsterEntryEditor::pickUses(MonsterEntryUses choice) {
  const auto [name, note] = uses();
  std::optional<QString> next;
  if (choice == MonsterEntryUses::perDay) {
    next = monsterPerDayNote(monsterPerDayOf(note).value_or(1));
  } else {
    for (const MonsterUsesChoice& each : kMonsterUsesChoices) {
      // The row for no uses has no note, so `next` stays empty and the bare name is stored.
      if (each.value == choice && each.note) next = QString::fromUtf8(each.note);
    }
  }
  setUses(name, next);
}

// Switching off erases the whole attack with its damage, and switching on writes a fresh default,
// so earlier values do not come back after off and on.
void MonsterEntryEditor::setAttack(bool on) {
  base::Json* map = entry();
  if (!map) return;
  if (!on) {
    map->erase("attack");
    MonsterPartBody::changed();
    return;
  }
  (*map)["attack"] = {{"kind", "MELEE"},
                      {"bonus", 0},
                      {"reach", 5},
                      {"damage", {{{"parts", {{{"expression", "1d6"}, {"damageType", "SLASHING"}}}}}}}};
  // Dexterity has to be strictly higher to be chosen: +3 against +1 picks dexterity, while +2
  // against +2 picks strength.
  const rules::Ability ability = draft().modifier(rules::Ability::dexterity) > draft().modifier(rules::Ability::strength)
                                     ? rules::Ability::dexterity
                                     : rules::Ability::strength;
  draft().setAttackAbility((*map)["attack"], ability);
  // Found after the draft marked the attack: marking moves the attack's members.
  base::Json& attack = (*map)["attack"];
  // The first group and its first part were written above, so both indexes exist. This makes the
  // new attack's damage add the chosen ability from the start.
  draft().setAddsAbility(attack, attack["damage"][0]["parts"][0], true);
  MonsterPartBody::changed();
}

// Brings the widgets in line with the draft and can be run again at any time. When the entry
// cannot be found, the editor is disabled and keeps showing its last values.
void MonsterEntryEditor::refresh() {
  base::Json* map = entry();
  setEnabled(map != nullptr);
  if (!map) return;
  const auto [name, note] = uses();
  // The field keeps blanks typed at the end of the name, which the stored name reads without.
  if (monsterFullEntryName(_name->text(), note) != entryEditorText(*map, "name")) _name->setText(name);
  const MonsterEntryUses choice = monsterEntryUsesOf(note);
  _uses->setValue(static_cast<int>(choice));
  _perDayBox->setVisible(choice == MonsterEntryUses::perDay);
  // The fallback of 1 is set even while the box is hidden, and it matches the count `pickUses`
  // starts with.
  _perDay->setValue(monsterPerDayOf(note).value_or(1));
  _description->setText(entryEditorText(*map, "description"));
  const bool isAttack = entryEditorMember(map, "attack", false) != nullptr;
  _isAttack->setValue(isAttack);
  _attackGap->setVisible(isAttack);
  // The attack editor exists just as long as the entry has an attack object. It is handed a lookup
  // instead of a pointer, so it finds the current attack even after the draft has moved or
  // replaced it.
  if (isAttack && !_attack) {
    _attack = new MonsterAttackEditor(
        draft(), [this] { return entryEditorMember(entry(), "attack", false); }, _id, context().changed,
        context().done, this);
    _column->addWidget(_attack);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    _attack->show();
  } else if (!isAttack && _attack) {
    entryEditorDrop(_attack);
    // Cleared so that the call below skips the dropped editor and a later switch to an attack
    // builds a new one.
    _attack = nullptr;
  }
  // Runs for a newly built editor too, since its constructor leaves the stored values out.
  if (_attack) _attack->refresh();
}

// Builds the controls without reading the attack; the caller has to run `refresh` before they show
// anything stored. `draft` is kept by reference and must outlive this editor.
MonsterAttackEditor::MonsterAttackEditor(rules::MonsterDraft& draft, std::function<base::Json*()> attack, QString id,
                                         std::function<void()> onChanged, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent),
      _draft(draft),
      _attackOf(std::move(attack)),
      _id(std::move(id)),
      _changed(std::move(onChanged)),
      _done(std::move(onDone)) {
  const QString key = QStringLiteral("monster-") + _id;
  auto* column = MonsterPartBody::partColumn(this);
  // Indented, with the line along its left edge painted in `paintEvent`.
  column->setContentsMargins(14, 2, 0, 2);
  const auto submit = [this] {
    if (_done) _done();
  };

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(10);
  std::vector<BrindleMenuItem> kinds;
  for (const auto& word : rules::kMonsterAttackKindWords) {
    // The item's value is the word stored in the JSON, so `refresh` can select by the stored text
    // and the handler can turn it back into a kind. A value that is no known kind is ignored.
    kinds.push_back({.value = entryEditorWord(word.json), .label = entryEditorWord(word.label)});
  }
  _kind = new BrindleSelect(std::move(kinds));
  _kind->setLook(BrindleSelectLook::filled);
  _kind->setExpand(true);
  _kind->setObjectName(key + QStringLiteral("-kind"));
  _kind->setOnChanged([this](const QVariant& value) {
    if (const auto kind = rules::findWord<rules::MonsterAttackKind>(value.toString().toStdString())) setKind(*kind);
  });
  top->addWidget(new MonsterLabeled(QStringLiteral("Attack"), _kind, this), 1, Qt::AlignBottom);
  // The last segment stands for an attack tied to no ability; `refresh` selects it when the draft
  // reports none.
  _ability = new BrindleSegmented({{.value = QStringLiteral("STR"), .label = QStringLiteral("Str"),
                                    .key = key + QStringLiteral("-ability-STR")},
                                   {.value = QStringLiteral("DEX"), .label = QStringLiteral("Dex"),
                                    .key = key + QStringLiteral("-ability-DEX")},
                                   {.value = QStringLiteral("none"), .label = QStringLiteral("None"),
                                    .tooltip = QStringLiteral("Its bonus and damage as typed"),
                                    .key = key + QStringLiteral("-ability-none")}});
  _ability->setAllowDeselect(false);
  _ability->setObjectName(key + QStringLiteral("-ability"));
  _ability->setOnChanged([this](std::optional<QVariant> value) {
    // An empty selection is not the same as the None segment, which has a value of its own, so it
    // must not reach `setAbility` as "no ability".
    if (!value) return;
    setAbility(rules::findWord<rules::Ability>(value->toString().toStdString()));
  });
  top->addWidget(new MonsterLabeled(QStringLiteral("Ability"), _ability, this), 0, Qt::AlignBottom);
  column->addLayout(top);
  column->addSpacing(12);

  auto* numbers = new QHBoxLayout;
  numbers->setContentsMargins(0, 0, 0, 0);
  numbers->setSpacing(10);
  _bonus = new MonsterIntField({.label = QStringLiteral("To hit"),
                                .onChanged =
                                    [this](std::optional<int> bonus) {
                                      // An emptied field leaves the stored bonus as it is. A typed
                                      // number goes through the draft instead of straight into the
                                      // JSON, unlike reach and range, because a bonus can also be
                                      // worked out from the ability.
                                      base::Json* attack = _attackOf();
                                      if (!bonus || !attack) return;
                                      _draft.typeAttackBonus(*attack, *bonus);
                                      changed();
                                    },
                                .showSign = true,
                                .width = 72,
                                .onDone = submit},
                               this);
  _bonus->setObjectName(key + QStringLiteral("-bonus"));
  numbers->addWidget(_bonus, 0, Qt::AlignBottom);
  // A number stored under `key` of the attack, or of its range with `inRange`.
  const auto store = [this](const char* member, bool inRange) {
    // The handler copies what it needs, so it outlives `store`. `member` is copied as a bare
    // pointer, which holds because the callers pass string literals.
    return [this, member, inRange](std::optional<int> feet) {
      base::Json* attack = _attackOf();
      if (!feet || !attack) return;
      // Typing never creates a range: without a range object the number is dropped. `setKind` is
      // what adds or removes that object.
      base::Json* into = inRange ? entryEditorMember(attack, "range", false) : attack;
      if (!into) return;
      (*into)[member] = *feet;
      changed();
    };
  };
  _reach = new MonsterIntField({.label = QStringLiteral("Reach (ft.)"), .onChanged = store("reach", false), .width = 96,
                                .onDone = submit},
                               this);
  _reach->setObjectName(key + QStringLiteral("-reach"));
  numbers->addWidget(_reach, 0, Qt::AlignBottom);
  _range = new MonsterIntField({.label = QStringLiteral("Range (ft.)"), .onChanged = store("normal", true), .width = 96,
                                .onDone = submit},
                               this);
  _range->setObjectName(key + QStringLiteral("-range"));
  numbers->addWidget(_range, 0, Qt::AlignBottom);
  _long = new MonsterIntField({.label = QStringLiteral("Long (ft.)"), .onChanged = store("long", true), .width = 96,
                               .onDone = submit},
                              this);
  _long->setObjectName(key + QStringLiteral("-long"));
  numbers->addWidget(_long, 0, Qt::AlignBottom);
  numbers->addStretch(1);
  column->addLayout(numbers);
  _hint = new MonsterHint(QString(), this);
  _hint->setObjectName(key + QStringLiteral("-hint"));
  column->addWidget(_hint);

  // Stays empty here; `refresh` fills it with one damage editor per group.
  _groupsColumn = new QVBoxLayout;
  _groupsColumn->setContentsMargins(0, 0, 0, 0);
  _groupsColumn->setSpacing(0);
  column->addLayout(_groupsColumn);
  column->addSpacing(4);
  _addGroup = new BrindleButton(QStringLiteral("Add damage"), BrindleButtonKind::text, this);
  _addGroup->setIcon(icons::add);
  _addGroup->setObjectName(key + QStringLiteral("-add-damage"));
  _addGroup->setOnPressed([this] { addGroup(); });
  auto* addLine = new QHBoxLayout;
  addLine->setContentsMargins(0, 0, 0, 0);
  addLine->addWidget(_addGroup);
  addLine->addStretch(1);
  column->addLayout(addLine);
}

void MonsterAttackEditor::changed() const {
  // The callback is copied before the call, so the function being run stays alive even if the call
  // leads to this editor going away.
  const auto changed = _changed;
  if (changed) changed();
}

void MonsterAttackEditor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The line is 2 pixels wide and sits inside the 14-pixel left margin set in the constructor,
  // clear of the fields.
  painter.fillRect(QRect(0, 0, 2, height()), palette::outlineVariant);
}

// Keeps the members in step with the kind: melee has no "range", ranged has no "reach", and
// another kind has both. Members that still apply keep their values, and missing ones get
// defaults. A melee attack with reach 10 switched to ranged loses its reach and gains 30/120;
// switched back, it has reach 5, not 10. `refresh` shows the number fields by which members are
// present.
void MonsterAttackEditor::setKind(rules::MonsterAttackKind kind) {
  base::Json* attack = _attackOf();
  if (!attack) return;
  (*attack)["kind"] = std::string(rules::jsonText(kind));
  if (kind == rules::MonsterAttackKind::ranged) {
    attack->erase("reach");
  } else if (!attack->contains("reach")) {
    (*attack)["reach"] = 5;
  }
  if (kind == rules::MonsterAttackKind::melee) {
    attack->erase("range");
  } else if (!attack->contains("range")) {
    (*attack)["range"] = {{"normal", 30}, {"long", 120}};
  }
  changed();
}

// Choosing an ability also makes the first part of the first group add it, unless it does so
// already; other parts keep their setting. With no ability nothing beyond the draft's own call is
// done here.
void MonsterAttackEditor::setAbility(std::optional<rules::Ability> ability) {
  base::Json* attack = _attackOf();
  if (!attack) return;
  _draft.setAttackAbility(*attack, ability);
  if (ability) {
    // Looked up after the call to the draft, because marking an attack moves its members. Each
    // step may give null, for an attack without damage or a first group without parts.
    base::Json* groups = entryEditorMember(attack, "damage", true);
    base::Json* first = groups && !groups->empty() ? &groups->front() : nullptr;
    base::Json* parts = entryEditorMember(first, "parts", true);
    if (parts && !parts->empty() && parts->front().is_object() && !_draft.addsAbility(parts->front())) {
      _draft.setAddsAbility(*attack, parts->front(), true);
    }
  }
  changed();
}

// Finds the group by its mark, since its position may have changed after the remove button was
// made. The group in first place is the plain damage on a hit and carries no condition. If "1d6"
// is removed and a conditional "2d6" moves up, its condition is erased and it becomes the damage
// on a hit.
void MonsterAttackEditor::removeGroup(rules::JsonIdentity group) {
  base::Json* groups = entryEditorMember(_attackOf(), "damage", true);
  if (!groups) return;
  rules::eraseMarked(*groups, group);
  if (!groups->empty() && groups->front().is_object()) groups->front().erase("condition");
  changed();
}

void MonsterAttackEditor::addGroup() {
  base::Json* attack = _attackOf();
  if (!attack) return;
  base::Json* groups = entryEditorMember(attack, "damage", true);
  // A "damage" of another type reads as none; the first group replaces it.
  if (!groups) {
    (*attack)["damage"] = base::Json::array();
    groups = &(*attack)["damage"];
  }
  // Counts all items of the list, as the test that shows the button does, so the two agree.
  if (groups->size() >= kMonsterDamageGroupsAtMost) return;
  // The first group gets no condition, and later ones start with a sample that can be edited. New
  // parts have no damage type, which the menu shows as "No type".
  if (groups->empty()) {
    groups->push_back({{"parts", {{{"expression", "1d6"}}}}});
  } else {
    groups->push_back({{"condition", "if the attack roll had Advantage"}, {"parts", {{{"expression", "1d6"}}}}});
  }
  changed();
}

// Lists the editors in the order of the groups as of the last `refresh`, which is why the order is
// kept apart from the lookup by mark. That refresh made an editor for each mark in the order, so
// `at` finds them.
std::vector<MonsterDamageEditor*> MonsterAttackEditor::damageEditors() const {
  std::vector<MonsterDamageEditor*> editors;
  for (const rules::JsonIdentity mark : _groupOrder) editors.push_back(_groups.at(mark));
  return editors;
}

// Shows the attack and matches the group editors to the stored groups in three steps: collect the
// marks in list order, drop the editors whose mark is gone, then create, place and refresh the
// rest.
void MonsterAttackEditor::refresh() {
  base::Json* attack = _attackOf();
  if (!attack) return;
  // Writes to the draft while only showing it: a missing list becomes an empty one, and no change
  // is reported.
  if (!attack->contains("damage")) (*attack)["damage"] = base::Json::array();
  const QString kind = entryEditorText(*attack, "kind");
  // A kind that is not a known word leaves the menu without a selection, while the stored text
  // stays untouched.
  _kind->setValue(rules::findWord<rules::MonsterAttackKind>(kind.toStdString()) ? QVariant(kind) : QVariant());
  const std::optional<rules::Ability> ability = _draft.attackAbility(*attack);
  _ability->setSelected(ability ? entryEditorWord(rules::jsonText(*ability)) : QStringLiteral("none"));
  const int bonus = MonsterPartBody::wholeNumber(*attack, "bonus").value_or(0);
  _bonus->setValue(bonus);
  const bool hasReach = attack->contains("reach");
  _reach->setVisible(hasReach);
  if (hasReach) _reach->setValue(MonsterPartBody::wholeNumber(*attack, "reach"));
  const base::Json* range = entryEditorMember(attack, "range", false);
  _range->setVisible(range != nullptr);
  _long->setVisible(range != nullptr);
  if (range) {
    _range->setValue(MonsterPartBody::wholeNumber(*range, "normal"));
    _long->setValue(MonsterPartBody::wholeNumber(*range, "long"));
  }
  // Three hints are possible. Without an ability the numbers stand as typed. If no bonus can be
  // worked out or it equals the stored one, the hint names the ability and proficiency. Otherwise
  // the worked-out number is given: with 7 stored and 5 worked out, the hint points to the 5.
  const std::optional<int> worked = _draft.workedOutAttackBonus(*attack);
  if (!ability) {
    _hint->setText(QStringLiteral("Its bonus and damage as typed."));
  } else if (!worked || *worked == bonus) {
    _hint->setText(QStringLiteral("To hit: ") + monsterAbilityName(*ability) + QStringLiteral(" ") +
                   MonsterPartBody::withSign(_draft.modifier(*ability)) + QStringLiteral(" and proficiency ") +
                   MonsterPartBody::withSign(rules::proficiencyBonusFor(_draft.challengeRating())));
  } else {
    _hint->setText(QStringLiteral("Typed over: worked out ") + MonsterPartBody::withSign(*worked));
  }

  // The groups' views follow their maps by mark: a removed group takes its own fields with it.
  base::Json* groups = entryEditorMember(attack, "damage", true);
  std::vector<rules::JsonIdentity> order;
  if (groups) {
    for (const rules::MarkedObject& group : rules::markListObjects(*groups)) order.push_back(group.mark);
  }
  for (auto it = _groups.begin(); it != _groups.end();) {
    if (std::find(order.begin(), order.end(), it->first) == order.end()) {
      entryEditorDrop(it->second);
      // `erase` returns the next element; stepping on from the erased iterator would not be valid.
      it = _groups.erase(it);
    } else {
      ++it;
    }
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    const rules::JsonIdentity mark = order[i];
    // A reference to the map's slot: a new mark gets a null pointer here, and the assignment below
    // fills that slot directly.
    MonsterDamageEditor*& editor = _groups[mark];
    if (!editor) {
      // The editor is given the mark and the attack lookup, not the group's address, so it can
      // still find its group after the list has changed.
      editor = new MonsterDamageEditor({.draft = &_draft,
                                        .attack = _attackOf,
                                        .group = mark,
                                        .changed = _changed,
                                        .done = _done,
                                        .onRemove = [this, mark] { removeGroup(mark); }},
                                       this);
      editor->show();
    }
    entryEditorPlace(*_groupsColumn, editor, static_cast<int>(i));
    // Object names and the role of first group follow the position. After group 0 is removed, the
    // next one is refreshed as group 0, under the new name and without a condition field.
    editor->refresh(QStringLiteral("%1-damage-%2").arg(_id).arg(i), i == 0, ability);
  }
  // Moved only after the loops above, which still read `order`.
  _groupOrder = std::move(order);
  const std::size_t count = groups ? groups->size() : 0;
  _addGroup->setVisible(count < kMonsterDamageGroupsAtMost);
  _addGroup->setLabel(count == 0 ? QStringLiteral("Add damage") : QStringLiteral("Add another way to roll"));
}

// The header holds both the fixed label and the condition field, and `refresh` shows one of them
// depending on whether the group is first. Part rows are made there as well.
MonsterDamageEditor::MonsterDamageEditor(Options options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  auto* column = MonsterPartBody::partColumn(this);
  column->setContentsMargins(0, 12, 0, 0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(8);
  _onAHit = entryEditorLabel(QStringLiteral("Damage on a hit"), this);
  header->addWidget(_onAHit, 1, Qt::AlignVCenter);
  _condition = new MonsterTextField({.onChanged =
                                         [this](const QString& text) {
                                           base::Json* group = groupMap();
                                           if (!group) return;
                                           (*group)["condition"] = text.toStdString();
                                           changed();
                                         },
                                     .label = QStringLiteral("Instead, when"),
                                     .hint = QStringLiteral("if the attack roll had Advantage"),
                                     .onDone =
                                         [this] {
                                           if (_options.done) _options.done();
                                         }},
                                    this);
  header->addWidget(_condition, 1, Qt::AlignBottom);
  _remove = new BrindleIconButton(icons::trash, this);
  _remove->setTooltip(QStringLiteral("Remove damage"));
  _remove->setOnPressed([this] {
    if (_options.onRemove) _options.onRemove();
  });
  header->addWidget(_remove, 0, Qt::AlignBottom);
  column->addLayout(header);
  _partsColumn = new QVBoxLayout;
  _partsColumn->setContentsMargins(0, 0, 0, 0);
  _partsColumn->setSpacing(0);
  column->addLayout(_partsColumn);
  _plus = new BrindleButton(QStringLiteral("Plus"), BrindleButtonKind::text, this);
  _plus->setIcon(icons::add);
  _plus->setOnPressed([this] {
    base::Json* group = groupMap();
    if (!group) return;
    base::Json* parts = entryEditorMember(group, "parts", true);
    // "parts" of another type reads as none; the first part replaces it.
    if (!parts) {
      (*group)["parts"] = base::Json::array();
      parts = &(*group)["parts"];
    }
    // Tested again at the press, so the limit holds even if the list grew since the button was
    // last shown or hidden.
    if (parts->size() >= kMonsterDamagePartsAtMost) return;
    parts->push_back({{"expression", "1d6"}});
    changed();
  });
  auto* plusLine = new QHBoxLayout;
  plusLine->setContentsMargins(0, 4, 0, 0);
  plusLine->addWidget(_plus);
  plusLine->addStretch(1);
  column->addLayout(plusLine);
}

void MonsterDamageEditor::changed() const {
  // Copied for the same reason as in the attack editor: this call can end in the group's editor
  // being dropped.
  const auto changed = _options.changed;
  if (changed) changed();
}

// Walks from the attack down to the group on each call. A missing attack, a "damage" that is not a
// list and a mark that is no longer there all end in null.
base::Json* MonsterDamageEditor::groupMap() const {
  base::Json* groups = entryEditorMember(_options.attack(), "damage", true);
  return groups ? rules::findMarked(*groups, _options.group) : nullptr;
}

// Goes through `groupMap`, so a part cannot be found once its group is gone.
base::Json* MonsterDamageEditor::partMap(rules::JsonIdentity part) const {
  base::Json* parts = entryEditorMember(groupMap(), "parts", true);
  return parts ? rules::findMarked(*parts, part) : nullptr;
}

// Makes the widgets for one part without filling them in; `refresh` does that. The handlers
// capture the mark and not an index or the returned struct, so they stay right when rows move and
// when the struct is copied into the map.
MonsterDamageEditor::PartRow MonsterDamageEditor::makeRow(rules::JsonIdentity part) {
  PartRow row;
  row.row = new QWidget(this);
  auto* column = MonsterPartBody::partColumn(row.row);
  column->setContentsMargins(0, 8, 0, 0);
  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  row.dice = new MonsterTextField({.onChanged =
                                       [this, part](const QString& text) {
                                         base::Json* map = partMap(part);
                                         if (!map) return;
                                         QString dice = text;
                                         // Takes out white space anywhere in the text, so "2d6 +
                                         // 1" reaches the draft as "2d6+1".
                                         dice.remove(QRegularExpression(QStringLiteral("\\s")));
                                         // Left to the draft and not written to "expression" here,
                                         // because for a part that adds the ability the field may
                                         // show something other than the whole stored expression.
                                         _options.draft->setPartDice(*map, dice.toStdString());
                                         changed();
                                       },
                                   .label = QStringLiteral("Dice"),
                                   .hint = QStringLiteral("2d6"),
                                   .onDone =
                                       [this] {
                                         if (_options.done) _options.done();
                                       }},
                                  row.row);
  row.dice->setFixedWidth(92);
  line->addWidget(row.dice, 0, Qt::AlignBottom);
  row.type = new BrindleSelect(monsterDamageTypeItems());
  row.type->setLook(BrindleSelectLook::filled);
  row.type->setExpand(true);
  row.type->setOnChanged([this, part](const QVariant& value) {
    base::Json* map = partMap(part);
    if (!map) return;
    const QString type = value.toString();
    // The empty value is the "No type" item; the member is removed so that an untyped part stores
    // no empty string.
    if (type.isEmpty()) {
      map->erase("damageType");
    } else {
      (*map)["damageType"] = type.toStdString();
    }
    changed();
  });
  line->addWidget(new MonsterLabeled(QStringLiteral("Type"), row.type, row.row), 1, Qt::AlignBottom);
  row.remove = new BrindleIconButton(icons::close, row.row);
  row.remove->setTooltip(QStringLiteral("Remove part"));
  row.remove->setOnPressed([this, part] {
    base::Json* parts = entryEditorMember(groupMap(), "parts", true);
    if (!parts) return;
    rules::eraseMarked(*parts, part);
    changed();
  });
  line->addWidget(row.remove, 0, Qt::AlignBottom);
  column->addLayout(line);
  row.addsBox = new QWidget(row.row);
  auto* adds = new QHBoxLayout(row.addsBox);
  adds->setContentsMargins(0, 6, 0, 0);
  adds->setSpacing(6);
  row.adds = new BrindleToggle(BrindleToggleLook::checkbox, false,
                               [this, part](bool on) {
                                 base::Json* attack = _options.attack();
                                 base::Json* map = partMap(part);
                                 if (!attack || !map) return;
                                 _options.draft->setAddsAbility(*attack, *map, on);
                                 changed();
                               },
                               row.addsBox);
  adds->addWidget(row.adds);
  row.addsText = new MonsterCheckboxText(row.adds, row.addsBox);
  applyTextStyle(*row.addsText, appTheme().text.bodyMedium);
  adds->addWidget(row.addsText);
  adds->addStretch(1);
  column->addWidget(row.addsBox);
  return row;
}

// Works like the attack editor's refresh, one level down: marks are collected in list order, rows
// without a part are dropped, and the others are created, placed and filled in. `id` and `first`
// come from the group's current position, and `ability` is the one the attack uses.
void MonsterDamageEditor::refresh(const QString& id, bool first, std::optional<rules::Ability> ability) {
  base::Json* group = groupMap();
  if (!group) return;
  const QString key = QStringLiteral("monster-") + id;
  setObjectName(key);
  if (!group->contains("parts")) (*group)["parts"] = base::Json::array();
  _onAHit->setVisible(first);
  _condition->setVisible(!first);
  _condition->setObjectName(key + QStringLiteral("-condition"));
  // The first group's condition field is hidden and left unfilled.
  if (!first) _condition->setText(entryEditorText(*group, "condition"));
  _remove->setObjectName(key + QStringLiteral("-remove"));
  _plus->setObjectName(key + QStringLiteral("-add-part"));

  base::Json* parts = entryEditorMember(group, "parts", true);
  std::vector<rules::JsonIdentity> order;
  base::Json* attack = _options.attack();
  if (parts) {
    for (base::Json& part : *parts) {
      if (!part.is_object()) continue;
      // A part added since the draft last worked out gets its mark from the draft (adding nothing).
      if (rules::jsonIdentity(part) == 0 && attack) _options.draft->setAddsAbility(*attack, part, false);
      order.push_back(rules::jsonIdentity(part));
    }
  }
  for (auto it = _rows.begin(); it != _rows.end();) {
    if (std::find(order.begin(), order.end(), it->first) == order.end()) {
      // Dropping the outer widget takes the row's fields with it, so the map entry with their
      // pointers has to go in the same step.
      entryEditorDrop(it->second.row);
      it = _rows.erase(it);
    } else {
      ++it;
    }
  }
  // The modifier is shown with its sign in brackets after the ability's name. The text is the same
  // for all rows, and it is empty when there is no ability, in which case the box holding it is
  // hidden.
  const QString addsText = ability ? QStringLiteral("Adds ") + monsterAbilityName(*ability) + QStringLiteral(" (") +
                                         MonsterPartBody::withSign(_options.draft->modifier(*ability)) +
                                         QStringLiteral(")")
                                   : QString();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const rules::JsonIdentity mark = order[i];
    auto found = _rows.find(mark);
    if (found == _rows.end()) {
      found = _rows.emplace(mark, makeRow(mark)).first;
      found->second.row->show();
    }
    PartRow& row = found->second;
    entryEditorPlace(*_partsColumn, row.row, static_cast<int>(i));
    // The marks in `order` were just read from this group's parts, so the lookup finds the part.
    const base::Json& map = *partMap(mark);
    const QString partKey = key + QStringLiteral("-part-%1").arg(i);
    row.row->setObjectName(partKey);
    row.dice->setObjectName(partKey + QStringLiteral("-dice"));
    row.type->setObjectName(partKey + QStringLiteral("-type"));
    row.remove->setObjectName(partKey + QStringLiteral("-remove"));
    row.adds->setObjectName(partKey + QStringLiteral("-adds"));
    row.addsText->setObjectName(partKey + QStringLiteral("-adds-label"));
    const bool adds = _options.draft->addsAbility(map);
    // For a part that adds the ability, the field shows the dice the draft reports as the part's
    // own, and falls back to the whole expression if it reports none.
    const std::optional<std::string> own = adds ? _options.draft->ownDice(map) : std::nullopt;
    const QString dice = own ? QString::fromStdString(*own) : entryEditorText(map, "expression");
    // Blanks typed are taken out of what is stored: the field then shows the dice without them.
    if (QString(row.dice->text()).remove(QRegularExpression(QStringLiteral("\\s"))) != dice) row.dice->setText(dice);
    const QString type = entryEditorText(map, "damageType");
    row.type->setValue(type);
    // The button is hidden on a single remaining part, so a group is not emptied part by part; the
    // group has its own remove button.
    row.remove->setVisible(order.size() > 1);
    row.addsBox->setVisible(ability.has_value());
    row.adds->setValue(adds);
    row.adds->setAccessibleName(addsText);
    row.addsText->setText(addsText);
  }
  // Also shown when "parts" is not a list, since a press then puts a new list in its place.
  _plus->setVisible(!parts || parts->size() < kMonsterDamagePartsAtMost);
}

}  // namespace app::content_editors
