#pragma once
// The class editor's step pages over the controller's live data map: the basics (name, description, hit die,
// primary ability), the proficiencies (saves, skills, armor, weapons, tools, multiclassing), the review (what
// is missing, then the class as players will see it) and the rail summary. Every control writes straight into
// the data and calls the change callback; the host then calls `refresh`, which updates the controls in place,
// so a field being typed in keeps its text and caret.
//
//   auto* basics = new BasicsStep({.name = name, .data = &data, .onName = setName, .onChanged = touched});
//   basics->refresh(name);   // after every change
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/class_wizard/class_json.h"
#include "vtt_rules/content_entry.h"

class QLabel;

namespace app {
class BrindleChip;
class BrindleSegmented;
}  // namespace app

namespace app::characters {
class NumberStepper;
}

namespace app::content_editors {

class ChoiceChips;
class SpellField;
class SpellTextBox;

// "Hit points at level 1: 8 + Constitution modifier; then 5 (or 1d8) + Constitution modifier a level."
QString hitPointNote(int die);
// "hitDie" as a whole number; 8 when missing or not one.
int storedHitDie(const base::Json& data);

// A text field of one entry per line: every change hands back the parsed lines.
class ClassLines : public QWidget {
  Q_OBJECT

 public:
  ClassLines(const QString& label, const QStringList& lines, const QString& help,
             std::function<void(const QStringList&)> onChanged, QWidget* parent = nullptr);

  // The data's lines; taken only while the field has no focus.
  void setLines(const QStringList& lines);
  SpellTextBox* field() const { return _field; }

 private:
  SpellTextBox* _field;
};

struct ClassChipsAndOtherOptions {
  base::Json* data = nullptr;
  std::string key;
  std::vector<QString> known;
  QString label = {};
  QString help = {};
  std::function<void()> onChanged = nullptr;
};

// One chip per known option of a list of texts, over a lines field holding the rest. The known options go
// first, in their order, then the free lines.
class ClassChipsAndOther : public QWidget {
  Q_OBJECT

 public:
  explicit ClassChipsAndOther(ClassChipsAndOtherOptions options, QWidget* parent = nullptr);

  void refresh();
  BrindleChip* chip(const QString& option) const;
  ClassLines* lines() const { return _lines; }

 private:
  // The known options the texts hold, in option order, and the rest in theirs.
  std::pair<QStringList, QStringList> split() const;
  void store(const QStringList& selected, const QStringList& other);

  ClassChipsAndOtherOptions _options;
  std::vector<BrindleChip*> _chips;
  ClassLines* _lines;
};

struct BasicsStepOptions {
  QString name = {};
  base::Json* data = nullptr;  // the host's, outliving the step
  std::function<void(const QString&)> onName = nullptr;
  std::function<void()> onChanged = nullptr;
};

class BasicsStep : public QWidget {
  Q_OBJECT

 public:
  // Stores {"abilities": [], "all": false} when the data has no "primaryAbility".
  explicit BasicsStep(BasicsStepOptions options, QWidget* parent = nullptr);

  void refresh(const QString& name);

 private:
  base::Json& primary();
  void changed();

  BasicsStepOptions _options;
  SpellField* _name;
  SpellTextBox* _description;
  BrindleSegmented* _hitDie;
  QLabel* _hitPoints;
  ChoiceChips* _abilities;
  BrindleSegmented* _all;
};

struct ProficienciesStepOptions {
  base::Json* data = nullptr;
  std::function<void()> onChanged = nullptr;
};

class ProficienciesStep : public QWidget {
  Q_OBJECT

 public:
  // Stores {"choose": 2, "from": []} when the data has no "skills".
  explicit ProficienciesStep(ProficienciesStepOptions options, QWidget* parent = nullptr);

  void refresh();

 private:
  base::Json& skills();
  void changed();

  ProficienciesStepOptions _options;
  ChoiceChips* _saves;
  characters::NumberStepper* _choose;
  QLabel* _from;
  ChoiceChips* _skillChips;
  std::vector<ClassChipsAndOther*> _lists;
  ClassLines* _tools;
};

// What is still missing, each row going to its step, then the preview as the class overview with its table
// open; a preview that can't be made says so. Holds no text fields: `show` builds it all again.
class ReviewStep : public QWidget {
  Q_OBJECT

 public:
  explicit ReviewStep(std::function<void(ClassStep)> goTo, QWidget* parent = nullptr);

  void show(const std::optional<rules::ContentEntry>& preview, const std::vector<ClassGap>& gaps);

 private:
  std::function<void(ClassStep)> _goTo;
  QWidget* _body = nullptr;
};

// The class in the rail: its name, hit die and casting, saves and how many features.
class ClassSummary : public QWidget {
  Q_OBJECT

 public:
  explicit ClassSummary(QWidget* parent = nullptr);

  void refresh(const QString& name, const base::Json& data);

 private:
  QLabel* _name;
  QLabel* _die;
  QLabel* _saves;
  QLabel* _features;
};

}  // namespace app::content_editors
