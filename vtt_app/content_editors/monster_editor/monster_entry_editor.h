#pragma once
// The inspector body of one trait, action, bonus action, reaction or legendary action: its name with the
// uses note the stat block prints after it ("Fire Breath (Recharge 5–6)"), its description, and whether it is
// an attack. An attack is edited by `MonsterAttackEditor` (kind, ability, to-hit, reach or range, up to four
// damage groups), each damage group by `MonsterDamageEditor` (its condition, up to four dice parts and which of
// them add the ability's modifier).
//
// Like the other part bodies these edit the entry's map in the draft's data in place, then run `changed`; the
// page works the draft out (which writes the bonus, the expressions of the parts that add the modifier and the
// attack line at the head of the description) and calls `refresh`, which reads the data again into the same
// views. Nothing here keeps a pointer into the data between two calls: the entry is found again by its place,
// the attack under it, and each group and part by its mark (`rules::jsonIdentity`), so removing a group or a
// part never hands its fields to the one after it.
//
//   auto* editor = new MonsterEntryEditor(draft, MonsterEntryRef{2, MonsterSection::actions}, "actions-2",
//                                         changed, done);
//   editor->refresh();   // after every working out
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/monster_editor/monster_part_editors.h"
#include "vtt_app/content_editors/monster_editor/monster_parts.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/monster_attack.h"

class QLabel;
class QVBoxLayout;

namespace app {
class BrindleButton;
class BrindleIconButton;
class BrindleSegmented;
class BrindleSelect;
class BrindleToggle;
class BrindleToggleRow;
}  // namespace app

namespace app::content_editors {

class MonsterAttackEditor;
class MonsterDamageEditor;
class MonsterIntField;
class MonsterTextField;

// The uses choices of an entry, in menu order.
enum class MonsterEntryUses { none, perDay, recharge56, recharge6, rest };

// The choice a uses note reads as: none for no note, perDay for any note but the three fixed ones.
MonsterEntryUses monsterEntryUsesOf(const std::optional<QString>& note);

class MonsterEntryEditor : public MonsterPartBody {
  Q_OBJECT

 public:
  // `entry` is the entry's place; `id` ("<section key>-<index>") keys its controls ("monster-actions-2-name").
  MonsterEntryEditor(rules::MonsterDraft& draft, MonsterEntryRef entry, QString id, std::function<void()> changed,
                     std::function<void()> done, QWidget* parent = nullptr);

  void refresh() override;

  const QString& id() const { return _id; }
  const MonsterEntryRef& ref() const { return _ref; }
  // The entry object in the data; null while its section holds no object at its place.
  base::Json* entry() const;
  // Stores "name" as the name alone without a note, else "<name> (<note>)", then runs `changed`.
  void setUses(const QString& name, const std::optional<QString>& note);
  // The attack editor while the entry is an attack.
  MonsterAttackEditor* attackEditor() const { return _attack; }

 private:
  // The name without its note and the note.
  std::pair<QString, std::optional<QString>> uses() const;
  void pickUses(MonsterEntryUses choice);
  void setAttack(bool on);

  MonsterEntryRef _ref;
  QString _id;
  MonsterTextField* _name;
  BrindleSelect* _uses;
  QWidget* _perDayBox;
  MonsterIntField* _perDay;
  MonsterTextField* _description;
  BrindleToggleRow* _isAttack;
  QWidget* _attackGap;
  MonsterAttackEditor* _attack = nullptr;
  QVBoxLayout* _column;
};

// An attack's kind, ability, to-hit bonus, reach or range, the hint of how the bonus is made, and one damage
// editor per group.
class MonsterAttackEditor : public QWidget {
  Q_OBJECT

 public:
  // `attack` finds the attack object again on every call (null when the entry is no attack any more).
  MonsterAttackEditor(rules::MonsterDraft& draft, std::function<base::Json*()> attack, QString id,
                      std::function<void()> changed, std::function<void()> done, QWidget* parent = nullptr);

  void refresh();
  // "kind" takes the kind's stored value; a ranged attack loses "reach", a melee one "range", and the others
  // get reach 5 and range 30/120 where missing; then `changed`.
  void setKind(rules::MonsterAttackKind kind);
  // Sets the ability (none: the bonus and damage as typed); with an ability, the first part of the first group
  // adds its modifier. Then `changed`.
  void setAbility(std::optional<rules::Ability> ability);
  // The damage editors in group order.
  std::vector<MonsterDamageEditor*> damageEditors() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void changed() const;
  void removeGroup(rules::JsonIdentity group);
  void addGroup();

  rules::MonsterDraft& _draft;
  std::function<base::Json*()> _attackOf;
  QString _id;
  std::function<void()> _changed;
  std::function<void()> _done;
  BrindleSelect* _kind;
  BrindleSegmented* _ability;
  MonsterIntField* _bonus;
  MonsterIntField* _reach;
  MonsterIntField* _range;
  MonsterIntField* _long;
  QLabel* _hint;
  QVBoxLayout* _groupsColumn;
  std::map<rules::JsonIdentity, MonsterDamageEditor*> _groups;
  std::vector<rules::JsonIdentity> _groupOrder;
  BrindleButton* _addGroup;
};

// One damage group: "Damage on a hit" for the first, "Instead, when" and its condition for a later one; its
// dice parts with their types, "Adds <Ability> (<±m>)" while the attack has an ability, "Plus" up to four parts.
class MonsterDamageEditor : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    rules::MonsterDraft* draft = nullptr;
    // The attack, found again on every call.
    std::function<base::Json*()> attack = nullptr;
    // The group's mark in the attack's "damage".
    rules::JsonIdentity group = 0;
    std::function<void()> changed = nullptr;
    std::function<void()> done = nullptr;
    std::function<void()> onRemove = nullptr;
  };

  explicit MonsterDamageEditor(Options options, QWidget* parent = nullptr);

  // `id` is "<entry id>-damage-<group index>", `first` whether the group is the first; both may change as
  // groups before it are removed.
  void refresh(const QString& id, bool first, std::optional<rules::Ability> ability);
  rules::JsonIdentity group() const { return _options.group; }

 private:
  struct PartRow {
    QWidget* row = nullptr;
    MonsterTextField* dice = nullptr;
    BrindleSelect* type = nullptr;
    BrindleIconButton* remove = nullptr;
    QWidget* addsBox = nullptr;
    BrindleToggle* adds = nullptr;
    QLabel* addsText = nullptr;
  };

  base::Json* groupMap() const;
  base::Json* partMap(rules::JsonIdentity part) const;
  PartRow makeRow(rules::JsonIdentity part);
  void changed() const;

  Options _options;
  QLabel* _onAHit;
  MonsterTextField* _condition;
  BrindleIconButton* _remove;
  QVBoxLayout* _partsColumn;
  std::map<rules::JsonIdentity, PartRow> _rows;
  BrindleButton* _plus;
};

}  // namespace app::content_editors
