#pragma once
// Page 0 of the entry editor: the fields of one given row that live on the character (an item's own name,
// quantity, bonus, worn or equipped and attuned flags; a spell's prepared flag; a feat's choices; the notes).
// It keeps no saved state: each edit hands a new `RowFields` to `onChanged`, and the owner gives the step the
// fields back with `follow`. The three text fields take new values only when their text means something else,
// so typing, the cursor and stray spaces stay.
//
//   auto* step = new OnCharacterStep({.row = *row, .fields = edited, .onChanged = [this](RowFields f) { ... }});
//   step->follow(edited, sheet);   // after a change from elsewhere was merged in
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_app/characters/entry_editor/row_fields.h"
// The rules name a member `slots`, which Qt defines as a macro.
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/character_sheet.h"
#pragma pop_macro("slots")

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {
class BrindleIconButton;
class BrindleSegmented;
class BrindleToggleRow;
}  // namespace app

namespace app::characters {

class DecisionPicker;
class SheetFormField;

struct OnCharacterStepSpec {
  EditedRow row;
  RowFields fields;
  // A feat row's sheet, derived with the edited choices applied.
  std::optional<rules::CharacterSheet> sheet = std::nullopt;
  std::function<void(RowFields)> onChanged;
};

class OnCharacterStep : public QWidget {
  Q_OBJECT

 public:
  explicit OnCharacterStep(OnCharacterStepSpec spec, QWidget* parent = nullptr);

  // The line under page 0's title; `who` is the character's name or "this character".
  static QString explainer(const EditedRow& row, const QString& who);

  void follow(RowFields fields, std::optional<rules::CharacterSheet> sheet);

 private:
  void report(RowFields fields);
  void buildItem(QVBoxLayout* column);
  void buildSpell(QVBoxLayout* column);
  void refresh();
  void refreshChoices();
  bool _following = false;
  void setQuantity(std::int64_t quantity);

  OnCharacterStepSpec _spec;
  SheetFormField* _name = nullptr;
  QLineEdit* _quantity = nullptr;
  SheetFormField* _notes = nullptr;
  BrindleIconButton* _fewer = nullptr;
  BrindleIconButton* _more = nullptr;
  BrindleSegmented* _bonus = nullptr;
  QLabel* _greaterBonus = nullptr;
  BrindleToggleRow* _equipped = nullptr;
  BrindleToggleRow* _attuned = nullptr;
  BrindleToggleRow* _prepared = nullptr;
  QVBoxLayout* _choices = nullptr;
  std::vector<DecisionPicker*> _pickers;
  std::vector<std::string> _pickerKeys;
};

}  // namespace app::characters
