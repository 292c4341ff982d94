#pragma once
// The roll bar at the foot of the sheet's right page, for those who may change the character: the mode of
// the next d20 ("roll-mode": Normal, Adv, Dis), who sees the rolls ("roll-visibility": Everyone, GMs, Only
// you) and the damage modifiers ("roll-modifiers", with a count badge), whose popover holds the "Add to
// every damage roll" field and a chip per attack extra with its damage type menu; under them the roll notes
// of the character's conditions. It keeps no settings: it shows what `setState` gives it and reports
// changes, after which the roll settings change and the sheet gives it their new state.
//
//   auto* bar = new SheetRollBar(settings.extraDamage(), {.setMode = [&](rules::RollMode m) { n.setMode(m); }, ...});
//   bar->setState({.mode = settings.mode(), .visibility = settings.visibility(), ...});
//
// Also here: `SheetSegmented`, the spell roll card's compact mode switch.
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "vtt_app/ui/brindle_press.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_protocol/dice_roll.h"
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/roll_edge.h"
#include "vtt_rules/sheet/attack_extra.h"
#include "vtt_rules/sheet/sheet_attack.h"
#pragma pop_macro("slots")

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {
class BrindleChevronTurn;
class BrindleMenuAnchor;
class BrindlePopover;
class BrindleSegmented;
}  // namespace app

namespace app::characters {

struct SheetRollVisibilityRow {
  protocol::RollVisibility visibility;
  QString label;
  QString description;
};
// Everyone, GMs, Only you: the visibilities in the order the menu lists them.
const std::vector<SheetRollVisibilityRow>& sheetRollVisibilities();

// The extras of all the attacks in attack order: a name keeps its first place and holds its last extra.
std::vector<std::pair<QString, rules::AttackExtra>> sheetAttackExtras(const std::vector<rules::SheetAttack>& attacks);
// The type an extra is summarised and rolled with: none without choices, the stored one while it is among
// its choices, else its first choice.
std::optional<rules::DamageType> pickedExtraType(const rules::AttackExtra& extra,
                                                 const std::map<QString, rules::DamageType>& stored);

struct SheetRollBarState {
  rules::RollMode mode = rules::RollMode::normal;
  protocol::RollVisibility visibility = protocol::RollVisibility::public_;
  std::set<QString> enabled = {};
  std::map<QString, rules::DamageType> types = {};
  std::vector<std::pair<QString, rules::AttackExtra>> extras = {};
  rules::ConditionEffects effects = rules::ConditionEffects::none();
};

struct SheetRollBarActions {
  std::function<void(rules::RollMode)> setMode = {};
  std::function<void(protocol::RollVisibility)> setVisibility = {};
  std::function<void(const QString& name, bool on)> setExtra = {};
  std::function<void(const QString& name, rules::DamageType)> setExtraType = {};
  // Every change of the extra damage text, as typed.
  std::function<void(const QString&)> setExtraDamage = {};
};

// A compact switch of options, 28 high in a thin outline: the selected one filled with the outline colour.
// A tap calls back with its option's value, also when that option is already selected.
class SheetSegmented : public QWidget {
  Q_OBJECT

 public:
  SheetSegmented(std::vector<std::pair<QVariant, QString>> options, QVariant selected,
                 std::function<void(const QVariant&)> onChanged, QWidget* parent = nullptr);

  void setSelected(QVariant selected);
  const QVariant& selected() const { return _selected; }
  const std::vector<BrindlePress*>& optionWidgets() const { return _presses; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::pair<QVariant, QString>> _options;
  QVariant _selected;
  std::function<void(const QVariant&)> _onChanged;
  std::vector<BrindlePress*> _presses;
};

// The damage type menu of one attack extra: a bordered box with the picked type's label and a chevron.
class SheetExtraTypeMenu : public BrindlePress {
  Q_OBJECT

 public:
  SheetExtraTypeMenu(QString name, std::vector<rules::DamageType> choices, rules::DamageType picked,
                     std::function<void(rules::DamageType)> onType, QWidget* parent = nullptr);

  BrindleMenuAnchor& menu() { return *_menu; }
  rules::DamageType picked() const { return _picked; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _name;
  rules::DamageType _picked;
  BrindleMenuAnchor* _menu;
  BrindleChevronTurn* _turn;
};

class SheetRollBar : public QWidget {
  Q_OBJECT

 public:
  SheetRollBar(QString extraDamage, SheetRollBarActions actions, QWidget* parent = nullptr);
  ~SheetRollBar() override;

  void setState(SheetRollBarState state);
  const SheetRollBarState& state() const { return _state; }
  // Loads another character's text, as the sheet does when it shows another character.
  void setExtraDamage(const QString& text);
  // Enabled extras plus one for a non-blank extra damage text.
  int modifierCount() const;

  BrindleSegmented* modeSwitch() const { return _mode; }
  BrindlePress* visibilityButton() const { return _visibility; }
  BrindleMenuAnchor& visibilityMenu() const { return *_visibilityMenu; }
  BrindlePress* modifiersButton() const { return _modifiers; }
  BrindlePopover& modifiersPopover() const { return *_popover; }
  QLineEdit* extraDamageField() const { return _extraDamage; }

 private:
  void refreshModifiers();
  void rebuildExtras();
  void fitPopover();

  SheetRollBarState _state;
  SheetRollBarActions _actions;
  BrindleSegmented* _mode = nullptr;
  BrindlePress* _visibility = nullptr;
  BrindleMenuAnchor* _visibilityMenu = nullptr;
  BrindlePress* _modifiers = nullptr;
  QLabel* _modifiersWord = nullptr;
  QLabel* _badge = nullptr;
  BrindlePopover* _popover = nullptr;
  QLineEdit* _extraDamage = nullptr;
  QWidget* _extrasBox = nullptr;
  QWidget* _notes = nullptr;
  QVBoxLayout* _column = nullptr;
};

}  // namespace app::characters
