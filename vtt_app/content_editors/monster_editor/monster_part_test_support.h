#pragma once
// The editor page's part for the part editors' tests: a draft over sample data and a context whose `changed`
// works the draft out and refreshes the part in place, shown in a themed window.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <utility>

#include "testing/widget_snapshot.h"
#include "vtt_app/content_editors/monster_editor/monster_fields.h"
#include "vtt_app/content_editors/monster_editor/monster_part_editors.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/monster_draft.h"

namespace app::content_editors {

// A full monster for the parts' snapshots: a typed-over save and skill, expertise, a hovering fly speed, hit
// dice, defences and conditions with written-in rests, languages with telepathy and typed-over XP.
inline base::Json fullPartsMonster() {
  return {{"abilities", {{"STR", 18}, {"DEX", 14}, {"CON", 16}, {"INT", 11}, {"WIS", 13}, {"CHA", 9}}},
          {"challengeRating", "5"},
          {"experience", 2000},
          {"savingThrows", {{"STR", 7}, {"CON", 9}}},
          {"skills", {{"PERCEPTION", 7}, {"STEALTH", 4}, {"ATHLETICS", 10}}},
          {"speeds", {{"WALK", 30}, {"FLY", 60}}},
          {"hover", true},
          {"hitDice", "10d10+30"},
          {"hitPoints", 85},
          {"initiative", 5},
          {"resistances", "cold; nonmagical bludgeoning"},
          {"immunities", "Fire, Poison"},
          {"conditionImmunities", "Poisoned, exhaustion"},
          {"senses", {{"DARKVISION", 60}}},
          {"passivePerception", 17},
          {"languages", "Common, Draconic, speaks with birds; telepathy 60 ft."}};
}

template <class Part>
class MonsterPartHarness {
 public:
  explicit MonsterPartHarness(base::Json data, std::vector<QString> conditions = {})
      : MonsterPartHarness(std::move(data), [](const MonsterPartContext& context) { return new Part(context); },
                           std::move(conditions)) {}
  // The part made by `make` from the context (a body that takes more than the context).
  MonsterPartHarness(base::Json data, const std::function<Part*(const MonsterPartContext&)>& make,
                     std::vector<QString> conditions = {})
      : _kit({560, 1000}, ReduceMotion::on), draft(std::move(data)) {
    draft.workOut();
    MonsterPartContext context{.draft = &draft,
                               .name = name,
                               .rename = [this](const QString& text) { name = text; },
                               .changed =
                                   [this] {
                                     ++changes;
                                     draft.workOut();
                                     part->refresh();
                                   },
                               .done = [this] { ++dones; },
                               .conditions = std::move(conditions)};
    auto page = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(20, 20, 20, 20);
    part = make(context);
    column->addWidget(part);
    column->addStretch(1);
    _kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
    QTest::qWait(10);
  }
  ~MonsterPartHarness() {
    while (_kit.stack().canPop()) _kit.stack().removeRoute(*_kit.stack().current());
  }

  template <class W = QWidget>
  W* find(const QString& key) const {
    return part->template findChild<W*>(key);
  }
  // Replaces the field's text key by key, as a user selecting all and typing does.
  void type(const QString& key, const QString& text) {
    auto* field = find<MonsterIntField>(key);
    QLineEdit* edit = field ? field->lineEdit() : find<MonsterTextField>(key)->lineEdit();
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(edit, text);
    }
  }
  QString text(const QString& key) const {
    auto* field = find<MonsterIntField>(key);
    return field ? field->lineEdit()->text() : find<MonsterTextField>(key)->text();
  }
  // Puts `text` in the field in one edit, as a paste does.
  void paste(const QString& key, const QString& text) {
    QLineEdit* edit = find<MonsterIntField>(key)->lineEdit();
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
  }
  void press(const QString& key) { find<BrindlePress>(key)->press(); }
  // Opens the select under `key` and picks the entry of `value`, as a user would; false when there is none.
  bool pick(const QString& key, const QVariant& value) {
    auto* select = find<BrindleSelect>(key);
    select->setFocus(Qt::TabFocusReason);
    QTest::keyClick(select, Qt::Key_Down);
    for (int i = 0; i < 100 && !select->menu().list(); ++i) QTest::qWait(10);
    BrindleMenuList* list = select->menu().list();
    if (!list) return false;
    for (std::size_t i = 0; i < list->shownCount(); ++i) {
      const auto* item = std::get_if<BrindleMenuItem>(&list->shownEntry(i));
      if (item && item->value == value) {
        list->pickShown(i);
        QApplication::processEvents();
        return true;
      }
    }
    return false;
  }
  bool selected(const QString& key) const { return find<BrindleChip>(key)->isSelected(); }
  bool shows(const QString& key) const {
    QWidget* widget = find(key);
    return widget && widget->isVisibleTo(part);
  }
  const base::Json& data() const { return draft.data(); }
  void snapshot(const QString& name) { testing_support::saveSnapshot(*part, name); }

 private:
  KitTestWindow _kit;

 public:
  rules::MonsterDraft draft;
  // The page's working name, as `rename` leaves it.
  QString name = QStringLiteral("Ashen Wyrm");
  Part* part = nullptr;
  int changes = 0;
  int dones = 0;
};

}  // namespace app::content_editors
