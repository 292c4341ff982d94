#pragma once
// The pieces of the spell effect step that edit a roll or one of its other effects: the save of a save roll,
// what a success does, what a rider adds to, and the dice parts. Each finds the map it edits afresh through
// its `JsonHolder` at every use (objects of the data move as it grows, so no pointer into it lasts), writes
// at once and calls the change callback; the host then calls `refresh`, which updates the controls in place.
// The dice rows are kept by their part's identity mark, so a typed field follows its part when another one
// goes.
//
//   auto* parts = new DamageParts({.holder = rollHolder, .heading = "Damage", .typed = true, .onChanged = touched});
//   parts->refresh();   // after every change
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "base/json.h"
#include "vtt_app/ui/brindle_menu_entry.h"
#include "vtt_rules/json_mark.h"

class QVBoxLayout;

namespace app {
class BrindleButton;
class BrindleChip;
class BrindleSegmented;
class BrindleSelect;
class BrindleToggleRow;
}  // namespace app

namespace app::content_editors {

class ChipsOrOther;
class SpellField;

// The map a part edits, found again at each use; null when it is gone.
using JsonHolder = std::function<base::Json*()>;

// The items of an ability select: the six abilities valued by their codes, labelled with their names.
std::vector<BrindleMenuItem> abilityItems();

struct OnSaveOptions {
  JsonHolder holder;
  QString prefix;
  QString hint = {};
  std::function<void()> onChanged = nullptr;
};

// "On a success": "Half damage" ("HALF"), "No damage" ("NONE") or a text as written.
class OnSave : public QWidget {
  Q_OBJECT

 public:
  explicit OnSave(OnSaveOptions options, QWidget* parent = nullptr);

  void refresh();
  void setPrefix(const QString& prefix);

 private:
  OnSaveOptions _options;
  ChipsOrOther* _choice;
};

// The save of a save roll: its ability, then what a success does.
class SaveFields : public QWidget {
  Q_OBJECT

 public:
  SaveFields(JsonHolder roll, std::function<void()> onChanged, QWidget* parent = nullptr);

  void refresh();

 private:
  JsonHolder _roll;
  std::function<void()> _onChanged;
  BrindleSelect* _ability;
  OnSave* _onSave;
};

// What a rider adds to: every attack that hits, or weapon attacks only.
class RiderScope : public QWidget {
  Q_OBJECT

 public:
  RiderScope(JsonHolder roll, std::function<void()> onChanged, QWidget* parent = nullptr);

  void refresh();

 private:
  JsonHolder _roll;
  std::function<void()> _onChanged;
  BrindleSegmented* _scope;
};

// How a parts block offers the spellcasting modifier: not at all, a switch row under the parts, or a chip.
enum class PartsModifier { none, switchRow, chip };

struct DamagePartsOptions {
  JsonHolder holder;
  QString heading = {};  // none: no heading
  bool typed = true;     // each part carries a damage type
  bool optional = false;  // the heading says "Optional"
  bool needsOne = false;  // the last part can't be removed
  bool single = false;    // one part only: none added, the last not removable
  PartsModifier modifier = PartsModifier::none;
  bool healingWording = false;
  QString prefix = {};  // of every key
  std::function<void()> onChanged = nullptr;
};

class DamageParts : public QWidget {
  Q_OBJECT

 public:
  explicit DamageParts(DamagePartsOptions options, QWidget* parent = nullptr);

  void refresh();
  void setPrefix(const QString& prefix);

 private:
  struct Row {
    QWidget* box = nullptr;
    SpellField* dice = nullptr;
    BrindleSelect* type = nullptr;
    BrindleChip* modifier = nullptr;
    QWidget* remove = nullptr;
  };
  Row makeRow(rules::JsonIdentity part);
  BrindleChip* modifierChip(QWidget* parent);
  // The part marked `part`, wherever it is now; null when gone.
  base::Json* partOf(rules::JsonIdentity part) const;
  void setModifier(bool on);
  void changed();

  DamagePartsOptions _options;
  QVBoxLayout* _rowsColumn;
  std::vector<rules::JsonIdentity> _order;
  std::map<rules::JsonIdentity, Row> _rows;
  BrindleChip* _loneModifier;
  BrindleButton* _add;
  BrindleToggleRow* _switch;
};

// Marks every object of `list` once: a mark that an earlier object already holds is a copy's, and that
// object gets a mark of its own. The marks in list order.
std::vector<rules::JsonIdentity> markEach(base::Json& list);

}  // namespace app::content_editors
