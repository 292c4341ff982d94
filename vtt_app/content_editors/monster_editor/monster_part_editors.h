#pragma once
// The inspector bodies of the monster editor's parts: the numbers (ability scores, saving throws, skills,
// speeds, hit points, initiative) and the words (defences, senses, languages, challenge). Each writes into
// the draft's data, directly or through a draft operation, and runs its context's `changed`; the page then
// works the draft out and calls `refresh`, which reads the data again into the same views, so the field
// being typed into keeps its text, caret and focus while the rows, chips and hints beside it move.
//
//   auto* saves = new MonsterSavesPart(context);
//   context.changed = [&] { draft.workOut(); saves->refresh(); };
//
// A key holding another JSON type than a part expects reads as absent; the part's first write replaces it.
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "vtt_app/content_editors/monster_editor/monster_part_lines.h"
#include "vtt_app/content_editors/monster_editor/monster_parts.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/skill.h"

class QLabel;
class QVBoxLayout;

namespace app {
class BrindleButton;
class BrindleChip;
class BrindleSegmented;
class BrindleSelect;
class BrindleToggleRow;
}  // namespace app

namespace app::content_editors {

class MonsterIntField;
class MonsterTextField;

// A part's body: built once from its context, refreshed in place after every change.
class MonsterPartBody : public QWidget {
  Q_OBJECT

 public:
  explicit MonsterPartBody(MonsterPartContext context, QWidget* parent = nullptr);

  // Reads the data and the draft again into the same views.
  virtual void refresh() = 0;

  // The parts' shared pieces. The number under `key` of `object`, truncated; none for any other JSON type.
  static std::optional<int> wholeNumber(const base::Json& object, std::string_view key);
  // "+3", "+0", "-1".
  static QString withSign(int n);
  // A selectable chip, not selected, under `key`.
  static BrindleChip* choiceChip(const QString& label, const QString& key, QWidget* parent);
  // The part's column, without margins or spacing.
  static QVBoxLayout* partColumn(QWidget* part);

 protected:
  const MonsterPartContext& context() const { return _context; }
  rules::MonsterDraft& draft() const { return *_context.draft; }
  void changed() const;
  void done() const;

 private:
  MonsterPartContext _context;
};

struct MonsterNumberRowOptions {
  QString label;
  QString fieldKey;
  int typed = 0;
  int workedOut = 0;
  // How the worked-out number is made.
  QString explain;
  std::function<void(int)> onType = nullptr;
  std::function<void()> onReset = nullptr;
  // Shown before the number field; taken.
  QWidget* trailing = nullptr;
};

// One number of a list that can be typed over: the caption, the signed number, and under it how the number
// is made, or "Typed over: worked out …" with "Reset".
class MonsterNumberRow : public QWidget {
  Q_OBJECT

 public:
  MonsterNumberRow(MonsterNumberRowOptions options, const MonsterPartContext& context, QWidget* parent = nullptr);

  void update(int typed, int workedOut, const QString& explain);
  MonsterIntField* field() const { return _field; }
  QLabel* line() const { return _line; }
  BrindleButton* reset() const { return _reset; }

 private:
  MonsterIntField* _field;
  QLabel* _line;
  BrindleButton* _reset;
};

class MonsterAbilitiesPart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterAbilitiesPart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;

 private:
  void store(rules::Ability ability, int score);

  std::map<rules::Ability, MonsterIntField*> _scores;
  std::map<rules::Ability, QLabel*> _modifiers;
};

class MonsterSavesPart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterSavesPart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;

 private:
  std::map<rules::Ability, BrindleChip*> _chips;
  std::map<rules::Ability, MonsterNumberRow*> _rows;
  QVBoxLayout* _rowsColumn;
};

class MonsterSkillsPart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterSkillsPart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;

 private:
  std::map<rules::Skill, BrindleChip*> _chips;
  std::map<rules::Skill, MonsterNumberRow*> _rows;
  std::map<rules::Skill, BrindleChip*> _expertise;
  QVBoxLayout* _rowsColumn;
};

class MonsterSpeedPart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterSpeedPart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;

 private:
  std::vector<MonsterIntField*> _fields;  // in movement order
  BrindleToggleRow* _hovers;
};

class MonsterHitPointsPart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterHitPointsPart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;

 private:
  QLabel* _asWritten;
  MonsterIntField* _count;
  BrindleSelect* _die;
  BrindleToggleRow* _addConstitution;
  MonsterIntField* _hitPoints;
  QLabel* _average;
};

class MonsterInitiativePart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterInitiativePart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;

 private:
  BrindleChip* _once;
  BrindleChip* _twice;
  MonsterIntField* _initiative;
  QLabel* _hint;
};

// The chips of a line's known options and its other pieces as written, over the text under `keyName`.
class MonsterListLine : public MonsterPartBody {
  Q_OBJECT

 public:
  MonsterListLine(MonsterPartContext context, QString keyName, std::vector<QString> options,
                  QWidget* parent = nullptr);
  void refresh() override;

 private:
  MonsterReadLine read() const;
  void write(const std::set<QString>& known, const QString& other);

  QString _keyName;
  std::vector<QString> _options;
  std::vector<BrindleChip*> _chips;
  MonsterTextField* _other;
};

class MonsterDefencesPart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterDefencesPart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;

 private:
  // Puts the damage type into one list (1 to 3) or none (0), out of the others.
  void set(const QString& label, int taken);

  std::vector<BrindleSegmented*> _taken;  // in damage type order
  std::vector<MonsterTextField*> _others;  // resistances, immunities, vulnerabilities
  MonsterListLine* _conditions;
};

class MonsterSensesPart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterSensesPart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;

 private:
  std::vector<MonsterIntField*> _senses;  // in sense order
  MonsterIntField* _passive;
  QLabel* _hint;
};

class MonsterLanguagesPart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterLanguagesPart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;

 private:
  MonsterLanguages read() const;
  void write(const std::vector<QString>& list, std::optional<int> telepathy);

  MonsterTextField* _text;
  std::vector<BrindleChip*> _chips;
  BrindleChip* _telepathy;
  MonsterIntField* _feet;
};

class MonsterChallengePart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterChallengePart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;

 private:
  BrindleSelect* _rating;
  MonsterIntField* _experience;
  QLabel* _hint;
};

}  // namespace app::content_editors
