#pragma once
// The inspector bodies of the monster editor's parts: the name, the kind (sizes, creature type, alignment),
// the armor class, the numbers (ability scores, saving throws, skills, speeds, hit points, initiative) and
// the words (defences, senses, languages, challenge); `MonsterPartEditor` picks the body of a pick, an entry's
// being a `MonsterEntryEditor` (monster_entry_editor.h). Each writes into
// the draft's data, directly or through a draft operation, and runs its context's `changed`; the page then
// works the draft out and calls `refresh`, which reads the data again into the same views, so the field
// being typed into keeps its text, caret and focus while the rows, chips and hints beside it move.
//
//   auto* saves = new MonsterSavesPart(context);
//   context.changed = [&] { draft.workOut(); saves->refresh(); };
//
//   auto* inspector = new MonsterPartEditor(pick, context);   // a fresh one for every new pick
//   inspector->refresh();                                     // after every working out
//
// A key holding another JSON type than a part expects reads as absent; the part's first write replaces it.
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <variant>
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
class MonsterEntryEditor;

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

// A labelled select of `options` and "Other"; while "Other" is picked, or the value is none of the options, a
// write-in field "As written" under it. "Other" itself stores nothing: only an option picked or a text
// written in reaches `onChanged`.
class MonsterSelectOrOther : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString selectKey;
    QString label;
    std::vector<QString> options;
    QString value;
    std::function<void(const QString&)> onChanged = nullptr;
    std::function<void()> onDone = nullptr;
  };

  explicit MonsterSelectOrOther(Options options, QWidget* parent = nullptr);

  // The page's value, on every refresh; the write-in mode stays as the last pick left it.
  void setValue(const QString& value);
  bool isOther() const { return _isOther; }
  // The value of the "Other" entry: a NUL character and "other", which no option can equal.
  static QString otherValue();

 private:
  void picked(const QVariant& value);
  void show(bool focus);

  Options _options;
  bool _isOther;
  BrindleSelect* _select;
  QWidget* _writeIn;
  MonsterTextField* _asWritten;
};

// The name part: "Name", showing the working name, every change through `rename`.
class MonsterNamePart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterNamePart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;
  // The page's working name, when it changed elsewhere.
  void setName(const QString& name);

 private:
  MonsterTextField* _name;
};

// The kind part: the size chips (at least one kept once picked), the usual size, the creature type and the
// alignment.
class MonsterKindPart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterKindPart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;

 private:
  std::vector<QString> sizes() const;
  void toggleSize(const QString& size, bool selected);

  std::vector<BrindleChip*> _chips;  // in size order
  QLabel* _usual;
  MonsterSelectOrOther* _type;
  MonsterSelectOrOther* _alignment;
};

// The armor class part: "AC", 10 when none is stored.
class MonsterArmorClassPart : public MonsterPartBody {
  Q_OBJECT

 public:
  explicit MonsterArmorClassPart(MonsterPartContext context, QWidget* parent = nullptr);
  void refresh() override;

 private:
  MonsterIntField* _armorClass;
};

// The inspector's body for a pick: the part's editor, an entry's `MonsterEntryEditor` (id "<section key>-<index>"),
// or nothing for an entry that is not there. The screen makes a new one when the pick changes (so another
// entry gets fresh fields) and calls `refresh` after every working out.
class MonsterPartEditor : public QWidget {
  Q_OBJECT

 public:
  MonsterPartEditor(MonsterPick part, MonsterPartContext context, QWidget* parent = nullptr);

  const MonsterPick& part() const { return _part; }
  // The body; null for the empty view.
  MonsterPartBody* body() const { return _body; }
  // Reads the data again into the same views.
  void refresh();
  // The page's working name changed elsewhere (the name part shows it).
  void setName(const QString& name);

  // The body of a pick, or null when there is none.
  static MonsterPartBody* makeBody(const MonsterPick& part, const MonsterPartContext& context, QWidget* parent);

 private:
  MonsterPick _part;
  MonsterPartBody* _body = nullptr;
};

}  // namespace app::content_editors
