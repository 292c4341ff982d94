#pragma once
// The menu of an editable sheet number. On a sheet whose viewer may change the character (one under a
// `SheetValueEdits` scope) a right click, a long press by touch or stylus, the Menu key or Shift+F10 on the
// number offers "Edit…" (or "Add
// <name>…") and "Reset" for each of its targets; Edit opens the value editor in a popover made only then,
// and a save lights the number up for 600 ms. The same actions go to the row menus inside the number
// through `SheetValueActions`. On a read-only sheet the number is bare.
//
//   SheetValueMenu::attach(*cell, sheet, {{.target = rules::AdjustmentTarget::ofAbility(ability)}});
//   SheetValueMenu::attach(*hpArea, sheet, {{.target = maxHp}}, true);   // primary presses go on through
//
// The menu is a helper object of the number widget, found again by `attach` on every rebuild; primary
// presses always reach the number. A long press is one held for the platform's press-and-hold time without
// moving past its drag distance; its release then lets the pressed control go without a tap.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/characters/sheet/sheet_value_edits.h"

class QTimer;
class QVariantAnimation;

namespace app {
class BrindleMenuAnchor;
class BrindlePopover;
}  // namespace app

namespace app::characters {

struct SheetValueTarget {
  rules::AdjustmentTarget target;
  // The name used in the entries when there are several targets ("to hit", "save DC").
  std::optional<QString> label = std::nullopt;
  // The value is not on the sheet yet (a sense the character lacks): "Add <name>…".
  bool adds = false;
};

// The editor of one target under `edits`, or an empty view when the sheet has no such value. `close`
// closes its host; `reset` resets the target; `onSaved` runs after a successful save.
QWidget* valueEditorFor(const SheetValueEdits& edits, std::function<void()> close,
                        std::function<void(const rules::AdjustmentTarget&)> reset, const rules::CharacterSheet& sheet,
                        const rules::AdjustmentTarget& target, std::function<void()> onSaved = {});

// Where a menu reads the sheet when it acts: a row kept across rebuilds reads its list's sheet of now.
using SheetValueSheet = std::function<const rules::CharacterSheet*()>;

class SheetValueMenu : public QObject {
  Q_OBJECT

 public:
  // The menu of `number` with this rebuild's sheet and targets (made on the first call).
  static SheetValueMenu* attach(QWidget& number, const rules::CharacterSheet& sheet, std::vector<SheetValueTarget> targets,
                                bool passThrough = false);
  // The same, reading the sheet from `sheet` whenever the menu lists, edits or resets.
  static SheetValueMenu* attach(QWidget& number, SheetValueSheet sheet, std::vector<SheetValueTarget> targets,
                                bool passThrough = false);
  static SheetValueMenu* of(const QWidget& number);

  // What the menu offers now; empty on a read-only sheet.
  std::vector<SheetValueAction> actions() const;
  void openMenu();
  void openEditor(std::size_t index);
  void reset(std::size_t index);

  QWidget* number() const { return _number; }
  BrindleMenuAnchor* anchor() const { return _anchor; }
  // The editor's popover while one is open.
  BrindlePopover* popover() const;
  bool isFlashing() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit SheetValueMenu(QWidget& number);
  void refresh();
  const rules::CharacterSheet* sheet() const { return _sheet ? _sheet() : nullptr; }
  QString nameOf(const rules::CharacterSheet& sheet, const SheetValueTarget& target) const;
  void flash();
  // The long press: follows the touch or stylus from its press until its release.
  void startHold(QPointF from);
  void stopHold();
  void holdReached();
  bool followHold(QObject* watched, QEvent* event);

  QWidget* _number;
  SheetValueSheet _sheet;
  std::vector<SheetValueTarget> _targets;
  bool _passThrough = false;
  BrindleMenuAnchor* _anchor = nullptr;
  QPointer<BrindlePopover> _popover;
  std::vector<SheetValueAction> _open;
  QVariantAnimation* _flash = nullptr;
  double _flashAt = 1.0;
  bool _refreshQueued = false;
  QTimer* _hold = nullptr;
  QObject* _holdWatch = nullptr;
  QPointF _holdFrom;
  bool _holding = false;
  bool _holdOpened = false;
};

}  // namespace app::characters
