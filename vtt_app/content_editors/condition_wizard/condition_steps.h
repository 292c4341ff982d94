#pragma once
// The condition editor's effects step: one card per effect map of the working data, each with its kind, its
// sentence, an open marker and "Remove effect", and while open the controls of its kind; "Add effect" under
// them offers the ready-made effects (`pickConditionEffect`). Every control writes into the effect map at
// once and calls the change callback; the host then calls `refresh`, which updates the step in place, so an
// open card stays open and a field being typed in keeps its caret. The host shows the step in a step page.
//
// Cards follow their effects by mark (`vtt_rules/json_mark.h`): two equal effects are two cards, a removal
// takes out exactly that map, and only a map added through this step starts open. The marks stay in the
// working data; `savedCondition` leaves them out.
//
//   auto* effects = new ConditionEffectsStep({.data = &data, .names = others, .onChanged = touched});
//   effects->refresh();   // after every change
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/card_header.h"
#include "vtt_app/content_editors/marked_cards.h"
#include "vtt_rules/condition_texts.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/library_states.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {
class BrindleButton;
class BrindleToggleRow;
}  // namespace app

namespace app::characters {
class SheetFormField;
}

namespace app::content_editors {

class ConditionEffectsStep;

// A whole number typed in a field 160 wide, digits only; hands over the number read (an all-digit text past
// `max` as `max`), or none for an empty text. The text stays as typed.
class ConditionNumberField : public QWidget {
  Q_OBJECT

 public:
  ConditionNumberField(const QString& label, std::optional<int> value, int max,
                       std::function<void(std::optional<int>)> onChanged, QWidget* parent = nullptr);

  QLineEdit* lineEdit() const;
  // Shows the text without handing it over.
  void setText(const QString& text);

 private:
  characters::SheetFormField* _field;
};

// Dice or a number typed in a field 160 wide labelled "Amount"; hands over the trimmed text at every change,
// and says "Dice or a number" under itself while that is not a dice amount.
class ConditionAmountField : public QWidget {
  Q_OBJECT

 public:
  ConditionAmountField(const QString& amount, const QString& hint, std::function<void(const QString&)> onChanged,
                       QWidget* parent = nullptr);

  QLineEdit* lineEdit() const;
  // The line under the field; none while the text is dice or a number.
  std::optional<QString> error() const;

 private:
  void check(const QString& trimmed);

  characters::SheetFormField* _field;
};

class ConditionEffectCard : public QWidget {
  Q_OBJECT

 public:
  ConditionEffectCard(ConditionEffectsStep* step, rules::JsonIdentity mark, bool open, QWidget* parent = nullptr);

  rules::JsonIdentity mark() const { return _mark; }
  bool isOpen() const { return _open; }
  void setOpen(bool open);
  // Shows the effect as it now is: its kind, its sentence and the controls that follow the condition.
  void refresh(const base::Json& effect);

  BrindlePress* header() const { return _header; }
  QLabel* kindLabel() const { return _header->topLabel(); }
  QLabel* sentence() const { return _header->bottomLabel(); }
  // While open; null when closed.
  QWidget* body() const { return _body; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  base::Json* effect() const;
  // Stores `value` under `key` (none or false removes it) and tells the step.
  void set(const std::string& key, std::optional<base::Json> value);
  QStringList strings(const char* key) const;
  void buildBody();
  QWidget* modeSegments(QWidget* parent);
  QWidget* abilityChips(const QString& label, QWidget* parent);
  QWidget* rollChips(const QString& label, bool required, QWidget* parent);
  QWidget* perLevelSwitch(QWidget* parent);
  // "amount" of a penalty (1 to 20, none removes it), or feet (1 to 1000, none stores 5).
  ConditionNumberField* numberField(const QString& label, const char* key, QWidget* parent);
  void refreshPerLevel(const base::Json& effect);

  ConditionEffectsStep* _step;
  rules::JsonIdentity _mark;
  bool _open;
  CardHeader* _header;
  QVBoxLayout* _column;
  QWidget* _body = nullptr;
  // Controls of the open body that follow the data.
  BrindleToggleRow* _perLevel = nullptr;
  QWidget* _abilities = nullptr;
};

struct ConditionEffectsOptions {
  base::Json* data = nullptr;  // the host's working condition map, outliving the step
  // The scope's other conditions, in its order (by name): offered by "includes" effects, named in sentences.
  std::vector<rules::KeyedName> names = {};
  std::function<void()> onChanged = nullptr;
};

class ConditionEffectsStep : public QWidget {
  Q_OBJECT

 public:
  explicit ConditionEffectsStep(ConditionEffectsOptions options, QWidget* parent = nullptr);

  // Follows the data as it now is: a card per effect map in list order, sentences read afresh.
  void refresh();

  // In list order.
  std::vector<ConditionEffectCard*> cards() const;
  ConditionEffectCard* card(rules::JsonIdentity mark) const;
  BrindleButton* addButton() const { return _add; }
  QLabel* note() const { return _note; }

  // Asks for a ready-made effect and appends it, open; nothing when the dialog is dismissed.
  QCoro::Task<> add();
  // Removes the very effect carrying `mark`, never an equal one.
  void remove(rules::JsonIdentity mark);

  // For the cards.
  base::Json* effectByMark(rules::JsonIdentity mark) const;
  bool buildsUp() const;
  const std::vector<rules::KeyedName>& names() const { return _options.names; }
  const rules::ConditionNames& sentenceNames() const { return _sentenceNames; }
  void changed();

 private:
  base::Json* effectList() const;

  ConditionEffectsOptions _options;
  rules::ConditionNames _sentenceNames;
  rules::JsonIdentitySet _added;
  MarkedCards<ConditionEffectCard> _cards;
  QLabel* _note;
  QVBoxLayout* _cardColumn;
  BrindleButton* _add;
};

// "What does it do?": the ready-made effects by group; the chosen one's id, or none when the dialog is
// cancelled or dismissed.
QCoro::Task<std::optional<QString>> pickConditionEffect(QWidget* context);

}  // namespace app::content_editors
