#pragma once
// The left page of the sheet: the reminders of the character's conditions, then "Abilities" (six cells, a
// check chip over each score), "Saving throws" (two rows of three), "Skills" (two columns of nine) and, when
// there is something to show or the viewer may change the character, "Senses and resistances". Every number
// comes from the derived sheet; the chips roll through the page's callbacks, and without them (a viewer who
// may not change the character) they are plain text. A new sheet updates the views in place.
//
//   auto* page = new SheetChecksPage;
//   page->update(sheet, effects, {.check = [](rules::Ability a) { ... }, .save = ..., .skill = ...}, canEdit);
#include <QWidget>
#include <functional>
#include <map>
#include <set>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "vtt_app/ui/brindle_proficiency_dot.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/proficiency.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/skill.h"
#pragma pop_macro("slots")

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace app {
class RollChip;
}

namespace app::characters {

class SheetAdjustedMark;
class SheetHeading;

// What the chips report; each absent for a viewer who may not change the character.
struct SheetCheckRolls {
  std::function<void(rules::Ability)> check;
  std::function<void(rules::Ability)> save;
  std::function<void(rules::Skill)> skill;
};

// A bordered box of cells with thin rules between them.
class SheetCellBox : public QWidget {
  Q_OBJECT

 public:
  SheetCellBox(int columns, int rows, QWidget* parent = nullptr);
  QGridLayout* grid() const { return _grid; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _columns;
  int _rows;
  QGridLayout* _grid;
};

class SheetAbilities : public QWidget {
  Q_OBJECT

 public:
  explicit SheetAbilities(QWidget* parent = nullptr);
  void update(const rules::CharacterSheet& sheet, const std::function<void(rules::Ability)>& roll);

 private:
  struct Cell {
    QLabel* name;
    QWidget* markSlot;
    SheetAdjustedMark* mark = nullptr;
    RollChip* chip;
    QLabel* score;
  };
  std::vector<Cell> _cells;
};

class SheetSaves : public QWidget {
  Q_OBJECT

 public:
  explicit SheetSaves(QWidget* parent = nullptr);
  void update(const rules::CharacterSheet& sheet, const std::set<rules::Ability>& failed,
              const std::function<void(rules::Ability)>& roll);

 private:
  struct Cell {
    BrindleProficiencyDot* dot;
    QLabel* name;
    QWidget* markSlot;
    SheetAdjustedMark* mark = nullptr;
    RollChip* chip;
  };
  std::vector<Cell> _cells;
};

class SheetSkills : public QWidget {
  Q_OBJECT

 public:
  explicit SheetSkills(QWidget* parent = nullptr);
  void update(const rules::CharacterSheet& sheet, const std::function<void(rules::Skill)>& roll);

 private:
  struct Row {
    BrindleProficiencyDot* dot;
    QLabel* name;
    QWidget* markSlot;
    SheetAdjustedMark* mark = nullptr;
    QLabel* armor;
    RollChip* chip;
  };
  std::vector<Row> _rows;
};

// One line of the senses block: a muted label (and its mark) at the start, the value at the end.
struct SheetSenseLine {
  QString key;
  QString label;
  QString value;
  std::vector<rules::AdjustmentTarget> marked;
  friend bool operator==(const SheetSenseLine&, const SheetSenseLine&) = default;
};

class SheetSenses : public QWidget {
  Q_OBJECT

 public:
  explicit SheetSenses(QWidget* parent = nullptr);
  // A sense, a speed besides walking, a resistance or a situational note.
  static bool hasAny(const rules::CharacterSheet& sheet);
  // The lines in order: senses, other speeds (through the conditions), "Resistant to" (when there are any or
  // `editable`), then the notes as lines without a value.
  static std::vector<SheetSenseLine> linesOf(const rules::CharacterSheet& sheet, const rules::ConditionEffects& effects,
                                             bool editable);
  void update(const rules::CharacterSheet& sheet, const rules::ConditionEffects& effects, bool editable);

 private:
  void rebuildLines(const rules::CharacterSheet& sheet, std::vector<SheetSenseLine> lines);
  QVBoxLayout* _column;
  std::vector<SheetSenseLine> _lines;
  std::vector<QWidget*> _views;
};

// The whole left page.
class SheetChecksPage : public QWidget {
  Q_OBJECT

 public:
  explicit SheetChecksPage(QWidget* parent = nullptr);
  void update(const rules::CharacterSheet& sheet, const rules::ConditionEffects& effects, const SheetCheckRolls& rolls,
              bool canEdit);

 private:
  QVBoxLayout* _reminders;
  std::vector<QString> _reminderTexts;
  SheetAbilities* _abilities;
  SheetSaves* _saves;
  SheetSkills* _skills;
  SheetHeading* _sensesHeading;
  SheetSenses* _senses;
};

}  // namespace app::characters
