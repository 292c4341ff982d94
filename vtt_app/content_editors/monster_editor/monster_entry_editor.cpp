#include "vtt_app/content_editors/monster_editor/monster_entry_editor.h"

#include <QPaintEvent>
#include <QVBoxLayout>

#include "vtt_app/content_editors/monster_editor/monster_fields.h"
#include "vtt_rules/monster_draft.h"

namespace app::content_editors {

MonsterEntryUses monsterEntryUsesOf(const std::optional<QString>& note) {
  if (!note) return MonsterEntryUses::none;
  if (*note == QStringLiteral("Recharge 5–6")) return MonsterEntryUses::recharge56;
  if (*note == QStringLiteral("Recharge 6")) return MonsterEntryUses::recharge6;
  if (*note == QStringLiteral("Recharge after a Short or Long Rest")) return MonsterEntryUses::rest;
  return MonsterEntryUses::perDay;
}

MonsterEntryEditor::MonsterEntryEditor(rules::MonsterDraft& draft, MonsterEntryRef entry, QString id,
                                       std::function<void()> changed, std::function<void()> done, QWidget* parent)
    : MonsterPartBody({.draft = &draft, .changed = std::move(changed), .done = std::move(done)}, parent),
      _ref(entry),
      _id(std::move(id)),
      _name(nullptr),
      _uses(nullptr),
      _perDayBox(nullptr),
      _perDay(nullptr),
      _description(nullptr),
      _isAttack(nullptr),
      _attackGap(nullptr),
      _column(partColumn(this)) {}

void MonsterEntryEditor::refresh() {}

base::Json* MonsterEntryEditor::entry() const { return nullptr; }

void MonsterEntryEditor::setUses(const QString&, const std::optional<QString>&) {}

std::pair<QString, std::optional<QString>> MonsterEntryEditor::uses() const { return {}; }

void MonsterEntryEditor::pickUses(MonsterEntryUses) {}

void MonsterEntryEditor::setAttack(bool) {}

MonsterAttackEditor::MonsterAttackEditor(rules::MonsterDraft& draft, std::function<base::Json*()> attack, QString id,
                                         std::function<void()> changed, std::function<void()> done, QWidget* parent)
    : QWidget(parent),
      _draft(draft),
      _attackOf(std::move(attack)),
      _id(std::move(id)),
      _changed(std::move(changed)),
      _done(std::move(done)),
      _kind(nullptr),
      _ability(nullptr),
      _bonus(nullptr),
      _reach(nullptr),
      _range(nullptr),
      _long(nullptr),
      _hint(nullptr),
      _groupsColumn(nullptr),
      _addGroup(nullptr) {}

void MonsterAttackEditor::refresh() {}
void MonsterAttackEditor::setKind(rules::MonsterAttackKind) {}
void MonsterAttackEditor::setAbility(std::optional<rules::Ability>) {}
std::vector<MonsterDamageEditor*> MonsterAttackEditor::damageEditors() const { return {}; }
void MonsterAttackEditor::paintEvent(QPaintEvent* event) { QWidget::paintEvent(event); }
void MonsterAttackEditor::changed() const {}
void MonsterAttackEditor::removeGroup(rules::JsonIdentity) {}
void MonsterAttackEditor::addGroup() {}

MonsterDamageEditor::MonsterDamageEditor(Options options, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _onAHit(nullptr),
      _condition(nullptr),
      _remove(nullptr),
      _partsColumn(nullptr),
      _plus(nullptr) {}

void MonsterDamageEditor::refresh(const QString&, bool, std::optional<rules::Ability>) {}
base::Json* MonsterDamageEditor::groupMap() const { return nullptr; }
base::Json* MonsterDamageEditor::partMap(rules::JsonIdentity) const { return nullptr; }
MonsterDamageEditor::PartRow MonsterDamageEditor::makeRow(rules::JsonIdentity) { return {}; }
void MonsterDamageEditor::changed() const {}

}  // namespace app::content_editors
